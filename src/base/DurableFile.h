// Replacing a file so that readers see its old content or its new content
// whole, never a part: write a temporary file in the same folder, flush it,
// rename it over the file, flush the folder.
#pragma once

#include <string>
#include <string_view>

namespace korvu {

class Env;

enum class ReplaceResult {
  kOk,
  kCannotCreate,     // the temporary file could not be created
  kWriteFailed,      // writing, flushing or closing it failed; it is removed
  kRenameFailed,     // it could not take the file's name; it is removed
  kSyncFolderFailed  // the file holds the new content, but the rename is not
                     // known to survive a power cut
};

// Replaces the file at path with bytes through the file temporary (a name in
// the same folder that nothing else reads). permissions_from names the file
// whose permissions the new one takes ("" for the defaults).
ReplaceResult ReplaceFile(Env& env, const std::string& path, const std::string& temporary,
                          std::string_view bytes, const std::string& permissions_from);

// After kSyncFolderFailed: puts back the file as it was before, its old
// content when previous is not null, otherwise no file at all. Best effort:
// whatever fails here has failed already in the step it undoes.
void UndoReplace(Env& env, const std::string& path, const std::string& temporary,
                 const std::string* previous);

}  // namespace korvu
