#include "ledger/LockedSettings.h"

#include <utility>

#include "base/DurableFile.h"
#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/Texts.h"

namespace korvu {

bool StartsWithByteOrderMark(const std::string& bytes) {
  return bytes.rfind("\xEF\xBB\xBF", 0) == 0 || bytes.rfind("\xFF\xFE", 0) == 0 ||
         bytes.rfind("\xFE\xFF", 0) == 0;
}

LockedSettings::LockedSettings(Env& env, std::string path, Need need)
    : env_(env), path_(std::move(path)) {
  const auto cannot_write = [this] { throw EIniFileException(Format(texts::kCannotWrite, path_)); };
  // A settings file that is a symbolic link stays one: the file it finally
  // names is the one replaced, and its lock and temporary file lie beside
  // that file, so every path that leads to one file takes the same lock.
  target_ = env_.ResolveLinks(path_);
  switch (env_.LockFile(target_ + ".lock", kLockWaitMs, &lock_)) {
    case LockResult::kLocked:
      break;
    case LockResult::kBusy:
      throw ERefused(Format(Format(texts::kSettingsBusy, path_), std::to_string(kLockWaitMs / 1000)));
    case LockResult::kError:
      if (need == Need::kToWrite) cannot_write();
      break;  // read all the same; any write refuses
  }
  std::string bytes;
  switch (env_.ReadFile(target_, &bytes)) {
    case ReadResult::kOk:
      existed_ = true;
      break;
    case ReadResult::kNotFound:
      break;  // a missing file reads as defaults
    case ReadResult::kError:
      // A file that is there but cannot be read is no missing file: its
      // defaults, written later, would overwrite the groups' real ledgers.
      if (need == Need::kToWrite) cannot_write();
      throw EIniFileException(Format(texts::kCannotRead, path_));
  }
  if (StartsWithByteOrderMark(bytes)) throw ERefused(Format(texts::kNotShiftJis, path_));
  document_ = IniDocument(std::move(bytes));
}

LockedSettings::~LockedSettings() = default;

void LockedSettings::CheckWritable() const {
  if (!lock_ || env_.IsWriteProtected(target_)) {
    throw EIniFileException(Format(texts::kCannotWrite, path_));
  }
}

void LockedSettings::Replace(const std::string& bytes) {
  const auto refuse = [this] { throw EIniFileException(Format(texts::kCannotWrite, path_)); };
  // The caller has asked CheckWritable under this lock; only the lock is
  // asked again.
  if (!lock_) refuse();
  // Only the holder of the lock writes the temporary file, so its name can be
  // fixed: a leftover from a killed pass is simply overwritten.
  const std::string temporary = target_ + ".tmp";
  switch (ReplaceFile(env_, target_, temporary, bytes, target_)) {
    case ReplaceResult::kOk:
      return;
    case ReplaceResult::kSyncFolderFailed:
      // The rename may not survive a power cut, so the batch is not made:
      // put back the file as it was before it.
      UndoReplace(env_, target_, temporary, existed_ ? &Bytes() : nullptr);
      refuse();
      break;
    default:
      refuse();
  }
}

bool LockedSettings::PutBack() {
  if (!existed_) return env_.RemoveFile(target_) && env_.SyncFolderOf(target_);
  return ReplaceFile(env_, target_, target_ + ".tmp", Bytes(), target_) == ReplaceResult::kOk;
}

}  // namespace korvu
