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
// Beside the progression's own figures a season keeps, when asked:
//
//   the day on which its fall first passed each of given bankrolls (the
//     fall only grows during a season, so that is the day of that
//     bankroll's ruin);
//   the same races at a flat stake (FlatStaker): the same stake on every
//     race that offers odds, settled by the ledger's own settlement, with
//     a balance of its own from 0 and its own ruin at the stop limit. It
//     only reads the races: the progression's figures and random streams
//     are the same with it or without it, and it plays every race of the
//     season, also those after the progression's season ended;
//   a reset rule (ResetRule): the progression is reset between two passes,
//     as the settings program's reset does it (Step, Total, Bet 0, Odd
//     0.0; the balance kept), once the next stake would exceed a cap or
//     after a number of misses in a row. A reset is made only before a pass
//     whose settlement pays nothing back (a miss, a race not judged, a
//     stake on no odds, or race 1), so that it gives up nothing but what
//     was still to recover: the Total at that moment, the loss it locks in.
//
// SeasonRunner runs days of races; SeasonTracker keeps a season's figures
// from its races' outcomes, in order, without keeping the races.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/engine/Replayer.h"

namespace korvu::sim {

enum class Refusal : uint8_t { kNone, kPayout, kRange, kOther };

// The rule a bettor uses against a losing run.
struct ResetRule {
  std::optional<int64_t> Above;  // reset once the next stake would exceed it
  int After = 0;                 // reset after this many misses in a row (0: never)
  bool Active() const { return Above.has_value() || After > 0; }
};

// The same races at a flat stake: a balance from 0 at the start.
struct FlatSeason {
  int64_t Final = 0;  // the balance at the end (the profit)
  int64_t Fall = 0;   // the deepest fall below the start, right after a stake
  int64_t Races = 0, Hits = 0;       // races staked on, and hit
  int64_t Staked = 0, Returned = 0;  // the amounts staked and paid back
  int RuinDay = 0, RuinRace = 0;     // at the stop limit; 0: not ruined
  bool Ruins(int64_t b) const { return Fall > b; }
};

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
  // Per bankroll the tracker was given, in its order: the day the fall
  // first passed it (0: never), so that RuinDays[i] != 0 exactly when the
  // season ruins bankrolls[i].
  std::vector<int32_t> RuinDays;
  // Under a reset rule: the resets, and what they gave up (the Total at
  // each reset): in all and the largest.
  int64_t Resets = 0, LockedIn = 0, LargestLockedIn = 0;
  FlatSeason Flat;  // when the season had a flat stake beside it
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
  // bankrolls: those whose day of ruin RuinDays keeps.
  SeasonTracker(int32_t start_pn, std::optional<int64_t> stop_at, std::vector<int64_t> bankrolls = {});
  // One race's outcome, in order. Returns false when the season is ruined
  // at this race (nothing after it counts).
  bool Add(const RaceOutcome& race);
  // The pass that failed, after the outcomes of its day.
  void Refused(const PassFailure& failure);
  void BeginDay() { ++result_.Days; }
  // A reset of the progression that gave up locked_in.
  void Reset(int64_t locked_in);
  int64_t Balance() const { return result_.FinalPN; }
  const SeasonResult& Result() const { return result_; }
  SeasonResult& Result() { return result_; }

 private:
  void Low(int64_t balance, int day, int race, bool after_stake);
  // Whether a stake that takes the balance to balance ruins the season.
  bool RuinedAt(int64_t balance) const;
  SeasonResult result_;
  std::optional<int64_t> stop_at_;
  std::vector<int64_t> bankrolls_;
  int64_t peak_;
  int misses_ = 0;
};

// A flat stake on a season's races, day after day.
class FlatStaker {
 public:
  // stake: a positive multiple of 100.
  FlatStaker(int32_t stake, std::optional<int64_t> stop_at);
  // One day's races, all of them. Returns false once the stake's ruin at the
  // stop limit has ended its season.
  bool RunDay(const Race* races, int count);
  const FlatSeason& Result() const { return result_; }

 private:
  int32_t stake_;
  std::optional<int64_t> stop_at_;
  int day_ = 0;
  FlatSeason result_;
};

// What a season keeps beside the progression's own figures.
struct SeasonOptions {
  std::vector<int64_t> Bankrolls;  // the day each is first passed (RuinDays)
  int32_t FlatStake = 0;           // the same races at this stake (0: none)
  ResetRule Reset;
};

// Runs a season's days through one Replayer.
class SeasonRunner {
 public:
  // observer (may be empty) sees every race that counts, in order, once
  // settled (or as the season left it; a race whose stake ruined the season
  // has Ruined set and no settlement).
  SeasonRunner(const GroupSettings& settings, std::optional<int64_t> stop_at,
               std::function<void(const RaceOutcome&)> observer = {},
               Replayer::Mode mode = Replayer::Mode::kMoneyRules, SeasonOptions options = {});
  // Runs one day: the progression's, and the flat stake's. Returns false
  // when the progression's season has ended (ruin or refusal; the failure
  // is then in Failure() when it was a refusal); a flat stake still plays
  // the days given after that.
  bool RunDay(const Race* races, int count);
  // Whether a later day still counts: for the progression or the flat stake.
  bool Runs() const { return !ended_ || (flat_ && !flat_ended_); }
  // The season's figures, the flat stake's among them.
  const SeasonResult& Result() const { return tracker_.Result(); }
  const PassFailure& Failure() const { return failure_; }

 private:
  // The reset rule, asked before each pass (see Replayer::ResetRule).
  bool ResetDue(const TGroupLedger& stored, const Race* settles, const Race* stakes);

  Replayer replayer_;
  SeasonTracker tracker_;
  std::function<void(const RaceOutcome&)> observer_;
  std::vector<RaceOutcome> outcomes_;
  PassFailure failure_;
  bool ended_ = false;
  std::optional<FlatStaker> flat_;
  bool flat_ended_ = false;
  ResetRule reset_;
  // The reset rule's state: the passes of the day asked so far, the misses
  // in a row, MinOdd converted, and the day's resets not yet counted (the
  // pass's $r before which each came, and what it gave up).
  int pass_ = 0;
  int misses_ = 0;
  std::optional<double> min_odd_;
  std::vector<std::pair<int, int64_t>> resets_;
};

}  // namespace korvu::sim
