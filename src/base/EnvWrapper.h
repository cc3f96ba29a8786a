// EnvWrapper: an Env that forwards every call to another Env.
//
// A layer that changes one or two operations of an Env (the error box of a
// process with a window, failures injected for a test) derives from it and
// overrides only those; every other call reaches the wrapped Env unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Env.h"

namespace korvu {

class EnvWrapper : public Env {
 public:
  // target must outlive the wrapper.
  explicit EnvWrapper(Env& target) : target_(target) {}

  // The Env that every call is forwarded to.
  Env& Target() const { return target_; }

  std::string ExecutablePath() override { return target_.ExecutablePath(); }
  std::vector<std::string> Arguments() override { return target_.Arguments(); }
  std::string_view PathDelimiters() const override { return target_.PathDelimiters(); }
  void StartProgram(const std::string& path) override { target_.StartProgram(path); }
  int RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                 std::string* errors) override {
    return target_.RunProgram(path, arguments, errors);
  }
  void ShowErrorBox(const std::string& caption, const std::string& message) override {
    target_.ShowErrorBox(caption, message);
  }
  char DecimalSeparator() override { return target_.DecimalSeparator(); }
  unsigned long ProcessId() override { return target_.ProcessId(); }
  void ShowNotice(const std::string& caption, const std::string& message) override {
    target_.ShowNotice(caption, message);
  }
  std::string LocalTime() override { return target_.LocalTime(); }

  ReadResult ReadFile(const std::string& path, std::string* contents) override {
    return target_.ReadFile(path, contents);
  }
  ReadResult ReadFileTail(const std::string& path, std::size_t max_bytes, std::string* tail,
                          uint64_t* size) override {
    return target_.ReadFileTail(path, max_bytes, tail, size);
  }
  LockResult LockFile(const std::string& path, int wait_ms,
                      std::unique_ptr<FileLock>* lock) override {
    return target_.LockFile(path, wait_ms, lock);
  }
  std::string ResolveLinks(const std::string& path) override {
    return target_.ResolveLinks(path);
  }
  bool IsWriteProtected(const std::string& path) override {
    return target_.IsWriteProtected(path);
  }
  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path,
                                                const std::string& permissions_from) override {
    return target_.NewWritableFile(path, permissions_from);
  }
  std::unique_ptr<WritableFile> NewAppendableFile(const std::string& path,
                                                  const std::string& permissions_from) override {
    return target_.NewAppendableFile(path, permissions_from);
  }
  bool TruncateFile(const std::string& path, uint64_t size) override {
    return target_.TruncateFile(path, size);
  }
  bool RenameFile(const std::string& from, const std::string& to) override {
    return target_.RenameFile(from, to);
  }
  bool SyncFolderOf(const std::string& path) override { return target_.SyncFolderOf(path); }
  bool RemoveFile(const std::string& path) override { return target_.RemoveFile(path); }

 private:
  Env& target_;
};

}  // namespace korvu
