// WindowedEnv: an Env whose error box is the window system's box.
//
// The Env of a platform shows an error box as one line on standard error;
// where the window system can show a real box, this one does, and falls back
// to the Env's line where it cannot (no display, no toolkit). Every other
// operation is the Env's own.
#pragma once

#include <string>

#include "base/EnvWrapper.h"
#include "ui/FormView.h"

namespace korvu {

class WindowedEnv : public EnvWrapper {
 public:
  WindowedEnv(Env& base, WindowSystem& windows) : EnvWrapper(base), windows_(windows) {}

  void ShowErrorBox(const std::string& caption, const std::string& message) override {
    if (!windows_.ShowErrorBox(caption, message)) Target().ShowErrorBox(caption, message);
  }

 private:
  WindowSystem& windows_;
};

}  // namespace korvu
