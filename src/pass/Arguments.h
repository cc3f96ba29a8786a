// The bytes an argument may hold: arguments that would change a file name or
// a file's lines are refused before anything is read or written. The
// settings program checks a group's name by the same rule.
#pragma once

#include <string_view>

namespace korvu {

// $g names a settings section and starts the instruction file's name: no
// control byte, 0x7F, "/", "\", ":" or "]" (single-byte characters; a trail
// byte is never taken for one). Besides, the section header "[Group" + $g +
// "]" must read back as the same name: a trailing blank is dropped by the
// reader (the header would name another group's section), and a lone lead
// byte at the end would swallow the "]" (the header would not be one, and its
// keys would land in the section above).
bool IsSafeGroupName(std::string_view group);

// $j, $T and $r are written into the instruction file's lines: no control
// byte (below 0x20) and no 0x7F.
bool IsSafeLineText(std::string_view text);

}  // namespace korvu
