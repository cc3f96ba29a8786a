// The code page 932 table of the Shift-JIS <-> UTF-8 converter (SjisUtf8),
// as data. Made by tools/MakeSjisTable.cpp; read only by SjisUtf8.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvu::sjis_table {

// Lead bytes 0x81-0x9F and 0xE0-0xFC; trail bytes 0x40-0x7E and 0x80-0xFC.
inline constexpr std::size_t kLeadCount = 60;
inline constexpr std::size_t kTrailCount = 188;

// The code point of each byte that is a character alone; 0 for a byte that
// is none (a lead byte, or a byte the code page leaves undefined), except at
// byte 0, which is U+0000.
extern const uint16_t kSingle[256];
// The code point of each lead byte and trail byte, row by lead byte; 0 where
// the pair is no character.
extern const uint16_t kDouble[kLeadCount * kTrailCount];

// On the way back a code point takes the first byte sequence that gives it
// (single bytes first, then pairs in table order), except for these: the
// bytes chosen instead (a single byte below 0x100, a pair as lead * 256 +
// trail), or -1 where the code point has no Shift-JIS form.
struct BackChoice {
  uint16_t code_point;
  int32_t sjis;
};
extern const BackChoice kBack[];
extern const std::size_t kBackCount;

}  // namespace korvu::sjis_table
