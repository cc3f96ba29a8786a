// An independent model of what passes do to a group's ledger and which
// instruction file they write, for the end-to-end, stress and crash tests to
// check the real executable against. Written from the rules, not from the
// code under test: every step here is exact in whole numbers.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvu::e2e {

// The two lines of an instruction file: group g, $T, $j, race r (its value
// below 10 or not is given by the caller), the 12-byte bet-type name, the
// selection ("T" for place, else the type code) with the popularity, and the
// amount.
inline std::string InstructionBytes(const std::string& g, const std::string& T,
                                    const std::string& j, const std::string& r, bool race_below_10,
                                    std::string_view type_name, const std::string& selection,
                                    int popularity, int64_t amount) {
  // "投票項目入力" and "投票"
  const std::string caption = "\x93\x8A\x95\x5B\x8D\x80\x96\xDA\x93\xFC\x97\xCD";
  const std::string vote = "\x93\x8A\x95\x5B";
  std::string amount_text = std::to_string(amount);
  if (amount_text.size() < 9) amount_text.insert(0, 9 - amount_text.size(), ' ');
  return g + " " + T + " " + caption + " " + j + "   " + (race_below_10 ? " " : "") + r + "R " +
         std::string(type_name) + " " + selection + std::to_string(popularity) + "   " +
         amount_text + "\r\n" + g + " " + T + " " + vote + std::string(46, ' ') + "\r\n";
}

// The keys of a group's ledger that passes read and write, as a test follows
// them.
struct LedgerModel {
  int64_t R = 0, Step = 0, Total = 0, Bet = 0, PN = 0, Plus = 0;
  std::string Odd;
};

// The ledger most end-to-end cases start from: a group three steps into a
// progression with a negative balance.
inline LedgerModel StartLedger() {
  LedgerModel l;
  l.R = 4;
  l.Step = 3;
  l.Total = 1500;
  l.Bet = 500;
  l.Plus = 1000;
  l.PN = -1200;
  l.Odd = "5.0";
  return l;
}

// The multiple of a hit whose result h is a whole number ("3.0": 3); 0 for
// any other text.
inline int64_t WholeHit(std::string_view h) {
  if (h.size() < 3 || h.substr(h.size() - 2) != ".0") return 0;
  int64_t times = 0;
  for (const char c : h.substr(0, h.size() - 2)) {
    if (c < '0' || c > '9' || times > 1000) return 0;
    times = times * 10 + (c - '0');
  }
  return times;
}

// What one committing pass does to a ledger: it settles h ("0.0", a miss,
// changes nothing; "-1.0", a refund, gives the stake back: Total and Bet fall
// by it, PN rises by it; a whole number from "1.0" on, a hit, pays Bet times
// it into PN and off Total, not below 0, and ends the progression: Step 0),
// then stakes the least multiple of 100 whose winnings stake × margin (the
// odds less 1, a whole number here, so that every step is exact) cover
// Total + Plus, books it (Step + 1, Total + stake, Bet, Odd, R) and deducts it
// from PN. Returns the stake.
inline int64_t ApplyPass(LedgerModel& l, std::string_view h, int64_t race, int64_t margin,
                         const std::string& odds_text) {
  if (h == "-1.0") {
    l.Total -= l.Bet;
    l.PN += l.Bet;
    l.Bet = 0;
  } else if (const int64_t times = WholeHit(h); times > 0) {
    const int64_t payout = l.Bet * times;
    l.PN += payout;
    l.Total = payout > l.Total ? 0 : l.Total - payout;
    l.Step = 0;
  } else if (h != "0.0") {
    throw std::logic_error("only misses, refunds and whole hits are modelled");
  }
  const int64_t to_win = l.Total + l.Plus;
  const int64_t per_unit = 100 * margin;
  // Rounded up; for a negative amount that is toward zero, as C++ divides.
  const int64_t stake = (to_win > 0 ? (to_win + per_unit - 1) / per_unit : to_win / per_unit) * 100;
  l.Step += 1;
  l.Total += stake;
  l.Bet = stake;
  l.Odd = odds_text;
  l.R = race;
  l.PN -= stake;
  return stake;
}

}  // namespace korvu::e2e
