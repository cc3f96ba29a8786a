// The names a betting group may have.
//
// A group's name ($g) names its settings section "Group" + $g and starts the
// name of every instruction file of the group, on Windows as on Linux. So it
// is refused, by the pass before anything is read and by the settings program
// before anything is saved, when
//   - it holds a byte below 0x20, 0x7F, or one of < > : " / \ | ? * ] as a
//     single-byte character (a trail byte is never taken for one);
//   - it ends in a blank or a full stop, which Windows drops from a file name
//     and the reader drops from a section header;
//   - it ends in a lone lead byte, which would swallow the header's "]";
//   - it is a name Windows keeps for a device (CON, PRN, AUX, NUL, COM1 to
//     COM9, LPT1 to LPT9), in any letter case, alone or before a full stop
//     and an extension.
#pragma once

#include <string_view>

namespace korvu {

enum class GroupNameFault { kNone, kForbiddenChars, kReservedName };

GroupNameFault GroupNameFaultOf(std::string_view group);

// The refusal's message for a fault other than kNone, with the name.
std::string_view GroupNameMessage(GroupNameFault fault);

inline bool IsSafeGroupName(std::string_view group) {
  return GroupNameFaultOf(group) == GroupNameFault::kNone;
}

}  // namespace korvu
