// The rules that a value must pass before the settings program writes it:
// the same rules that a pass reads it with, so that nothing reaches the file
// that a pass would misread.
//
// CheckValue takes the text a user typed and gives either the text to write
// (integers in the pass's own decimal form, other texts without blanks
// around them) or the reason it was refused, as Shift-JIS text, Japanese
// first and English beside it. CheckStoredValue judges a value exactly as a
// pass's reader gives it from the file (TIniFile::ReadString), blanks kept:
// the settings file's check uses it, so that both programs judge the same
// bytes. A refused VontaroRead that only lacks its final path separator, or
// that is relative to the settings file's folder, comes with the value that
// would pass.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace korvu {

// Whether a folder (a path that ends in a delimiter) exists.
using FolderExists = std::function<bool(const std::string& folder)>;

struct ValueContext {
  char decimal_separator = '.';       // the user's, as a pass converts with it
  std::string delimiters = "/";       // the platform's path delimiters, first one preferred
  FolderExists folder_exists;         // null: every folder counts as missing
  // The settings file's folder (ending in a delimiter), where a relative
  // VontaroRead is looked for to suggest its full path; empty: none.
  std::string settings_folder;
};

struct Verdict {
  std::string value;       // what to write, when passed
  std::string problem;     // empty when passed
  std::string suggestion;  // a value that would pass, when there is an obvious one
  bool ok() const { return problem.empty(); }
};

// The keys of a group that the settings program sets, in their spelling on
// file: Active, Type, Popularity, Plus, MinOdd, Maxstep, PN, Bb, Skip. The
// progression keys R, Step, Total, Bet and Odd are written only by a reset.
// Returns the canonical spelling of key (letter case ignored), or "" when it
// is none of those.
std::string SettableGroupKey(std::string_view key);
// The same for the options: OKStep, VontaroRead.
std::string SettableOptionKey(std::string_view key);

// Checks text, as typed, as the value of key (a name that SettableGroupKey or
// SettableOptionKey gave).
Verdict CheckValue(std::string_view key, std::string_view text, const ValueContext& context);

// Checks value, exactly as a pass reads it from the file, as the value of
// key. A VontaroRead must be a full path: a pass resolves a relative one
// against the working folder its calling program gives it, not against the
// settings file's folder.
Verdict CheckStoredValue(std::string_view key, std::string_view value, const ValueContext& context);

// A group name: not empty, and accepted by the pass's check of $g. A name
// with "?" gets a reason of its own: a character that Shift-JIS cannot hold
// reaches the program as "?".
Verdict CheckGroupName(std::string_view name);

// Whether a pass can stake for a group whose progression stands at total
// with the profit plus: it stakes to win Total + Plus, so a sum of 0 or less
// books a stake of 0 or less, and one beyond the 32-bit range stops the pass.
Verdict CheckStakeable(int32_t total, int32_t plus);

}  // namespace korvu
