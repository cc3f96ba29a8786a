// Shift-JIS (code page 932) byte classes.
//
// Every text inside Korvu is a std::string of Shift-JIS bytes, exactly as it
// was received. Rules that step by character use these helpers so that the
// second byte of a double-byte character is never mistaken for "[", "\", "]",
// a quote or an ASCII letter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvu::sjis {

inline constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

inline constexpr bool IsTrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Length in bytes (1 or 2) of the character that starts at text[i].
// A lead byte counts as a double-byte character only when a valid trail byte
// follows it; a lone or broken lead byte is a character of its own.
inline constexpr std::size_t CharLength(std::string_view text, std::size_t i) {
  if (i + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[i])) &&
      IsTrailByte(static_cast<unsigned char>(text[i + 1]))) {
    return 2;
  }
  return 1;
}

inline constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equality of two names without regard to ASCII letter case; the bytes of a
// double-byte character are compared exactly.
inline bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  while (i < a.size()) {
    const std::size_t n = CharLength(a, i);
    if (n != CharLength(b, i)) return false;
    if (n == 2) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
    } else if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
    i += n;
  }
  return true;
}

// A name as the settings file's reader compares names: ASCII letters in
// lower case, the bytes of a double-byte character as they are. Two names
// match without regard to letter case (SameNameIgnoringCase) exactly when
// their keys are equal: lowering a letter never makes it or the byte before
// it part of another character, as a letter is a trail byte in either case
// and never a lead byte. For hashing names.
inline std::string NameKey(std::string_view name) {
  std::string key(name);
  for (std::size_t i = 0; i < key.size();) {
    const std::size_t n = CharLength(key, i);
    if (n == 1) key[i] = AsciiLower(key[i]);
    i += n;
  }
  return key;
}

}  // namespace korvu::sjis
