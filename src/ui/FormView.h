// The window toolkit, as the process entry sees it.
//
// The toolkit lives in a module that is loaded only when a window or an error
// box has to be shown, so an automatic pass never pays for it.
#pragma once

#include <memory>
#include <string>

namespace korvu {

class TForm1;

// A toolkit backend that shows TForm1.
class FormView {
 public:
  virtual ~FormView() = default;
  // Shows the form centred on the screen and runs the message loop until it
  // closes (Execute after a successful commit, Cancel, or the close box).
  virtual void Run(TForm1& form) = 0;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // Whether a window can be shown at all (a display and the toolkit module).
  virtual bool Available() = 0;
  // The backend for the main window; null when it cannot be had.
  virtual std::unique_ptr<FormView> OpenFormView() = 0;
  // Shows a modal error box with an error icon and one OK button; false when
  // no box could be shown.
  virtual bool ShowErrorBox(const std::string& caption, const std::string& message) = 0;
};

}  // namespace korvu
