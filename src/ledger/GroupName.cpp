/*
 * Classifies a group name by walking it one Shift-JIS character at a time, then testing its last
 * byte, then comparing its stem with the device names. The first test that fails decides, so
 * "con." is reported for its full stop and not as reserved. An empty name passes every test.
 */
#include "ledger/GroupName.h"

#include <array>

#include "base/Sjis.h"
#include "base/Texts.h"

namespace korvu {
namespace {

bool IsForbiddenByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b < 0x20 || b == 0x7F) return true;
  constexpr std::string_view kForbidden = "<>:\"/\\|?*]";
  return kForbidden.find(c) != std::string_view::npos;
}

// Windows's device names: the part of a file name before its first full
// stop, without the blanks before that stop, in any letter case.
bool IsDeviceName(std::string_view name) {
  // Without a full stop, find gives npos and the whole name is the stem; "nul .txt" gives "nul "
  // and, once trimmed, "nul".
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  constexpr std::array<std::string_view, 4> kPlain = {"con", "prn", "aux", "nul"};
  for (std::string_view device : kPlain) {
    if (sjis::SameNameIgnoringCase(stem, device)) return true;
  }
  if (stem.size() != 4 || stem[3] < '1' || stem[3] > '9') return false;
  const std::string_view letters = stem.substr(0, 3);
  return sjis::SameNameIgnoringCase(letters, "com") || sjis::SameNameIgnoringCase(letters, "lpt");
}

}  // namespace

GroupNameFault GroupNameFaultOf(std::string_view group) {
  bool ends_in_lone_lead = false;
  for (std::size_t i = 0; i < group.size();) {
    const std::size_t n = sjis::CharLength(group, i);
    if (n == 1 && IsForbiddenByte(group[i])) return GroupNameFault::kForbiddenChars;
    // Overwritten for each character, so after the loop it describes the last one only.
    ends_in_lone_lead = n == 1 && sjis::IsLeadByte(static_cast<unsigned char>(group[i]));
    i += n;
  }
  if (ends_in_lone_lead) return GroupNameFault::kForbiddenChars;
  // Both bytes lie below the Shift-JIS trail byte range, so back() cannot be half of a character
  // here.
  if (!group.empty() && (group.back() == ' ' || group.back() == '.')) {
    return GroupNameFault::kForbiddenChars;
  }
  if (IsDeviceName(group)) return GroupNameFault::kReservedName;
  return GroupNameFault::kNone;
}

std::string_view GroupNameMessage(GroupNameFault fault) {
  return fault == GroupNameFault::kReservedName ? texts::kReservedName : texts::kForbiddenChars;
}

}  // namespace korvu
