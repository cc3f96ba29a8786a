// FaultEnv: a platform layer that fails on demand, for tests of every
// failure path (in the manner of SQLite's I/O-error tests).
//
// It forwards to another Env and counts the calls that can fail on the way
// to the disk: taking a lock, creating a file, appending, flushing, closing,
// renaming, flushing a folder (opening a file for appending counts as
// "create"). FailAt(n) makes the n-th such call fail (and
// every later one too with FailFrom(n)); a failing Append writes the first
// half of its data, as a full disk would. A test runs a batch with n = 1, 2,
// ... until a run completes without reaching the n-th call.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/EnvWrapper.h"

namespace korvu {

class FaultEnv : public EnvWrapper {
 public:
  explicit FaultEnv(Env& base) : EnvWrapper(base) {}

  void FailAt(int n) { fail_at_ = n; fail_after_ = false; }
  void FailFrom(int n) { fail_at_ = n; fail_after_ = true; }
  // Calls counted so far, and whether one of them was made to fail.
  int Calls() const { return calls_; }
  bool Failed() const { return failed_; }
  // The operation of every counted call, in order ("lock", "create",
  // "append", "sync", "close", "rename", "syncfolder").
  const std::vector<std::string>& Operations() const { return operations_; }

  // Counts a call of operation op; true when it is to fail.
  bool Fails(const char* op);

  LockResult LockFile(const std::string& path, int wait_ms,
                      std::unique_ptr<FileLock>* lock) override;
  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path,
                                                const std::string& permissions_from) override;
  std::unique_ptr<WritableFile> NewAppendableFile(const std::string& path,
                                                  const std::string& permissions_from) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool SyncFolderOf(const std::string& path) override;

 private:
  int fail_at_ = 0;
  bool fail_after_ = false;
  int calls_ = 0;
  bool failed_ = false;
  std::vector<std::string> operations_;
};

}  // namespace korvu
