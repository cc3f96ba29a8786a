// The bytes an argument may hold: arguments that would change a file name or
// a file's lines are refused before anything is read or written. A group's
// name ($g) has rules of its own, which the settings program shares
// (ledger/GroupName.h).
#pragma once

#include <string_view>

namespace korvu {

// $j, $T and $r are written into the instruction file's lines: no control
// byte (below 0x20) and no 0x7F.
bool IsSafeLineText(std::string_view text);

}  // namespace korvu
