#include "sim/engine/Replayer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "base/CommandLine.h"
#include "base/Convert.h"
#include "base/DisplayFields.h"
#include "base/Exceptions.h"
#include "base/Texts.h"
#include "ledger/Booking.h"
#include "ledger/GroupKeys.h"
#include "ledger/IniDocument.h"
#include "ledger/NextStake.h"
#include "ledger/SettingsBatches.h"
#include "pass/MemoryPass.h"
#include "pass/Startup.h"

namespace korvu::sim {
namespace {

constexpr const char* kExecutable = "/sim/korvu";
constexpr const char* kSettingsPath = "/sim/KorvuG.ini";
constexpr const char* kNoOdds = "0.0";
constexpr int kArgumentCount = 32;
// Texts of the pass that only reach the instruction file.
constexpr const char* kPlace = "SIM";

// The judgement that the pass showed in its field, as its word.
Judgement JudgementOf(std::string_view shown) {
  for (Judgement j : {Judgement::kHit, Judgement::kMiss, Judgement::kRefund, Judgement::kSkip,
                      Judgement::kUnjudged}) {
    if (shown == money_detail::WordOf(j)) return j;
  }
  return Judgement::kNone;
}

// A text of a plain race: a short number in the characters StrToFloat
// reads, which the settings file stores and reads back as it is.
bool PlainText(const std::string& text) {
  if (text.empty() || text.size() > 24) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
      return false;
    }
  }
  return true;
}

Outcome OutcomeOf(Judgement judgement) {
  switch (judgement) {
    case Judgement::kHit: return Outcome::kHit;
    case Judgement::kMiss: return Outcome::kMiss;
    case Judgement::kRefund: return Outcome::kRefund;
    case Judgement::kSkip: return Outcome::kSkip;
    case Judgement::kUnjudged: return Outcome::kUnjudged;
    case Judgement::kNone: break;
  }
  return Outcome::kNone;
}

// What a memory pass shows that a race's outcome keeps: the settled Total
// and balance (written only by the settlement), nothing formatted.
struct SettledFields {
  bool total_shown = false;
  int64_t total = 0, balance = 0;
  void Text(Field, std::string_view) {}
  void Int(Field field, int64_t value) {
    if (field == Field::Edit_Total2) {
      total_shown = true;
      total = value;
    } else if (field == Field::Edit_PN) {
      balance = value;
    }
  }
};

// The race before a pass that failed. A failure on the odds came after the
// settlement: the race is settled as the pass settled it. A failure in the
// settlement of a hit (its payout of 100,000,000 or more has no whole-number
// text, or the balance with it leaves the 32-bit range) came after the rule
// computed the exact payout: korvu's ledger refuses to book it, the pool
// pays it, rounded to a whole unit with halves away from zero.
void SettleBeforeFailure(RaceOutcome& race, bool on_result, Judgement shown, double payout_exact,
                         int32_t payout, int64_t total, int64_t balance) {
  if (on_result) {
    if (payout_exact == 0) return;  // no payout computed: not a hit
    race.Settled = true;
    race.PaidOutsideLedger = true;
    race.Kind = Outcome::kHit;
    race.Payout = std::llround(payout_exact);
    race.SettledTotal = race.Total;
    race.SettledPN = int64_t{race.PN} + race.Payout;
    return;
  }
  race.Settled = true;
  race.Kind = OutcomeOf(shown);
  race.Payout = payout;
  race.SettledTotal = static_cast<int32_t>(total);
  race.SettledPN = balance;
}

}  // namespace

std::string_view RaceOutcome::Judgement() const {
  switch (Kind) {
    case Outcome::kHit: return money_detail::WordOf(korvu::Judgement::kHit);
    case Outcome::kMiss: return money_detail::WordOf(korvu::Judgement::kMiss);
    case Outcome::kRefund: return money_detail::WordOf(korvu::Judgement::kRefund);
    case Outcome::kSkip: return money_detail::WordOf(korvu::Judgement::kSkip);
    case Outcome::kUnjudged: return money_detail::WordOf(korvu::Judgement::kUnjudged);
    case Outcome::kNone: break;
  }
  return {};
}

