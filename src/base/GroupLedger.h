// TGroupLedger: one betting group's ledger as the settings file holds it.
//
// Each member is named and ordered like its key in the group's section
// "Group" + $g. The pass loads all fourteen at start-up, the money rules
// change them, and the day-end save and the commit write some of them back.
#pragma once

#include <cstdint>
#include <string>

namespace korvu {

struct TGroupLedger {
  std::string Active;
  std::string Type;
  int32_t Popularity = 0;
  int32_t Bb = 0;
  int32_t R = 0;
  int32_t Step = 0;
  int32_t Total = 0;
  int32_t Bet = 0;
  std::string Odd;
  int32_t Plus = 0;
  int32_t Skip = 0;
  std::string MinOdd;
  int32_t Maxstep = 0;
  int32_t PN = 0;

  bool operator==(const TGroupLedger&) const = default;
};

}  // namespace korvu
