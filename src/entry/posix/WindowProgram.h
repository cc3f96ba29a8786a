// The window toolkit on Linux, in a program of its own.
//
// korvu is a static program without a window toolkit, so that an automatic
// pass never pays for loading one. WindowProgram is the WindowSystem that
// the process entry hands to the pass: the first time a window or an error
// box is asked for, and only when a display is configured (DISPLAY or
// WAYLAND_DISPLAY set), it starts the window program beside the executable
// (korvu-window) and has it show the window or the box (WindowProtocol.h).
// A window program that is missing, cannot be started or finds no display
// is the same as no display: no window, no box.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "entry/posix/WindowProtocol.h"
#include "ui/FormView.h"

namespace korvu {

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY set and
// not empty). Reaching it is the window program's concern.
bool DisplayConfigured();

class WindowProgram : public WindowSystem {
 public:
  // program_path: the window program to start; an absolute path.
  explicit WindowProgram(std::string program_path);
  // Ends the conversation; the window program ends with it.
  ~WindowProgram() override;
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;

  // The window program's path beside the executable at executable_path.
  static std::string BesideExecutable(const std::string& executable_path);

  bool Available() override;
  std::unique_ptr<FormView> OpenFormView() override;
  bool ShowErrorBox(const std::string& caption, const std::string& message) override;

 private:
  // The channel to a window program that has a display; null without one.
  // The program is started at most once.
  window_protocol::Channel* Channel();
  void Stop();

  std::string program_path_;
  bool tried_ = false;
  pid_t pid_ = -1;
  std::unique_ptr<window_protocol::Channel> channel_;
};

}  // namespace korvu