RaceValues ConvertRace(const Race& race) {
  RaceValues v;
  v.Ready = true;
  if (!PlainText(race.Odds) || !PlainText(race.Result)) return v;
  Extended odds = 0;
  if (race.Odds != kNoOdds) {
    // The stake's conversion must not fail either (an overflow to infinity).
    if (!TryStrToFloat(race.Odds, '.', &odds) || std::isinf(static_cast<double>(odds))) return v;
  }
  if (!TryStrToFloat(race.Result, '.', &v.Result)) return v;
  v.Odds = static_cast<double>(odds);
  v.Code = ResultCodeOf(race.Result);
  v.Plain = true;
  return v;
}

TGroupLedger LoadGroup(const std::string& settings_bytes, const std::string& group) {
  return ReadGroupLedger(IniDocument(settings_bytes), group);
}

std::string SettingsFileBytes(const GroupSettings& settings) {
  IniDocument ini;
  ini.Set("Options", "OKStep", texts::kFalse);
  ini.Set("Dir", "VontaroRead", "/sim/vote/");
  SetGroupSection(ini, settings.Group, settings.Ledger);
  return ini.Bytes();
}

int64_t OddsPosition(const TGroupLedger& ledger) {
  const TBetTypeInfo* row = FindBetType(ledger.Type);
  return row != nullptr ? korvu::OddsPosition(ledger.Popularity, *row) : 0;
}

namespace {

// What the money rules start from: the ledger as the pass reads it from the
// settings file, and whether they may run the passes at all.
struct KernelStart {
  GroupSettings Settings;
  bool Usable = false;
  TGroupLedger Stored;
  double MinOdd = 0;
};

// The money rules run the passes when the ledger reads back from the
// settings file as it was read (so that handing it back to the file later
// changes nothing), the group plays, its odds stand among the arguments and
// its MinOdd converts.
KernelStart WorkOutStart(const GroupSettings& settings, int64_t odds_position) {
  KernelStart start;
  start.Settings = settings;
  try {
    start.Stored = LoadGroup(SettingsFileBytes(settings), settings.Group);
    Extended min_odd = 0;
    start.Usable = start.Stored.Active != texts::kFalse && odds_position >= 8 &&
                   odds_position <= kArgumentCount && TryStrToFloat(start.Stored.MinOdd, '.', &min_odd) &&
                   !std::isinf(static_cast<double>(min_odd)) &&
                   LoadGroup(SettingsFileBytes(GroupSettings{settings.Group, start.Stored}),
                             settings.Group) == start.Stored;
    start.MinOdd = static_cast<double>(min_odd);
  } catch (const Exception&) {
    start.Usable = false;  // the passes themselves meet what failed
  }
  return start;
}

// The cache of the thread's innermost StartCache, if any.
thread_local Replayer::StartCache* current_cache = nullptr;

}  // namespace

struct Replayer::StartCache::Entry {
  std::optional<KernelStart> last;
};

Replayer::StartCache::StartCache() : entry_(std::make_unique<Entry>()), previous_(current_cache) {
  current_cache = this;
}

Replayer::StartCache::~StartCache() { current_cache = previous_; }

Replayer::Replayer(const GroupSettings& settings, Mode mode)
    : settings_(settings), odds_position_(OddsPosition(settings.Ledger)), env_(kExecutable) {
  if (mode == Mode::kMoneyRules) {
    // Every season of a simulation starts from the same settings: the last
    // start worked out is kept in the thread's cache.
    std::optional<KernelStart> own;
    std::optional<KernelStart>& last = current_cache != nullptr ? current_cache->entry_->last : own;
    if (!last || last->Settings.Group != settings.Group || !(last->Settings.Ledger == settings.Ledger)) {
      last = WorkOutStart(settings, odds_position_);
    }
    kernel_ = last->Usable;
    stored_ = last->Stored;
    work_ = stored_;
    min_odd_ = last->MinOdd;
  }
  if (!kernel_) PreparePass();
}

void Replayer::PreparePass() {
  env_.Put(kSettingsPath, SettingsFileBytes(settings_));
  arguments_.assign(kArgumentCount, kNoOdds);
  arguments_[0] = settings_.Group;
  arguments_[1] = kPlace;  // $j
  arguments_[2] = kPlace;  // $J
  arguments_[5] = kPlace;  // $T
}

