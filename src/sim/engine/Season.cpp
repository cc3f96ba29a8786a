#include "sim/engine/Season.h"

#include <algorithm>
#include <cmath>

#include "base/Texts.h"

namespace korvu::sim {
namespace {

bool EndsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The fixed part of a message after its "%s".
std::string_view TailOf(std::string_view format) {
  const std::size_t at = format.find("%s");
  return at == std::string_view::npos ? format : format.substr(at + 2);
}

}  // namespace

Refusal RefusalOf(const PassFailure& failure) {
  if (EndsWith(failure.Message, TailOf(texts::kOutOfRange))) return Refusal::kRange;
  // A payout too large for its text to read back as a whole number.
  if (failure.OnResult && EndsWith(failure.Message, TailOf(texts::kNotAnInteger))) {
    return Refusal::kPayout;
  }
  return Refusal::kOther;
}

SeasonTracker::SeasonTracker(int32_t start_pn, std::optional<int64_t> stop_at)
    : stop_at_(stop_at), peak_(start_pn) {
  result_.StartPN = start_pn;
  result_.FinalPN = result_.LowestPN = start_pn;
}

double SeasonResult::FallFigure() const { return StakeBeyondRange ? HUGE_VAL : double(Fall); }
double SeasonResult::DrawdownFigure() const { return StakeBeyondRange ? HUGE_VAL : double(Drawdown); }
double SeasonResult::StakeFigure() const { return StakeBeyondRange ? HUGE_VAL : double(LargestStake); }

void SeasonTracker::Low(int64_t balance, int day, int race, bool after_stake) {
  peak_ = std::max(peak_, balance);
  result_.Drawdown = std::max(result_.Drawdown, peak_ - balance);
  if (balance < result_.LowestPN) {
    result_.LowestPN = balance;
    result_.LowestDay = day;
    result_.LowestRace = race;
    result_.LowestAfterStake = after_stake;
    result_.Fall = std::max<int64_t>(0, int64_t{result_.StartPN} - balance);
  }
}

bool SeasonTracker::RuinedAt(int64_t balance) const {
  return stop_at_ && balance < int64_t{result_.StartPN} - *stop_at_;
}

bool SeasonTracker::Add(const RaceOutcome& race) {
  SeasonResult& r = result_;
  ++r.Races;
  // The stake was committed: the balance is lowest right after it.
  Low(race.PN, race.Day, race.Race, true);
  r.LargestStake = std::max(r.LargestStake, race.Stake);
  r.DeepestStep = std::max(r.DeepestStep, race.Step);
  if (RuinedAt(race.PN)) {
    r.RuinDay = race.Day;
    r.RuinRace = race.Race;
    r.FinalPN = int64_t{race.PN} + race.Stake;  // the stake the bankroll could not cover
    return false;
  }
  r.FinalPN = race.PN;
  if (!race.Settled) return true;
  Low(race.SettledPN, race.Day, race.Race, false);
  r.FinalPN = race.SettledPN;
  if (race.Staked) {
    ++r.Staked;
    r.StakedAmount += race.Stake;
    r.Returned += race.SettledPN - race.PN;
    if (race.Kind == Outcome::kHit) {
      ++r.Hits;
      misses_ = 0;
    } else if (race.Kind == Outcome::kMiss) {
      r.LongestMisses = std::max(r.LongestMisses, ++misses_);
    }
  }
  if (race.PaidOutsideLedger) {
    r.PaidOutside = true;
    r.PaidOutsideAmount += race.Payout;
  }
  return true;
}

void SeasonTracker::Refused(const PassFailure& failure) {
  SeasonResult& r = result_;
  r.RefusalKind = RefusalOf(failure);
  r.RefusalDay = failure.Day;
  r.RefusalRace = failure.Race;
  if (failure.OnResult) return;
  if (failure.Stake != 0) {
    // A stake korvu computed but could not book: it is what the season
    // asked for, like a stake the bankroll cannot cover; the final balance
    // stays the one before it.
    const int64_t balance = r.FinalPN - failure.Stake;
    Low(balance, failure.Day, failure.Race, true);
    r.LargestStake = std::max(r.LargestStake, failure.Stake);
    if (RuinedAt(balance)) {
      r.RuinDay = failure.Day;
      r.RuinRace = failure.Race;
    }
  } else if (r.RefusalKind == Refusal::kRange) {
    // A stake beyond the 32-bit range: no bankroll covers it.
    r.StakeBeyondRange = true;
    if (stop_at_) {
      r.RuinDay = failure.Day;
      r.RuinRace = failure.Race;
    }
  }
}

SeasonRunner::SeasonRunner(const GroupSettings& settings, std::optional<int64_t> stop_at,
                           std::function<void(const RaceOutcome&)> observer, Replayer::Mode mode)
    : replayer_(settings, mode), tracker_(settings.Ledger.PN, stop_at), observer_(std::move(observer)) {}

bool SeasonRunner::RunDay(const Race* races, int count) {
  if (ended_) return false;
  tracker_.BeginDay();
  outcomes_.clear();
  const bool ok = replayer_.RunDay(races, count, &outcomes_, &failure_);
  for (RaceOutcome& o : outcomes_) {
    const bool go_on = tracker_.Add(o);
    if (!go_on) {
      // The stake was never placed: nothing of the race is settled.
      o.Ruined = true;
      o.Settled = false;
    }
    if (observer_) observer_(o);
    if (!go_on) {
      ended_ = true;
      return false;
    }
  }
  if (!ok) {
    tracker_.Refused(failure_);
    ended_ = true;
    return false;
  }
  return true;
}

}  // namespace korvu::sim
