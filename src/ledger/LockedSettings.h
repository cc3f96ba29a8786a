// LockedSettings: the settings file held under its lock for one step.
//
// Every writer of the settings file (a pass, the settings program) works the
// same way: it takes the exclusive lock on the sidecar "<settings>.lock"
// beside the file that the links of its path lead to, reads the file as it
// stands, decides, and replaces it whole (a temporary file in the same
// folder, flushed, renamed over it, the folder flushed), all before it lets
// go of the lock. So nobody writes between another writer's read and its
// write, every path to one file takes the same lock, and the links stay
// links. Waiting for the lock is bounded: another program that keeps it
// longer than kLockWaitMs makes the step fail with nothing written.
//
// The file is read as Shift-JIS bytes; one that starts with a UTF-8 or
// UTF-16 byte-order mark was saved in another encoding, and is refused
// before anything is written, as its section headers would not be read.
#pragma once

#include <memory>
#include <string>

#include "ledger/IniDocument.h"

namespace korvu {

class Env;
class FileLock;

class LockedSettings {
 public:
  // How long a step waits for another program's lock.
  static constexpr int kLockWaitMs = 5000;

  // What the step needs of the lock: a writer cannot go without it; a
  // reader that may go on to write asks for it, and reads the file even when
  // it cannot be had (a folder nobody may write to: then any write refuses).
  enum class Need { kToWrite, kToRead };

  // Takes the lock and reads the file. Raises ERefused "<path> は他のプログ
  // ラムが使用中です" when another program kept the lock for kLockWaitMs,
  // EIniFileException "<path> に書き込めません" when (kToWrite) the lock
  // cannot be taken or the file cannot be read, "<path> を読み込めません"
  // when (kToRead) the file cannot be read, and ERefused for a file with a
  // byte-order mark. path is the settings file's path as the caller has it,
  // and is the path the messages name.
  LockedSettings(Env& env, std::string path, Need need);
  ~LockedSettings();
  LockedSettings(const LockedSettings&) = delete;
  LockedSettings& operator=(const LockedSettings&) = delete;

  Env& GetEnv() const { return env_; }
  const std::string& Path() const { return path_; }
  // The file the links lead to, where the lock, the temporary file and the
  // journal lie.
  const std::string& Target() const { return target_; }
  bool Locked() const { return lock_ != nullptr; }
  // The file's bytes as read ("" when there was no file), and the file as
  // read, to look up (a copy of it to edit).
  const std::string& Bytes() const { return document_.Bytes(); }
  const IniDocument& Document() const { return document_; }
  bool Existed() const { return existed_; }

  // Raises EIniFileException "<path> に書き込めません" when the file may not
  // be written: the lock is not held, or the file is write-protected.
  void CheckWritable() const;
  // Replaces the file with bytes; the caller has asked CheckWritable first.
  // Raises EIniFileException "<path> に書き込めません" when the lock is not
  // held or any step fails; the file is then as it was.
  void Replace(const std::string& bytes);
  // Puts the file back as it was read (no file when there was none) after a
  // Replace; false when that failed too.
  bool PutBack();

 private:
  Env& env_;
  std::string path_;
  std::string target_;
  std::unique_ptr<FileLock> lock_;
  IniDocument document_;
  bool existed_ = false;
};

// Whether bytes start with a UTF-8 or UTF-16 byte-order mark.
bool StartsWithByteOrderMark(const std::string& bytes);

}  // namespace korvu
