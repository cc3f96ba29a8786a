// WinWindowSystem: the main window Form1 on Windows, drawn with the Win32 API
// from the layout table.
//
// Every control comes from the table (kind, caption, position, font, colours,
// tab order); texts and the two handlers come from the FormController. The
// window holds no state of the pass. Texts are Shift-JIS bytes and pass
// through the "A" functions unchanged, like everything else in Korvu.exe.
//
// Keyboard, as the dialog manager gives it: focus starts on Execute (on
// Cancel when Execute is disabled), Tab and Shift+Tab follow the tab order,
// Enter and Space press the focused button, Escape and the arrow keys do
// nothing; there is no default button. The close box, the system menu's
// Close and Alt+F4 are Cancel.
//
// A label is as large as its caption but never reaches into the control
// beside or below it. An edit box is a borderless edit control inside a
// sunken border that the window draws, with no margins, so its text starts
// at the border's inner edge and the widest values the boxes are made for
// fit.
#pragma once

#include <memory>
#include <string>

#include "ui/FormView.h"

namespace korvu {

class WinWindowSystem : public WindowSystem {
 public:
  // Whether this process can show a window to a user: its window station is
  // an interactive one and a top-level window can be created (under Wine
  // without an X display it cannot). Found out once and then remembered.
  bool Available() override;
  // Creates Form1 hidden, with all of its controls; null when the window
  // cannot be created. FormView::Run fills in the texts and shows it.
  std::unique_ptr<FormView> OpenFormView() override;
  // MessageBoxA with the error icon and one OK button, task-modal; false
  // when no box could be shown.
  bool ShowErrorBox(const std::string& caption, const std::string& message) override;

 private:
  int available_ = -1;  // -1: not yet found out
};

}  // namespace korvu
