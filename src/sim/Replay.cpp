/*
 * Replays days of races by running the pass's own startup code against a simulated environment.
 * The constructor puts the settings file into env_ and prepares the argument list; RunDay then
 * runs one pass more than there are races, all on that same env_, which is how one pass's ledger
 * reaches the next. A race's outcome is therefore filled in two steps, the stake by one pass and
 * the settlement by the following one. Days must be run in order on one Replayer.
 */
#include "sim/Replay.h"

#include <algorithm>

#include "base/CommandLine.h"
#include "base/Convert.h"
#include "base/DisplayFields.h"
#include "base/Exceptions.h"
#include "base/Texts.h"
#include "ledger/IniDocument.h"
#include "ledger/NextStake.h"
#include "ledger/SettingsBatches.h"
#include "pass/Startup.h"

namespace korvu::sim {
namespace {

constexpr const char* kExecutable = "/sim/korvu";
constexpr const char* kSettingsPath = "/sim/KorvuG.ini";
constexpr const char* kNoOdds = "0.0";
constexpr int kArgumentCount = 32;
// Texts of the pass that only reach the instruction file.
constexpr const char* kPlace = "SIM";

// A text that matches none of the known judgements gives kNone.
Outcome OutcomeOf(const std::string& judgement) {
  if (judgement == texts::kHit) return Outcome::kHit;
  if (judgement == texts::kMiss) return Outcome::kMiss;
  if (judgement == texts::kRefund) return Outcome::kRefund;
  if (judgement == texts::kSkip) return Outcome::kSkip;
  if (judgement == texts::kUnjudged) return Outcome::kUnjudged;
  return Outcome::kNone;
}

}  // namespace

// Reads a group's ledger through the pass's own LoadRun, so the bytes are interpreted here just as
// that code interprets them.
TGroupLedger LoadGroup(const std::string& settings_bytes, const std::string& group) {
  SimEnv env(kExecutable);
  env.Put(kSettingsPath, settings_bytes);
  TRunState run;
  run.Arg_g = group;
  run.SettingsPath = kSettingsPath;
  run.SectionName = GroupSection(group);
  LoadRun(run, env);
  return run.Ledger;
}

// Writes the group's ledger as the settings file that the first pass starts from. A ledger field
// added to the pass needs a line here too, or its value does not get into that file.
std::string SettingsFileBytes(const GroupSettings& settings) {
  IniDocument ini;
  ini.Set("Options", "OKStep", texts::kFalse);
  ini.Set("Dir", "VontaroRead", "/sim/vote/");
  const std::string s = GroupSection(settings.Group);
  const TGroupLedger& l = settings.Ledger;
  ini.Set(s, "Active", l.Active);
  ini.Set(s, "Type", l.Type);
  ini.Set(s, "Popularity", IntToStr(l.Popularity));
  ini.Set(s, "Bb", IntToStr(l.Bb));
  ini.Set(s, "R", IntToStr(l.R));
  ini.Set(s, "Step", IntToStr(l.Step));
  ini.Set(s, "Total", IntToStr(l.Total));
  ini.Set(s, "Bet", IntToStr(l.Bet));
  ini.Set(s, "Odd", l.Odd);
  ini.Set(s, "Plus", IntToStr(l.Plus));
  ini.Set(s, "Skip", IntToStr(l.Skip));
  ini.Set(s, "MinOdd", l.MinOdd);
  ini.Set(s, "Maxstep", IntToStr(l.Maxstep));
  ini.Set(s, "PN", IntToStr(l.PN));
  return ini.Bytes();
}

// An unknown bet type gives 0, which lies outside the range RunDay accepts, so no argument then
// receives the odds.
int64_t OddsPosition(const TGroupLedger& ledger) {
  const TBetTypeInfo* row = FindBetType(ledger.Type);
  return row != nullptr ? korvu::OddsPosition(ledger.Popularity, *row) : 0;
}

Replayer::Replayer(const GroupSettings& settings)
    : settings_(settings), odds_position_(OddsPosition(settings.Ledger)), env_(kExecutable) {
  env_.Put(kSettingsPath, SettingsFileBytes(settings_));
  // Positions count from 1 and indexes from 0. Whatever is not set here or in RunDay stays "0.0",
  // the text for no odds.
  arguments_.assign(kArgumentCount, kNoOdds);
  arguments_[0] = settings_.Group;
  arguments_[1] = kPlace;  // $j
  arguments_[2] = kPlace;  // $J
  arguments_[5] = kPlace;  // $T
}

bool Replayer::RunDay(const Race* races, int count, std::vector<RaceOutcome>* outcomes,
                      PassFailure* failure) {
  ++day_;
  // outcomes may already hold earlier days; first marks where this day's rows begin. For two races
  // the passes run as follows: k = 0 stakes race 0, k = 1 settles race 0 and stakes race 1, k = 2
  // settles race 1 and closes.
  const std::size_t first = outcomes->size();
  // Pass k (0-based) stakes on race k and settles race k - 1; pass count is
  // the closing pass.
  for (int k = 0; k <= count; ++k) {
    const bool closing = k == count;
    std::vector<std::string> args = arguments_;
    args[3] = IntToStr(k + 1);                                 // $r
    // The closing pass sends kMaxRacesPerDay instead of k, so a day with fewer races is closed as
    // well.
    args[4] = closing ? IntToStr(kMaxRacesPerDay) : IntToStr(k);  // $R
    args[6] = k == 0 ? std::string(kNoOdds) : races[k - 1].Result;  // $h
    // The first seven arguments have fixed uses, so odds may go to positions 8 to 32 only;
    // position 8 is index 7.
    if (!closing && odds_position_ >= 8 && odds_position_ <= kArgumentCount) {
      args[static_cast<std::size_t>(odds_position_ - 1)] = races[k].Odds;
    }
    const TCommandLine command_line(kExecutable, std::move(args));
    TRunState run;
    // Fresh for each pass: the test for an empty Edit_Total2 below would otherwise see the total
    // of an earlier pass.
    DisplayFields fields;
    try {
      RunStartup(run, fields, env_, command_line, [] { return false; });
    } catch (const Exception& e) {
      failure->Message = e.Message();
      failure->Day = day_;
      failure->Race = k + 1;
      // Every settlement that ends writes the settled Total: without it the
      // pass failed on the result it settled, otherwise on the odds.
      failure->OnResult = k > 0 && (closing || fields.Text(Field::Edit_Total2).empty());
      // Points into the caller's races and is valid only as long as that array. Rows already added
      // to outcomes stay there after a failure, the last one possibly unsettled.
      failure->Input = failure->OnResult ? &races[k - 1] : &races[k];
      return false;
    }
    if (k > 0) {
      // The row that the previous pass added. It is updated before this pass adds its own, because
      // push_back may move the rows and leave the reference dangling.
      RaceOutcome& settled = (*outcomes)[first + static_cast<std::size_t>(k - 1)];
      settled.Settled = true;
      settled.Judgement = fields.Text(Field::Edit_han);
      settled.Kind = OutcomeOf(settled.Judgement);
      settled.Payout = run.Payout;
      settled.SettledTotal = StrToInt(fields.Text(Field::Edit_Total2));
      settled.SettledPN = StrToInt(fields.Text(Field::Edit_PN));
    }
    if (closing) break;
    RaceOutcome out;
    out.Day = day_;
    out.Race = k + 1;
    out.Input = &races[k];
    // The ledger's Odd tells whether the pass staked: "0.0" means that it did not.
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
