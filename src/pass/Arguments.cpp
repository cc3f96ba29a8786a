/*
 * Looks at each byte on its own and stops at the first control byte; empty text passes.
 */
#include "pass/Arguments.h"

namespace korvu {
namespace {

bool IsControlByte(char c) {
  // Unsigned, because a signed char would make bytes from 0x80 up compare below 0x20.
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

}  // namespace

bool IsSafeLineText(std::string_view text) {
  for (char c : text) {
    if (IsControlByte(c)) return false;
  }
  return true;
}

}  // namespace korvu
