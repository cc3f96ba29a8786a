// MemEnv: the platform layer in memory, for the core's tests.
//
// Files live in a map from path to bytes, folders in a set of names (each
// ending in "/"); a file can only be created in a folder that exists, and a
// name without any "/" lies in the current folder, which always exists.
// Everything the pass asks of the process is recorded: the programs it
// started, the error boxes it showed, the locks it took. Nothing here ever
// touches the real disk.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Env.h"

namespace korvu {

class MemEnv : public Env {
 public:
  struct ErrorBox {
    std::string caption, message;
  };

  // The executable lies at executable_path; its folder exists.
  explicit MemEnv(std::string executable_path = "/opt/korvu/Korvu.exe",
                  std::vector<std::string> arguments = {});

  // --- What the test sets up and reads back ------------------------------
  std::map<std::string, std::string> files;
  std::set<std::string> folders;
  std::set<std::string> write_protected;  // paths whose file may not be written
  std::set<std::string> unreadable;       // paths whose reading fails
  std::set<std::string> locked_elsewhere;  // lock files another process holds
  std::vector<std::string> arguments;
  std::string executable_path;
  char decimal_separator = '.';
  std::string local_time = "2026-12-18 10:15:00";

  std::vector<std::string> started_programs;
  std::vector<ErrorBox> error_boxes;
  std::vector<ErrorBox> notices;
  int lock_waits = 0;  // locks found held elsewhere after waiting
  // The lock files taken so far; a lock file is kept apart from files, so
  // that a test compares only what a pass wrote.
  std::set<std::string> lock_files;
  int locks_taken = 0;
  int locks_held = 0;

  // --- Env ------------------------------------------------------------------
  std::string ExecutablePath() override { return executable_path; }
  std::vector<std::string> Arguments() override { return arguments; }
  std::string_view PathDelimiters() const override { return "/"; }
  void StartProgram(const std::string& path) override { started_programs.push_back(path); }
  void ShowErrorBox(const std::string& caption, const std::string& message) override {
    error_boxes.push_back({caption, message});
  }
  char DecimalSeparator() override { return decimal_separator; }
  unsigned long ProcessId() override { return 4242; }
  void ShowNotice(const std::string& caption, const std::string& message) override {
    notices.push_back({caption, message});
  }
  std::string LocalTime() override { return local_time; }

  ReadResult ReadFile(const std::string& path, std::string* contents) override;
  ReadResult ReadFileTail(const std::string& path, std::size_t max_bytes, std::string* tail,
                          uint64_t* size) override;
  // A path in locked_elsewhere stays busy however long the wait.
  LockResult LockFile(const std::string& path, int wait_ms,
                      std::unique_ptr<FileLock>* lock) override;
  std::string ResolveLinks(const std::string& path) override { return path; }
  bool IsWriteProtected(const std::string& path) override {
    return files.count(path) != 0 && write_protected.count(path) != 0;
  }
  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path,
                                                const std::string& permissions_from) override;
  std::unique_ptr<WritableFile> NewAppendableFile(const std::string& path,
                                                  const std::string& permissions_from) override;
  bool TruncateFile(const std::string& path, uint64_t size) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool SyncFolderOf(const std::string& path) override { return FolderExists(path); }
  bool RemoveFile(const std::string& path) override { return files.erase(path) != 0; }

  // Whether the folder that holds path exists.
  bool FolderExists(const std::string& path) const;
};

}  // namespace korvu
