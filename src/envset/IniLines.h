// The lines of a settings file as the settings file's reader sees them, with
// their numbers: what the settings program needs to place a group, a key or a
// fault on a line of the file.
//
// A line ends at CR LF, at an LF, or at a CR that no LF follows, as the
// reader ends it (IniDocument.h); the last line may have no end. Lines are
// classified by the reader's rules (IniDocument.h): a
// comment (first non-blank ";"), a section header (first non-blank "[" and a
// "]" after it, a trail byte never taken for one), a key (a line with "=",
// its name before the first "="), or anything else. Values are not read
// here: the reader itself (IniDocument::Find) gives them.
#pragma once

#include <string_view>
#include <vector>

namespace korvu {

struct IniLine {
  enum class Kind { kOther, kComment, kSection, kKey };

  int number = 0;          // 1 for the first line
  std::string_view text;   // without its line end
  bool lone_cr = false;    // the line ends in a CR that no LF follows
  Kind kind = Kind::kOther;
  std::string_view name;   // a section's or key's name, without blanks around it
};

// Every line of bytes; the views point into bytes.
std::vector<IniLine> ScanIniLines(std::string_view bytes);

}  // namespace korvu
