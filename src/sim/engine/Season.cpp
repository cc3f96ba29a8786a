#include "sim/engine/Season.h"

#include <algorithm>
#include <cmath>

#include "base/Exceptions.h"
#include "base/Texts.h"
#include "ledger/MoneyRules.h"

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

SeasonTracker::SeasonTracker(int32_t start_pn, std::optional<int64_t> stop_at, std::vector<int64_t> bankrolls)
    : stop_at_(stop_at), bankrolls_(std::move(bankrolls)), peak_(start_pn) {
  result_.StartPN = start_pn;
  result_.FinalPN = result_.LowestPN = start_pn;
  result_.RuinDays.assign(bankrolls_.size(), 0);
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
    for (std::size_t b = 0; b < bankrolls_.size(); ++b) {
      if (result_.RuinDays[b] == 0 && result_.Fall > bankrolls_[b]) result_.RuinDays[b] = day;
    }
  }
}

void SeasonTracker::Reset(int64_t locked_in) {
  ++result_.Resets;
  result_.LockedIn += locked_in;
  result_.LargestLockedIn = std::max(result_.LargestLockedIn, locked_in);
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
    for (int32_t& day : r.RuinDays) {
      if (day == 0) day = failure.Day;
    }
    if (stop_at_) {
      r.RuinDay = failure.Day;
      r.RuinRace = failure.Race;
    }
  }
}

FlatStaker::FlatStaker(int32_t stake, std::optional<int64_t> stop_at) : stake_(stake), stop_at_(stop_at) {}

bool FlatStaker::RunDay(const Race* races, int count) {
  if (result_.RuinDay != 0) return false;
  ++day_;
  FlatSeason& r = result_;
  for (int k = 0; k < count; ++k) {
    const Race& race = races[k];
    if (race.Odds == "0.0") continue;  // no odds offered: nothing staked
    // The balance is lowest right after the stake; a stake the bankroll
    // cannot cover counts in the fall and is never placed.
    const int64_t balance = r.Final - stake_;
    r.Fall = std::max(r.Fall, -balance);
    if (stop_at_ && -balance > *stop_at_) {
      r.RuinDay = day_;
      r.RuinRace = k + 1;
      return false;
    }
    ++r.Races;
    r.Staked += stake_;
    r.Final = balance;
    // The settlement's own rule on a ledger that holds this one stake: what
    // it puts into the balance is what the stake brings back.
    RaceValues v = race.Values.Ready ? race.Values : ConvertRace(race);
    if (!v.Plain && !TryStrToFloat(race.Result, '.', &v.Result)) continue;  // no result: nothing back
    if (!v.Plain) v.Code = ResultCodeOf(race.Result);
    TGroupLedger ledger;
    ledger.Bet = stake_;
    double exact = 0;
    int32_t payout = 0;
    NoFields none;
    int64_t back = 0;
    try {
      const Settled settled = SettleResult(ledger, RaceResult{v.Result, v.Code, race.Result},
                                           IntegerArg(int32_t{k + 1}), '.', PayoutValues{exact, payout}, none);
      back = ledger.PN;
      r.Hits += settled.shown == Judgement::kHit;
    } catch (const Exception&) {
      // A payout korvu's ledger refuses to book: the pool pays it all the
      // same, to a whole unit with halves away from zero.
      back = exact != 0 ? std::llround(exact) : 0;
      r.Hits += exact != 0;
    }
    r.Returned += back;
    r.Final += back;
  }
  return true;
}

SeasonRunner::SeasonRunner(const GroupSettings& settings, std::optional<int64_t> stop_at,
                           std::function<void(const RaceOutcome&)> observer, Replayer::Mode mode,
                           SeasonOptions options)
    : replayer_(settings, mode),
      tracker_(settings.Ledger.PN, stop_at, std::move(options.Bankrolls)),
      observer_(std::move(observer)),
      reset_(options.Reset) {
  if (options.FlatStake > 0) flat_.emplace(options.FlatStake, stop_at);
  if (reset_.Active()) {
    replayer_.SetResetRule([this](const TGroupLedger& stored, const Race* settles, const Race* stakes) {
      return ResetDue(stored, settles, stakes);
    });
  }
}

