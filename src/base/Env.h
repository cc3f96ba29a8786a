// The platform layer: everything of the pass that touches the operating system.
//
// The core of Korvu (start-up, ledger, instruction file) reaches the outside
// world only through an Env. There is one implementation per operating system
// and test implementations that keep files in memory or fail on demand, so
// every rule and every failure path can be exercised without a real disk.
//
// File operations report failure by their result and never throw; the core
// turns a failure into the system's own message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvu {

// A file opened for writing by Env::NewWritableFile.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Appends data; false when fewer bytes were written (a full disk).
  virtual bool Append(std::string_view data) = 0;
  // Flushes the file's data to the disk.
  virtual bool Sync() = 0;
  // Closes the file; destroying an unclosed file closes it silently.
  virtual bool Close() = 0;
};

// An exclusive advisory lock, held until the object is destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

enum class ReadResult { kOk, kNotFound, kError };

// How an attempt to take a lock ended: taken, still held by another process
// when the wait was over, or impossible (no folder, no ordinary file).
enum class LockResult { kLocked, kBusy, kError };

class Env {
 public:
  virtual ~Env() = default;

  // --- The process -------------------------------------------------------

  // Full path of the running executable, whatever the working folder.
  virtual std::string ExecutablePath() = 0;
  // The arguments after the program name, in order; an empty argument takes
  // no position.
  virtual std::vector<std::string> Arguments() = 0;
  // The bytes that end a folder in a path: "/" on Linux, "\" and ":" on Windows.
  virtual std::string_view PathDelimiters() const = 0;
  // Starts the program at path, shown, without arguments, not waited for.
  // Whether it could be started is not reported.
  virtual void StartProgram(const std::string& path) = 0;
  // Runs the program at path with arguments, each one argument as given
  // (never through a shell), hidden, and waits for it to end. Returns its
  // exit status, or -1 when it could not be started (here: an Env that
  // starts no programs). Its standard output is discarded; errors (may be
  // null) gets the end of its standard error.
  virtual int RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                         std::string* errors) {
    (void)path;
    (void)arguments;
    if (errors != nullptr) errors->clear();
    return -1;
  }
  // Shows an error box and returns when it is dismissed. A platform's own
  // Env writes "caption: message" as one line to standard error; the process
  // entry wraps it in a WindowedEnv that shows a real modal box wherever one
  // can be shown.
  virtual void ShowErrorBox(const std::string& caption, const std::string& message) = 0;
  // The user's decimal separator ("." when it cannot be read).
  virtual char DecimalSeparator() = 0;
  // An identifier of this process, for names of temporary files.
  virtual unsigned long ProcessId() = 0;
  // A line of information for whoever started the program, never a box: on
  // standard error, "caption: message", as the error line is written.
  virtual void ShowNotice(const std::string& caption, const std::string& message) = 0;
  // The local date and time as "YYYY-MM-DD HH:MM:SS".
  virtual std::string LocalTime() = 0;

  // --- Files ---------------------------------------------------------------

  // Reads a whole file. Anything at path that is no ordinary file (a FIFO, a
  // device, a socket, a folder) is kError, found without waiting.
  virtual ReadResult ReadFile(const std::string& path, std::string* contents) = 0;
  // Reads the end of a file: its last max_bytes bytes (all of it when it is
  // shorter) into tail, and its whole size into size. Like ReadFile, anything
  // that is no ordinary file is kError.
  virtual ReadResult ReadFileTail(const std::string& path, std::size_t max_bytes,
                                  std::string* tail, uint64_t* size) = 0;
  // Takes an exclusive lock on the file at path (created when missing),
  // waiting at most wait_ms milliseconds while another process holds it.
  // kError at once when it cannot be taken at all or path holds no ordinary
  // file; *lock is set only with kLocked.
  virtual LockResult LockFile(const std::string& path, int wait_ms,
                              std::unique_ptr<FileLock>* lock) = 0;
  // The file that path finally names once symbolic links are followed
  // (path itself when it is no link).
  virtual std::string ResolveLinks(const std::string& path) = 0;
  // True when the file exists and may not be written: no one may (no write
  // permission bit, or the read-only attribute), or, where the system has
  // permissions per user, this process could not open it for writing.
  virtual bool IsWriteProtected(const std::string& path) = 0;
  // Creates the file at path for writing, emptying an existing one; when
  // permissions_from names an existing file, the new file takes its
  // permissions (and its owner and group as far as the system allows). Null
  // when the file cannot be created or path holds something that is no
  // ordinary file; never waits for anything.
  virtual std::unique_ptr<WritableFile> NewWritableFile(const std::string& path,
                                                        const std::string& permissions_from) = 0;
  // Opens the file at path for appending at its end. A file created here
  // takes the permissions (and owner and group, as far as the system allows)
  // of permissions_from when that names an existing file, as
  // NewWritableFile's do. Null when it cannot be opened or path holds
  // something that is no ordinary file; never waits.
  virtual std::unique_ptr<WritableFile> NewAppendableFile(const std::string& path,
                                                          const std::string& permissions_from) = 0;
  // Cuts the file at path to its first size bytes and flushes it.
  virtual bool TruncateFile(const std::string& path, uint64_t size) = 0;
  // Renames from to to, replacing an existing file of that name.
  virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
  // Flushes the folder that holds path, so that a rename in it is durable.
  virtual bool SyncFolderOf(const std::string& path) = 0;
  // Removes a file; false when it could not be removed.
  virtual bool RemoveFile(const std::string& path) = 0;
};

}  // namespace korvu
