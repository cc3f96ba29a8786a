// The next stake of the progression.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/Texts.h"

namespace korvu {

class DisplayFields;
class TCommandLine;
struct TRunState;

// A row of the fixed bet-type table.
struct TBetTypeInfo {
  std::string_view Code;  // one byte
  int32_t OddsBase;       // odds position = Popularity + OddsBase
  std::string_view Name;  // exactly 12 bytes of Shift-JIS
};

// The five bet types in the order in which they are tested.
inline constexpr std::array<TBetTypeInfo, 5> kBetTypes = {{
    {"T", 7, texts::kNameT},
    {"F", 12, texts::kNameF},
    {"W", 17, texts::kNameW},
    {"U", 22, texts::kNameU},
    {"K", 27, texts::kNameK},
}};
inline const std::array<TBetTypeInfo, 5>& BetTypeTable() { return kBetTypes; }

// The row whose code is type (compared whole, byte for byte), or null when
// type is none of the five.
inline const TBetTypeInfo* FindBetType(std::string_view type) {
  if (type.size() != 1) return nullptr;  // every code is one byte
  for (const TBetTypeInfo& row : kBetTypes) {
    if (type[0] == row.Code[0]) return &row;
  }
  return nullptr;
}

// The odds position of a group: its Popularity plus its bet type's base (the
// position of the odds text among the 32 arguments). Not range-checked.
inline int64_t OddsPosition(int32_t popularity, const TBetTypeInfo& bet_type) {
  return int64_t{popularity} + bet_type.OddsBase;
}

// Picks the odds at the group's position, applies the MinOdd floor and books
// the least multiple of 100 that wins back Total plus Plus; or books that the
// race offers no odds. Raises the conversion, floating-point and range errors.
void ComputeNextStake(TRunState& run, DisplayFields& fields, const TCommandLine& command_line,
                      char decimal_separator);

}  // namespace korvu
