// The window toolkit, as the process entry and the form see it.
//
// The pass sees the toolkit only through the abstract classes below. On
// Linux the toolkit lives in a program of its own that is started only when a
// window or an error box has to be shown, so an automatic pass never pays for
// it; on Windows it is the system's.
#pragma once

#include <memory>
#include <string>

#include "base/DisplayFields.h"

namespace korvu {

// What a backend needs from the form: the texts to show, and the handlers
// that the two buttons and the close box call. TForm1 implements it.
class FormController {
 public:
  virtual ~FormController() = default;
  // The current text of a display field (Shift-JIS bytes).
  virtual const std::string& Text(Field field) const = 0;
  // Whether the Execute button can be pressed.
  virtual bool ExecuteEnabled() const = 0;
  // The Execute button: the commit; closes the form on success. A failure is
  // shown in the error box from inside the call and the form stays open.
  virtual void ExecuteClick() = 0;
  // The Cancel button and the close box: closes the form, writes nothing.
  virtual void CancelClick() = 0;
  // Whether a handler has closed the form.
  virtual bool Closed() const = 0;
};

// A toolkit backend that shows the main window Form1.
class FormView {
 public:
  virtual ~FormView() = default;
  // Shows the window centred on the screen, with every control of the layout
  // table and the controller's texts, and runs the message loop until the
  // controller reports that the form is closed.
  virtual void Run(FormController& form) = 0;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // Whether a window can be shown at all (a display and the toolkit).
  virtual bool Available() = 0;
  // The backend for the main window; null when it cannot be had.
  virtual std::unique_ptr<FormView> OpenFormView() = 0;
  // Shows a modal error box with an error icon, the caption, the message and
  // one OK button, and returns when it is dismissed; false when no box could
  // be shown. Caption and message are Shift-JIS bytes.
  virtual bool ShowErrorBox(const std::string& caption, const std::string& message) = 0;
};

}  // namespace korvu
