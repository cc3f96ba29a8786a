// The window toolkit on Linux, loaded on demand.
//
// WindowModule is the WindowSystem that the process entry hands to the pass.
// It knows the toolkit only as a module file (korvu-window.so beside the
// executable) and opens it with dlopen the first time a window or an error box
// is asked for, and only when a display is configured (DISPLAY or
// WAYLAND_DISPLAY set). An automatic pass that shows nothing therefore never
// loads the toolkit nor opens the display. A module that is missing or cannot
// be loaded is the same as no display: no window, no box.
//
// WindowedEnv routes the error box of an Env to the module's box, and to the
// Env's own line on standard error where no box can be shown.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Env.h"
#include "ui/FormView.h"

namespace korvu {

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY set and
// not empty). Reaching it is the module's concern.
bool DisplayConfigured();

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

// An Env whose error box is the window system's box where one can be shown;
// every other operation, and the box where none can be shown, is base's.
class WindowedEnv : public Env {
 public:
  WindowedEnv(Env& base, WindowSystem& windows) : base_(base), windows_(windows) {}

  void ShowErrorBox(const std::string& caption, const std::string& message) override {
    if (!windows_.ShowErrorBox(caption, message)) base_.ShowErrorBox(caption, message);
  }

  std::string ExecutablePath() override { return base_.ExecutablePath(); }
  std::vector<std::string> Arguments() override { return base_.Arguments(); }
  std::string_view PathDelimiters() const override { return base_.PathDelimiters(); }
  void StartProgram(const std::string& path) override { base_.StartProgram(path); }
  char DecimalSeparator() override { return base_.DecimalSeparator(); }
  unsigned long ProcessId() override { return base_.ProcessId(); }
  ReadResult ReadFile(const std::string& path, std::string* contents) override {
    return base_.ReadFile(path, contents);
  }
  std::unique_ptr<FileLock> LockFile(const std::string& path) override {
    return base_.LockFile(path);
  }
  std::string ResolveLinks(const std::string& path) override { return base_.ResolveLinks(path); }
  bool IsWriteProtected(const std::string& path) override { return base_.IsWriteProtected(path); }
  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path,
                                                const std::string& permissions_from) override {
    return base_.NewWritableFile(path, permissions_from);
  }
  bool RenameFile(const std::string& from, const std::string& to) override {
    return base_.RenameFile(from, to);
  }
  bool SyncFolderOf(const std::string& path) override { return base_.SyncFolderOf(path); }
  bool RemoveFile(const std::string& path) override { return base_.RemoveFile(path); }

 private:
  Env& base_;
  WindowSystem& windows_;
};

}  // namespace korvu
