// WinEnv: the platform layer on Windows.
//
// Every text passes as ANSI bytes of the system's code page (Shift-JIS on a
// Japanese system), through the "A" functions of the Windows API: paths and
// the command line are never converted. Failures are reported by result,
// never by exception. Every handle it opens is not inheritable and is closed
// by the object that owns it, so a started program inherits none of them.
//
// The settings file is replaced by renaming a new file over it. The new file
// gets the security of its folder, like any file created there, and normal
// attributes.
#pragma once

#include <string>
#include <vector>

#include "base/Env.h"

namespace korvu {

class WinEnv : public Env {
 public:
  // Reads the command line of the process.
  WinEnv();

  // GetModuleFileNameA of the executable, however long; the program name of
  // the command line when that fails.
  std::string ExecutablePath() override;
  // The command line split by the tool's own scanner, program name dropped.
  std::vector<std::string> Arguments() override;
  std::string_view PathDelimiters() const override { return "\\:"; }
  // CreateProcessA with path as both the program and the whole command line
  // (no quotes added): a path with blanks still names that program and no
  // other. Shown normally, not waited for, no handle inherited; both handles
  // of the new process are closed at once.
  void StartProgram(const std::string& path) override;
  // In WinRunProgram.cpp.
  int RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                 std::string* errors) override;
  // Writes caption + ": " + message + "\n" to standard error in the ANSI
  // code page, bytes as they are; bytes below 0x20 and 0x7F are shown as
  // \xNN so the line stays one line. The message box itself is the window
  // system's (WinWindowSystem), which falls back to this line.
  void ShowErrorBox(const std::string& caption, const std::string& message) override;
  // LOCALE_SDECIMAL of the user's locale; "." when it cannot be read or is
  // not one printable ASCII byte other than a digit.
  char DecimalSeparator() override;
  unsigned long ProcessId() override;
  // The same line as ShowErrorBox, never a box.
  void ShowNotice(const std::string& caption, const std::string& message) override;
  // GetLocalTime.
  std::string LocalTime() override;

  // A file held open without read sharing by another program is tried again
  // for about a second before the read counts as failed.
  ReadResult ReadFile(const std::string& path, std::string* contents) override;
  // The end of the file, read after a seek from its size back; a file held
  // open without read sharing is waited for like ReadFile's.
  ReadResult ReadFileTail(const std::string& path, std::size_t max_bytes, std::string* tail,
                          uint64_t* size) override;
  // LockFileEx (exclusive, failing at once) on the whole file, created when
  // missing, tried again in steps of a few milliseconds until wait_ms is
  // over. The lock belongs to the handle, so it ends with the process at the
  // latest. Two locks on the same file within one process would wait for
  // each other: take one at a time.
  LockResult LockFile(const std::string& path, int wait_ms,
                      std::unique_ptr<FileLock>* lock) override;
  // path unchanged: links are not followed on Windows. A settings file that
  // is a symbolic link is replaced by a plain file.
  std::string ResolveLinks(const std::string& path) override;
  // The file exists, is no folder and has the read-only attribute.
  bool IsWriteProtected(const std::string& path) override;
  // CreateFileA for writing, no sharing, create-always, normal attributes;
  // null for a name that opens a device (NUL, CON, COM1) instead of a file.
  // permissions_from is not used: see the top of this file.
  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path,
                                                const std::string& permissions_from) override;
  // CreateFileA with FILE_APPEND_DATA only, others may read; a file that
  // another program holds open without write sharing (a spreadsheet that
  // shows it) is tried again for about a second.
  std::unique_ptr<WritableFile> NewAppendableFile(const std::string& path,
                                                  const std::string& permissions_from) override;
  // SetEndOfFile at size, then FlushFileBuffers.
  bool TruncateFile(const std::string& path, uint64_t size) override;
  // MoveFileExA, replacing and writing through. While another program holds
  // either file open (sharing violation or access denied), tried again for
  // about a second in small steps.
  bool RenameFile(const std::string& from, const std::string& to) override;
  // Always true: RenameFile writes through, so a rename is on the disk when
  // it returns; Windows has no separate flush of a folder.
  bool SyncFolderOf(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;

 private:
  std::string program_name_;
  std::vector<std::string> arguments_;
};

}  // namespace korvu
