// A season: race days one after the other on one ledger, as korvu plays them.
//
// The ledger is carried from day to day exactly as korvu carries it: each
// day ends with its closing pass ($R 12, the day-end save) and the next day
// starts with race 1 on what that save left, so a losing run goes on across
// days. A season ends early in two ways, and never aborts anything else:
//
//   ruin: with a stop limit B, at the first stake that would take the
//     balance below start - B: a bettor with that bankroll cannot place it.
//     The stake counts in the lowest balance, the fall and the largest stake
//     (it is what the season asked for); the final balance is the one before
//     it, and nothing after it is run.
//   refusal: a pass that fails under korvu's own rules (a payout of
//     100,000,000 or more, a value outside the 32-bit range, ...). The
//     season stops there with the ledger as the last pass stored it, with
//     two exceptions that follow the money rather than korvu's ledger: a
//     hit korvu refuses to book is paid all the same (the pool pays it,
//     see RaceOutcome::PaidOutsideLedger), and a stake korvu computed but
//     could not book (a Total or balance beyond the 32-bit range) counts as
//     staked. A stake that korvu cannot compute at all (beyond the 32-bit
//     range) is one that no bankroll covers: the season is ruined for
//     every bankroll (StakeBeyondRange), and with a stop limit it is the
//     season's ruin.
//
// SeasonRunner runs days of races; SeasonTracker keeps a season's figures
// from its races' outcomes, in order, without keeping the races.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/engine/Replayer.h"

namespace korvu::sim {

enum class Refusal : uint8_t { kNone, kPayout, kRange, kOther };

// Which rule a failed pass's message (Shift-JIS) is: a payout of
// 100,000,000 or more (on a result), the 32-bit range, or another.
Refusal RefusalOf(const PassFailure& failure);

struct SeasonResult {
  uint64_t Stream = 0;  // the season's random stream (its index)
  int32_t StartPN = 0;
  // The least balance right after a stake (the start included) and where it
  // fell (day and race from 1; 0: at the start).
  int LowestDay = 0, LowestRace = 0;
  int64_t LowestPN = 0;
  int64_t FinalPN = 0;  // beyond the 32-bit range after a payout korvu refused to book
  bool LowestAfterStake = true;  // else right after a settlement
  // The season asked for a stake beyond the 32-bit range, which korvu
  // cannot compute: its fall, drawdown and largest stake are beyond every
  // figure (the members hold what came before), and it ruins every bankroll.
  bool StakeBeyondRange = false;
  // A hit korvu refused to book ended the season; the pool paid it.
  bool PaidOutside = false;
  Refusal RefusalKind = Refusal::kNone;
  int32_t LargestStake = 0;
  int64_t Fall = 0;      // start - lowest, at least 0: the bankroll needed
  int64_t Drawdown = 0;  // the deepest fall from a peak of the balance
  // Misses in a row among the races staked on, across days: a hit ends a
  // run; refunds, skips and races not judged neither end nor lengthen it.
  int LongestMisses = 0;
  int32_t DeepestStep = 0;
  int64_t Races = 0, Staked = 0, Hits = 0;
  int64_t StakedAmount = 0, Returned = 0;  // of settled stakes: staked, paid back
  int64_t PaidOutsideAmount = 0;           // what the pool paid of that hit
  int Days = 0;  // days begun
  int RuinDay = 0, RuinRace = 0;  // 0: not ruined
  int RefusalDay = 0, RefusalRace = 0;  // the failed pass's day and $r
  bool Ended() const { return RuinDay != 0 || RefusalKind != Refusal::kNone; }
  int64_t Profit() const { return FinalPN - StartPN; }
  // The figures as numbers, +infinity beyond the 32-bit range.
  double FallFigure() const;
  double DrawdownFigure() const;
  double StakeFigure() const;
  // Whether a bankroll of b is ruined: the fall passes it.
  bool Ruins(int64_t b) const { return StakeBeyondRange || Fall > b; }
};

class SeasonTracker {
 public:
  SeasonTracker(int32_t start_pn, std::optional<int64_t> stop_at);
  // One race's outcome, in order. Returns false when the season is ruined
  // at this race (nothing after it counts).
  bool Add(const RaceOutcome& race);
  // The pass that failed, after the outcomes of its day.
  void Refused(const PassFailure& failure);
  void BeginDay() { ++result_.Days; }
  int64_t Balance() const { return result_.FinalPN; }
  const SeasonResult& Result() const { return result_; }
  SeasonResult& Result() { return result_; }

 private:
  void Low(int64_t balance, int day, int race, bool after_stake);
  // Whether a stake that takes the balance to balance ruins the season.
  bool RuinedAt(int64_t balance) const;
  SeasonResult result_;
  std::optional<int64_t> stop_at_;
  int64_t peak_;
  int misses_ = 0;
};

// Runs a season's days through one Replayer.
class SeasonRunner {
 public:
  // observer (may be empty) sees every race that counts, in order, once
  // settled (or as the season left it; a race whose stake ruined the season
  // has Ruined set and no settlement).
  SeasonRunner(const GroupSettings& settings, std::optional<int64_t> stop_at,
               std::function<void(const RaceOutcome&)> observer = {},
               Replayer::Mode mode = Replayer::Mode::kMoneyRules);
  // Runs one day. Returns false when the season has ended (ruin or
  // refusal); the failure is then in Failure() when it was a refusal.
  bool RunDay(const Race* races, int count);
  const SeasonResult& Result() const { return tracker_.Result(); }
  SeasonResult& Result() { return tracker_.Result(); }
  const PassFailure& Failure() const { return failure_; }

 private:
  Replayer replayer_;
  SeasonTracker tracker_;
  std::function<void(const RaceOutcome&)> observer_;
  std::vector<RaceOutcome> outcomes_;
  PassFailure failure_;
  bool ended_ = false;
};

}  // namespace korvu::sim
