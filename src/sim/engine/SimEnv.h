// SimEnv: the platform layer of a simulated pass, wholly in memory.
//
// korvu-sim runs the real pass (start-up, settlement, next stake, commit)
// for a race the money rules alone do not take (and for every race with
// --whole-pass); this Env gives it a settings file and an instruction folder
// that live in a handful of strings. Every folder exists, nothing is write
// protected, locks are always granted, and nothing ever reaches the disk or
// the screen: an error box is kept for the caller to read. A file opened for
// appending (the journal) keeps only its last kAppendKept bytes: a season
// of passes never grows it, and its last line stays whole for the next pass.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/Env.h"

namespace korvu::sim {

class SimEnv : public Env {
 public:
  // The executable's path decides where the pass looks for its settings.
  explicit SimEnv(std::string executable_path) : executable_path_(std::move(executable_path)) {}

  // Puts a file in place (the settings file before the first pass).
  void Put(const std::string& path, std::string bytes);
  // The file's bytes, or null when there is none.
  const std::string* Find(const std::string& path) const;

  std::string ExecutablePath() override { return executable_path_; }
  std::vector<std::string> Arguments() override { return {}; }
  std::string_view PathDelimiters() const override { return "/"; }
  void StartProgram(const std::string&) override {}
  void ShowErrorBox(const std::string& caption, const std::string& message) override {
    last_error_ = caption + ": " + message;
  }
  char DecimalSeparator() override { return '.'; }
  unsigned long ProcessId() override { return 1; }
  void ShowNotice(const std::string&, const std::string&) override {}
  std::string LocalTime() override { return "2000-01-01 00:00:00"; }

  static constexpr std::size_t kAppendKept = 16 * 1024;

  ReadResult ReadFile(const std::string& path, std::string* contents) override;
  ReadResult ReadFileTail(const std::string& path, std::size_t max_bytes, std::string* tail,
                          uint64_t* size) override;
  LockResult LockFile(const std::string& path, int wait_ms,
                      std::unique_ptr<FileLock>* lock) override;
  std::string ResolveLinks(const std::string& path) override { return path; }
  bool IsWriteProtected(const std::string&) override { return false; }
  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path,
                                                const std::string& permissions_from) override;
  std::unique_ptr<WritableFile> NewAppendableFile(const std::string& path,
                                                  const std::string& permissions_from) override;
  bool TruncateFile(const std::string& path, uint64_t size) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool SyncFolderOf(const std::string&) override { return true; }
  bool RemoveFile(const std::string& path) override;

  const std::string& LastError() const { return last_error_; }

 private:
  std::string executable_path_;
  // A map: an open file keeps appending to its node while others come and go.
  std::map<std::string, std::string> files_;
  std::string last_error_;
};

}  // namespace korvu::sim
