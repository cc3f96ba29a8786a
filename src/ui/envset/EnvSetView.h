// The settings window's toolkit backend, as the entry point sees it.
//
// Each platform's backend (FLTK on Linux, Win32 on Windows) defines
// OpenEnvSetView; the program links exactly one of them.
#pragma once

#include <memory>
#include <string>

#include "ui/envset/EnvSetForm.h"

namespace korvu {

class EnvSetView {
 public:
  virtual ~EnvSetView() = default;
  // Shows the window centred on the screen with every control of the layout
  // table, and runs the message loop until the form is closed.
  virtual void Run(EnvSetForm& form) = 0;
};

// The backend; null, with the reason in *why (Shift-JIS), when no window can
// be shown (no display).
std::unique_ptr<EnvSetView> OpenEnvSetView(std::string* why);

}  // namespace korvu
