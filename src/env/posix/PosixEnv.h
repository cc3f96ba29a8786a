// PosixEnv: the platform layer on Linux and other POSIX systems.
//
// Files are the real files of the operating system, addressed by the paths
// the core builds; failures are reported by result, never by exception, and
// no call changes state of the process that outlives it (the locale, signal
// dispositions, the working folder). Every descriptor it opens is
// close-on-exec, so a started program inherits none of them.
//
// The error box is, for now, one line on standard error in UTF-8.
#pragma once

#include <string>
#include <vector>

#include "base/Env.h"

namespace korvu {

class PosixEnv : public Env {
 public:
  // argv[0] is the program name; argv[1..argc-1] are the arguments.
  PosixEnv(int argc, char** argv);

  // The target of /proc/self/exe; argv[0] when that cannot be read.
  std::string ExecutablePath() override;
  // argv[1..] without the empty ones.
  std::vector<std::string> Arguments() override;
  std::string_view PathDelimiters() const override { return "/"; }
  // posix_spawn of path with no arguments and the inherited environment.
  // The child starts with no signal blocked, every signal at its default,
  // and no descriptor above standard error. It is not waited for; once this
  // process ends, it is reaped by the system.
  void StartProgram(const std::string& path) override;
  // In PosixRunProgram.cpp.
  int RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                 std::string* errors) override;
  // Writes caption + ": " + message + "\n" in UTF-8 to standard error; bytes
  // below 0x20 and 0x7F are shown as \xNN so the line stays one line.
  void ShowErrorBox(const std::string& caption, const std::string& message) override;
  // The radix character of LC_NUMERIC as the environment sets it (LC_ALL,
  // LC_NUMERIC, LANG), without touching the process's locale; "." when it
  // cannot be read or is not one ASCII byte.
  char DecimalSeparator() override;
  unsigned long ProcessId() override;
  // The same line as ShowErrorBox.
  void ShowNotice(const std::string& caption, const std::string& message) override;
  // localtime_r of the present moment.
  std::string LocalTime() override;

  // Only a regular file is read (through symbolic links); a FIFO, a
  // device, a socket or a folder is kError at once, never opened in a way
  // that waits.
  ReadResult ReadFile(const std::string& path, std::string* contents) override;
  // A regular file's end, read with pread from its size back.
  ReadResult ReadFileTail(const std::string& path, std::size_t max_bytes, std::string* tail,
                          uint64_t* size) override;
  // flock(LOCK_EX | LOCK_NB) on the file, tried again in steps of a few
  // milliseconds until wait_ms is over. The lock belongs to this process's
  // open file, so it ends with the process and can never go stale. Two locks
  // on the same file within one process would wait for each other: take one
  // at a time. The file is opened for reading only, so a lock file that
  // another user created serves every user who may read it. kError at once
  // when path is no regular file.
  LockResult LockFile(const std::string& path, int wait_ms,
                      std::unique_ptr<FileLock>* lock) override;
  // Follows symbolic links of the last component, dangling ones included; a
  // relative target is taken from the link's folder. After 40 links (a
  // loop) the path reached is returned.
  std::string ResolveLinks(const std::string& path) override;
  // The file (after links) exists and either has no write bit at all
  // (which holds for root too, whom the bits do not stop) or may not be
  // opened for writing by this process's effective user and groups
  // (faccessat with AT_EACCESS).
  bool IsWriteProtected(const std::string& path) override;
  // Never writes through a symbolic link at path, and never into anything
  // but a regular file: a FIFO, a device, a socket or a folder at path gives
  // null at once, untouched. The new file gets mode 0666 less the umask or,
  // when permissions_from is an existing file, that file's permission bits,
  // its group wherever the system lets this user give it (root, or a member
  // of that group) and its owner where it lets this user give that (root);
  // all on a best-effort basis, as some file systems keep no owners or
  // modes.
  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path,
                                                const std::string& permissions_from) override;
  // O_APPEND, never through a symbolic link at path, only a regular file; a
  // file it creates gets permissions_from's permissions, group and owner as
  // NewWritableFile gives them.
  std::unique_ptr<WritableFile> NewAppendableFile(const std::string& path,
                                                  const std::string& permissions_from) override;
  bool TruncateFile(const std::string& path, uint64_t size) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool SyncFolderOf(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;

 private:
  std::string program_name_;
  std::vector<std::string> arguments_;
};

}  // namespace korvu
