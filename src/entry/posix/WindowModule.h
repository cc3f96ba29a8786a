// The window toolkit on Linux, loaded on demand.
//
// WindowModule is the WindowSystem that the process entry hands to the pass.
// It knows the toolkit only as a module file (korvu-window.so beside the
// executable) and opens it with dlopen the first time a window or an error box
// is asked for, and only when a display is configured (DISPLAY or
// WAYLAND_DISPLAY set). An automatic pass that shows nothing therefore never
// loads the toolkit nor opens the display. A module that is missing or cannot
// be loaded is the same as no display: no window, no box.
#pragma once

#include <memory>
#include <string>

#include "ui/FormView.h"

namespace korvu {

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY set and
// not empty). Reaching it is the module's concern.
bool DisplayConfigured();

// The module's file name, beside the executable.
inline constexpr const char* kWindowModuleName = "korvu-window.so";

class WindowModule : public WindowSystem {
 public:
  // module_path: the module file to open.
  explicit WindowModule(std::string module_path);
  // The module's path beside the executable at executable_path.
  static std::string BesideExecutable(const std::string& executable_path);

  bool Available() override;
  std::unique_ptr<FormView> OpenFormView() override;
  bool ShowErrorBox(const std::string& caption, const std::string& message) override;

 private:
  // The module's window system; null without a display or a loadable module.
  // The module is opened at most once and never closed.
  WindowSystem* Module();

  std::string module_path_;
  bool tried_ = false;
  WindowSystem* module_ = nullptr;
};

}  // namespace korvu
