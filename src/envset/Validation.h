// The rules that a value must pass before the settings program writes it:
// the same rules that a pass reads it with, so that nothing reaches the file
// that a pass would misread.
//
// Each check takes the text a user typed and gives either the text to write
// (integers in the pass's own decimal form, other texts without blanks
// around them) or the reason it was refused, as Shift-JIS text, Japanese
// first and English beside it. A refused VontaroRead that only lacks its
// final path separator comes with the value that would pass.
#pragma once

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

// Checks text as the value of key (a name that SettableGroupKey or
// SettableOptionKey gave).
Verdict CheckValue(std::string_view key, std::string_view text, const ValueContext& context);

// A group name: not empty, and accepted by the pass's check of $g.
Verdict CheckGroupName(std::string_view name);

}  // namespace korvu