void Replayer::ResetBetweenPasses(const Race* settles, const Race* stakes) {
  if (kernel_) {
    // The pass copies the reset keys into its own ledger when it starts.
    if (reset_rule_(stored_, settles, stakes)) ResetProgression(stored_);
    return;
  }
  const std::string* bytes = env_.Find(kSettingsPath);
  if (bytes == nullptr) return;
  IniDocument file(*bytes);
  TGroupLedger ledger = ReadGroupLedger(file, settings_.Group);
  if (!reset_rule_(ledger, settles, stakes)) return;
  ResetProgression(ledger);
  // The keys the settings program's reset writes, and only those.
  for (const GroupKey& key : kGroupKeys) {
    if (key.Reset) file.Set(GroupSection(settings_.Group), key.Name, KeyValue(ledger, key));
  }
  env_.Put(kSettingsPath, file.Bytes());
}

bool Replayer::RunDay(const Race* races, int count, std::vector<RaceOutcome>* outcomes,
                      PassFailure* failure) {
  ++day_;
  if (kernel_) {
    values_.resize(static_cast<std::size_t>(count));
    bool plain = true;
    for (int i = 0; i < count && plain; ++i) {
      values_[i] = races[i].Values.Ready ? races[i].Values : ConvertRace(races[i]);
      plain = values_[i].Plain;
    }
    if (plain) {
      const std::size_t first = outcomes->size();
      if (RunKernelDay(races, count, outcomes, failure)) return true;
      SettleBeforeKernelFailure(races, outcomes, first, failure);
      return false;
    }
    // From here on the whole pass, on the ledger the money rules left.
    PreparePass();
    env_.Put(kSettingsPath, SettingsFileBytes(GroupSettings{settings_.Group, stored_}));
    kernel_ = false;
  }
  return RunPassDay(races, count, outcomes, failure);
}

bool Replayer::RunKernelDay(const Race* races, int count, std::vector<RaceOutcome>* outcomes,
                            PassFailure* failure) {
  const std::size_t first = outcomes->size();
  const DecimalArg min_odd(min_odd_);
  for (int k = 0; k <= count; ++k) {
    const bool closing = k == count;
    if (reset_rule_) ResetBetweenPasses(k > 0 ? &races[k - 1] : nullptr, closing ? nullptr : &races[k]);
    MemoryPassArgs args{IntegerArg(int32_t{k + 1}),
                        IntegerArg(int32_t{closing ? kMaxRacesPerDay : k}), RaceResult{}, '.'};
    if (k > 0) {
      const RaceValues& v = values_[static_cast<std::size_t>(k - 1)];
      args.result = RaceResult{v.Result, v.Code, races[k - 1].Result};
    }
    const auto odds_at = [&](int64_t) {
      if (closing) return std::pair<std::string_view, DecimalArg>(kNoOdds, DecimalArg(0.0));
      return std::pair<std::string_view, DecimalArg>(
          races[k].Odds, DecimalArg(values_[static_cast<std::size_t>(k)].Odds));
    };
    SettledFields fields;
    MemoryPassRecord record;
    MemoryPassOutcome outcome;
    try {
      outcome = RunMemoryPass(stored_, work_, args, min_odd, odds_at, record, fields);
    } catch (const Exception& e) {
      // Only what the pass left is kept here; SettleBeforeKernelFailure
      // works out the rest, out of the day's loop.
      failure->Message = e.Message();
      failure->Day = day_;
      failure->Race = k + 1;
      failure->OnResult = k > 0 && (closing || !fields.total_shown);
      failure->Input = failure->OnResult ? &races[k - 1] : &races[k];
      failure->Stake = record.NextStake;
      failure->PayoutExact = record.PayoutExact;
      failure->Payout = record.Payout;
      return false;
    }
    if (k > 0) {
      RaceOutcome& settled = (*outcomes)[first + static_cast<std::size_t>(k - 1)];
      settled.Settled = true;
      settled.Kind = OutcomeOf(outcome.settlement.shown);
      settled.Payout = record.Payout;
      settled.SettledTotal = static_cast<int32_t>(fields.total);
      settled.SettledPN = fields.balance;
    }
    if (closing) break;
    RaceOutcome& out = outcomes->emplace_back();
    out.Day = day_;
    out.Race = k + 1;
    out.Input = &races[k];
    out.Staked = outcome.staked;
    out.Stake = record.NextStake;
    out.Step = stored_.Step;
    out.Total = stored_.Total;
    out.PN = stored_.PN;
  }
  return true;
}