bool SeasonRunner::ResetDue(const TGroupLedger& stored, const Race* settles, const Race* stakes) {
  const int pass = ++pass_;  // this pass's $r
  // The ledger as this pass's settlement will leave it, by the settlement's
  // own rule on a copy.
  TGroupLedger settled = stored;
  bool missed = false;
  if (settles != nullptr) {
    RaceValues v = settles->Values.Ready ? settles->Values : ConvertRace(*settles);
    if (!v.Plain) {
      if (!TryStrToFloat(settles->Result, '.', &v.Result)) return false;  // the pass refuses it
      v.Code = ResultCodeOf(settles->Result);
    }
    Judgement shown = Judgement::kNone;
    try {
      double exact = 0;
      int32_t payout = 0;
      NoFields none;
      shown = SettleResult(settled, RaceResult{v.Result, v.Code, settles->Result},
                           IntegerArg(int32_t{stakes != nullptr ? pass - 1 : kClosingRace}), '.',
                           PayoutValues{exact, payout}, none)
                  .shown;
    } catch (const Exception&) {
      return false;  // the pass refuses it
    }
    // Misses in a row among the races staked on, as the season counts them.
    if (stored.Odd != "0.0") {
      if (shown == Judgement::kHit) misses_ = 0;
      missed = shown == Judgement::kMiss;
      misses_ += missed;
    }
    // A reset before this pass would give up what its settlement pays back.
    if (settled.PN != stored.PN) return false;
  }
  bool due = missed && reset_.After > 0 && misses_ >= reset_.After;
  if (!due && reset_.Above && stakes != nullptr && stakes->Odds != "0.0") {
    // The next stake, by the stake's own rule on a copy: one beyond the
    // 32-bit range exceeds every cap.
    if (!min_odd_) {
      Extended value = 0;
      if (!TryStrToFloat(stored.MinOdd, '.', &value)) return false;  // the pass refuses it
      min_odd_ = static_cast<double>(value);
    }
    RaceValues v = stakes->Values.Ready ? stakes->Values : ConvertRace(*stakes);
    if (!v.Plain) {
      Extended odds = 0;
      if (!TryStrToFloat(stakes->Odds, '.', &odds)) return false;  // the pass refuses it
      v.Odds = static_cast<double>(odds);
    }
    TGroupLedger next = settled;
    double next_odds = 0, min_odd = 0, raw = 0;
    int32_t stake = 0;
    NoFields none;
    try {
      BookStake(next, v.Odds, *min_odd_, stakes->Odds, IntegerArg(int32_t{pass}),
                StakeValues{next_odds, min_odd, raw, stake}, none);
      due = stake > *reset_.Above;
    } catch (const ERangeError&) {
      due = true;
    } catch (const Exception&) {
      return false;  // the pass refuses it however the ledger stands
    }
  }
  // Nothing to give up: a reset would change nothing.
  if (!due || (settled.Step == 0 && settled.Total == 0)) return false;
  misses_ = 0;
  resets_.emplace_back(pass, int64_t{settled.Total});
  return true;
}

bool SeasonRunner::RunDay(const Race* races, int count) {
  if (flat_ && !flat_ended_) {
    flat_ended_ = !flat_->RunDay(races, count);
    tracker_.Result().Flat = flat_->Result();
  }
  if (ended_) return false;
  tracker_.BeginDay();
  outcomes_.clear();
  resets_.clear();
  pass_ = 0;
  const bool ok = replayer_.RunDay(races, count, &outcomes_, &failure_);
  // The resets count up to where the season's races count.
  std::size_t next_reset = 0;
  const auto count_resets = [&](int up_to_pass) {
    for (; next_reset < resets_.size() && resets_[next_reset].first <= up_to_pass; ++next_reset) {
      tracker_.Reset(resets_[next_reset].second);
    }
  };
  for (RaceOutcome& o : outcomes_) {
    count_resets(o.Race);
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
    count_resets(failure_.Race);
    tracker_.Refused(failure_);
    ended_ = true;
    return false;
  }
  count_resets(count + 1);
  return true;
}

}  // namespace korvu::sim
