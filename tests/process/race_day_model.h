// A race day's passes as the rules describe them, for the end-to-end race
// day to check the real executable against: the settlement of every result
// kind (hit, refund, skip, not judged, miss, a text that is none of them),
// the next stake at any odds with the MinOdd floor, no odds, the commit and
// the day-end save. It extends ledger_model.h and, like it, is written from
// the rules, not from the code under test, in exact whole numbers:
//   - a result text has at most two decimals, so it is a whole number of
//     hundredths; the hit test (above 0.9), the code test (below 1.0) and the
//     payout (rounded half away from zero) are exact in hundredths;
//   - the odds are the double that the C library reads (strtold, then to
//     double, as the rule rounds them), which is m * 2^-k exactly; the stake
//     is the least multiple of 100 whose exact winnings at those odds cover
//     Total + Plus, in 128-bit whole numbers. At the worked boundaries (100
//     at 1.2, 700 at 1.7, 200 at 1.4) the double lies below the decimal, so
//     the stake is one unit above the decimal answer, as the rule's
//     rounding has it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ledger_model.h"

namespace korvu::e2e {

// A decimal text of at most two decimals ("2.5", "-10.0", "0.95") in
// hundredths.
inline int64_t Hundredths(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  int64_t whole = 0, fraction = 0, decimals = 0;
  bool after_point = false;
  for (const char c : text) {
    if (c == '.') {
      after_point = true;
    } else if (c >= '0' && c <= '9') {
      if (after_point) {
        fraction = fraction * 10 + (c - '0');
        if (++decimals > 2) throw std::logic_error("more than two decimals");
      } else {
        whole = whole * 10 + (c - '0');
      }
    } else {
      throw std::logic_error("not a plain decimal text");
    }
  }
  for (; decimals < 2; ++decimals) fraction *= 10;
  const int64_t value = whole * 100 + fraction;
  return negative ? -value : value;
}

// How the day-end save of a settlement writes: after a hit Total, Step (0)
// and PN; after anything else Total, Bet and PN.
enum class DayEndKeys { kAfterHit, kAfterResult };

// Settles result h on l; returns which keys a day-end save would write.
inline DayEndKeys Settle(LedgerModel& l, const std::string& h) {
  const int64_t value = Hundredths(h);
  DayEndKeys kind = DayEndKeys::kAfterResult;
  if (value > 90) {
    // The payout h * Bet, halves away from zero.
    const int64_t cents = value * l.Bet;
    const int64_t payout = (cents >= 0 ? cents + 50 : cents - 50) / 100;
    l.PN += payout;
    l.Total = payout > l.Total ? 0 : l.Total - payout;
    l.Step = 0;
    kind = DayEndKeys::kAfterHit;
  }
  if (value < 100 && (h == "-1.0" || h == "-10.0")) {
    l.Total -= l.Bet;
    l.PN += l.Bet;
    l.Bet = 0;
  }
  return kind;
}

// The stake at odds text odds with the floor min_odd (both read as the rule
// reads them, to a double) for to_win = Total + Plus, to_win >= 0 and odds
// above 1.
inline int64_t StakeAt(int64_t to_win, const std::string& odds, const std::string& min_odd) {
  const double read = static_cast<double>(std::strtold(odds.c_str(), nullptr));
  const double floor = static_cast<double>(std::strtold(min_odd.c_str(), nullptr));
  const double used = floor > read ? floor : read;
  if (!(used > 1.0) || used >= 2048.0 || to_win < 0) throw std::logic_error("odds not modelled");
  // used = m / 2^k exactly, with k <= 63; winnings per unit staked are
  // (m - 2^k) / 2^k.
  int exponent = 0;
  const double fraction = std::frexp(used, &exponent);
  const int k = 53 - exponent;
  const auto m = static_cast<unsigned __int128>(std::ldexp(fraction, 53));
  const unsigned __int128 margin = m - (static_cast<unsigned __int128>(1) << k);
  // The least n with n * 100 * margin >= to_win * 2^k.
  const unsigned __int128 needed = static_cast<unsigned __int128>(to_win) << k;
  const unsigned __int128 per_unit = margin * 100;
  return static_cast<int64_t>((needed + per_unit - 1) / per_unit) * 100;
}

// One committing pass at race `race` with result h (not settled when race
// is 1) and odds text odds ("0.0": none offered). Returns the stake (0 for
// no odds), which is also the instruction file's amount.
inline int64_t CommitPass(LedgerModel& l, int64_t race, const std::string& h,
                          const std::string& odds, const std::string& min_odd) {
  if (race != 1) Settle(l, h);
  l.R = race;
  l.Odd = odds;
  if (odds == "0.0") {
    l.Bet = 0;
    return 0;
  }
  const int64_t stake = StakeAt(l.Total + l.Plus, odds, min_odd);
  l.Step += 1;
  l.Total += stake;
  l.Bet = stake;
  l.PN -= stake;
  return stake;
}

}  // namespace korvu::e2e
