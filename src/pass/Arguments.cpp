/*
 * Judges argument bytes without altering them, stepping a group name by Shift-JIS characters and
 * line text by single bytes.
 */
#include "pass/Arguments.h"

#include "base/Sjis.h"

namespace korvu {
namespace {

bool IsControlByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

}  // namespace

bool IsSafeGroupName(std::string_view group) {
  bool ends_in_lone_lead = false;
  for (std::size_t i = 0; i < group.size();) {
    const std::size_t n = sjis::CharLength(group, i);
    if (n == 1) {
      const char c = group[i];
      if (IsControlByte(c) || c == '/' || c == '\\' || c == ':' || c == ']') return false;
    }
    // Overwritten for each character, so after the loop it describes the last one.
    ends_in_lone_lead = n == 1 && sjis::IsLeadByte(static_cast<unsigned char>(group[i]));
    i += n;
  }
  return !ends_in_lone_lead && (group.empty() || group.back() != ' ');
}

bool IsSafeLineText(std::string_view text) {
  // Shift-JIS trail bytes start at 0x40 and skip 0x7F, so none fails here.
  for (char c : text) {
    if (IsControlByte(c)) return false;
  }
  return true;
}

}  // namespace korvu
