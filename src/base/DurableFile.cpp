/*
 * Writes the new bytes to a temporary file and renames it over the target only once they are
 * flushed and closed, so a failure before the rename leaves the old content in place.
 */
#include "base/DurableFile.h"

#include "base/Env.h"

namespace korvu {

ReplaceResult ReplaceFile(Env& env, const std::string& path, const std::string& temporary,
                          std::string_view bytes, const std::string& permissions_from) {
  auto file = env.NewWritableFile(temporary, permissions_from);
  if (!file) return ReplaceResult::kCannotCreate;
  bool written = file->Append(bytes) && file->Sync();
  // Close() stands first so that it runs even after a failed write.
  written = file->Close() && written;
  if (!written) {
    env.RemoveFile(temporary);
    return ReplaceResult::kWriteFailed;
  }
  if (!env.RenameFile(temporary, path)) {
    env.RemoveFile(temporary);
    return ReplaceResult::kRenameFailed;
  }
  if (!env.SyncFolderOf(path)) return ReplaceResult::kSyncFolderFailed;
  return ReplaceResult::kOk;
}

void UndoReplace(Env& env, const std::string& path, const std::string& temporary,
                 const std::string* previous) {
  // Null means there was no earlier file, so undoing is removal.
  if (previous == nullptr) {
    env.RemoveFile(path);
    env.SyncFolderOf(path);
    return;
  }
  (void)ReplaceFile(env, path, temporary, *previous, path);
}

}  // namespace korvu