void Replayer::SettleBeforeKernelFailure(const Race* races, std::vector<RaceOutcome>* outcomes,
                                         std::size_t first, PassFailure* failure) {
  if (failure->OnResult) failure->Stake = 0;
  const int k = failure->Race - 1;  // the failed pass, from 0 in the day
  if (k == 0) return;
  RaceOutcome& before = (*outcomes)[first + static_cast<std::size_t>(k - 1)];
  // A failure on the odds came after the settlement (the closing pass
  // stakes nothing): the settlement again, on the ledger the pass loaded,
  // gives what it came to.
  TGroupLedger settled = work_;
  CopySavedKeys(settled, stored_);
  Judgement shown = Judgement::kNone;
  if (!failure->OnResult) {
    const RaceValues& v = values_[static_cast<std::size_t>(k - 1)];
    double exact = 0;
    int32_t payout = 0;
    NoFields none;
    shown = SettleResult(settled, RaceResult{v.Result, v.Code, races[k - 1].Result}, IntegerArg(int32_t{k}),
                         '.', PayoutValues{exact, payout}, none)
                .shown;
  }
  SettleBeforeFailure(before, failure->OnResult, shown, failure->PayoutExact, failure->Payout, settled.Total,
                      settled.PN);
}

bool Replayer::RunPassDay(const Race* races, int count, std::vector<RaceOutcome>* outcomes,
                          PassFailure* failure) {
  const std::size_t first = outcomes->size();
  // Pass k (0-based) stakes on race k and settles race k - 1; pass count is
  // the closing pass.
  for (int k = 0; k <= count; ++k) {
    const bool closing = k == count;
    if (reset_rule_) ResetBetweenPasses(k > 0 ? &races[k - 1] : nullptr, closing ? nullptr : &races[k]);
    std::vector<std::string> args = arguments_;
    args[3] = IntToStr(k + 1);                                 // $r
    args[4] = closing ? IntToStr(kMaxRacesPerDay) : IntToStr(k);  // $R
    args[6] = k == 0 ? std::string(kNoOdds) : races[k - 1].Result;  // $h
    if (!closing && odds_position_ >= 8 && odds_position_ <= kArgumentCount) {
      args[static_cast<std::size_t>(odds_position_ - 1)] = races[k].Odds;
    }
    const TCommandLine command_line(kExecutable, std::move(args));
    TRunState run;
    DisplayFields fields;
    try {
      PassLedger book(env_);
      RunStartup(run, fields, env_, book, command_line, [] { return false; });
    } catch (const Exception& e) {
      failure->Message = e.Message();
      failure->Day = day_;
      failure->Race = k + 1;
      // Every settlement that ends writes the settled Total: without it the
      // pass failed on the result it settled, otherwise on the odds.
      failure->OnResult = k > 0 && (closing || fields.Text(Field::Edit_Total2).empty());
      failure->Input = failure->OnResult ? &races[k - 1] : &races[k];
      failure->Stake = failure->OnResult ? 0 : run.NextStake;
      if (k > 0) {
        SettleBeforeFailure((*outcomes)[first + static_cast<std::size_t>(k - 1)], failure->OnResult,
                            JudgementOf(fields.Text(Field::Edit_han)), run.PayoutExact, run.Payout,
                            failure->OnResult ? 0 : StrToInt(fields.Text(Field::Edit_Total2)),
                            failure->OnResult ? 0 : StrToInt(fields.Text(Field::Edit_PN)));
      }
      return false;
    }
    if (k > 0) {
      RaceOutcome& settled = (*outcomes)[first + static_cast<std::size_t>(k - 1)];
      settled.Settled = true;
      const Judgement shown = JudgementOf(fields.Text(Field::Edit_han));
      settled.Kind = OutcomeOf(shown);
      settled.Payout = run.Payout;
      settled.SettledTotal = StrToInt(fields.Text(Field::Edit_Total2));
      settled.SettledPN = StrToInt(fields.Text(Field::Edit_PN));
    }
    if (closing) break;
    RaceOutcome out;
    out.Day = day_;
    out.Race = k + 1;
    out.Input = &races[k];
    out.Staked = run.Ledger.Odd != kNoOdds;
    out.Stake = run.NextStake;
    out.Step = run.Ledger.Step;
    out.Total = run.Ledger.Total;
    out.PN = run.Ledger.PN;
    outcomes->push_back(std::move(out));
  }
  return true;
}

}  // namespace korvu::sim
