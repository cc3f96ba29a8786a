// Replaying races through the pass: its money rules, or the whole pass.
//
// Every race is one automatic pass with the 32 arguments a calling program
// would pass: on the ledger's money rules (RunMemoryPass on the ledger the
// settings file would hold), or as the real pass (RunStartup: load, settle,
// compute, commit) on an in-memory settings file; both leave exactly the
// stakes and ledgers the tool would produce. A day of n races (1 to 12) is
// the passes
//
//   race k = 1..n:  $r = k,   $R = k - 1, $h = the result of race k - 1
//   closing pass:   $r = n+1, $R = 12,    $h = the result of race n
//
// The first pass of a day ($r "1") settles nothing; the closing pass settles
// the day's last race and makes the day-end save. The race's odds text stands
// at the group's odds position (Popularity plus the bet type's base); every
// other odds position holds "0.0".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/RunState.h"
#include "base/Convert.h"
#include "ledger/MoneyRules.h"
#include "ledger/Settlement.h"
#include "sim/engine/SimEnv.h"

namespace korvu::sim {

// The most races a day can hold: $R 12 closes it.
inline constexpr int kMaxRacesPerDay = kClosingRace;

// A group's settings as the pass reads them: $g and the ledger section.
struct GroupSettings {
  std::string Group;  // $g, Shift-JIS
  TGroupLedger Ledger;
};

// The group's section of a settings file (its bytes) as LoadRun reads it.
TGroupLedger LoadGroup(const std::string& settings_bytes, const std::string& group);

// The settings file every simulation starts from: automatic mode, an
// instruction folder, and the group's section with all fourteen keys.
std::string SettingsFileBytes(const GroupSettings& settings);

// The odds position of the group's bet type and popularity, or 0 when the
// type is none of the five (the pass itself then refuses the group).
int64_t OddsPosition(const TGroupLedger& ledger);

// A race's texts converted once, as the pass converts its arguments: the
// odds (StrToFloat, then to a double) and the result (StrToFloat and which
// result code it is). Plain: both texts are short numbers whose conversion
// cannot fail, so the ledger's own rules can run the race without the
// pass's text handling; any other race goes through the whole pass.
struct RaceValues {
  bool Ready = false;  // filled in (else the replayer converts the texts itself)
  bool Plain = false;
  double Odds = 0;  // 0 for "0.0", none offered
  Extended Result = 0;
  ResultCode Code = ResultCode::kNone;
};

// One race to replay. Texts are Shift-JIS, as a pass receives them.
struct Race {
  std::string Odds;    // at the group's odds position; "0.0": none offered
  std::string Result;  // $h of the pass after the race
  std::string Day;     // label of the race's day (may be empty)
  int Line = 0;        // where it came from, for messages (0: generated)
  RaceValues Values;   // see ConvertRace
};

// The values of the race's texts, converted as a pass converts them.
RaceValues ConvertRace(const Race& race);

enum class Outcome : uint8_t { kNone, kHit, kMiss, kRefund, kSkip, kUnjudged };

// What the passes did with one race.
struct RaceOutcome {
  int Day = 0;   // from 1
  int Race = 0;  // race number in the day, from 1
  const struct Race* Input = nullptr;
  // The race's own pass: its stake and the ledger it stored.
  int32_t Stake = 0;
  int32_t Step = 0, Total = 0, PN = 0;
  // The settlement of the race in the pass after it (Settled false: that
  // pass failed before it settled, or the run ended before it).
  int64_t Payout = 0;
  int64_t SettledPN = 0;
  int32_t SettledTotal = 0;
  Outcome Kind = Outcome::kNone;
  bool Staked = false;  // false: no odds offered, nothing staked
  bool Settled = false;
  // A hit whose booking korvu refused (a payout of 100,000,000 or more, a
  // balance beyond the 32-bit range): the pool pays it all the same.
  // Payout is the pool's (the settlement's exact payout, halves away from
  // zero), SettledPN the balance with it; SettledTotal is the Total the
  // ledger kept. Nothing is run after it.
  bool PaidOutsideLedger = false;
  // Set by the season, not the pass: the bankroll could not cover this
  // race's stake, so it was never placed (see SeasonTracker).
  bool Ruined = false;
  // The judgement the tool shows for Kind (Shift-JIS, static), may be empty.
  std::string_view Judgement() const;
};

// A pass that failed: the system's message (Shift-JIS) and the race.
struct PassFailure {
  std::string Message;
  int Day = 0, Race = 0;  // Race is the pass's $r
  const struct Race* Input = nullptr;  // the race whose text the pass failed on
  bool OnResult = false;  // on the race's result (else on its odds)
  // A failure on the odds: the stake the pass had computed before it
  // failed (a Total, Step or balance beyond the 32-bit range), or 0 when the
  // stake itself could not be computed.
  int32_t Stake = 0;
  // The exact and the rounded payout of a hit the failed pass computed
  // (0 when it computed none).
  double PayoutExact = 0;
  int32_t Payout = 0;
};

// Runs days of races one after the other on one settings file.
//
// A day whose races are all plain (see RaceValues) runs on the ledger's money
// rules directly (RunMemoryPass, on the ledger the settings file would hold),
// which leave the very ledgers, stakes, judgements and refusals of the whole
// pass; the first day that is not, or settings that do not read back as
// written, put the ledger in the settings file and run every pass from then
// on whole.
class Replayer {
 public:
  // kWholePass runs every race as a whole pass (for comparison).
  enum class Mode { kMoneyRules, kWholePass };
  explicit Replayer(const GroupSettings& settings, Mode mode = Mode::kMoneyRules);

  // While one lives, the Replayers its thread makes share the start that
  // the money rules work out from the settings (the same for every season
  // of a run), so it is worked out once per thread; without one, each
  // Replayer works it out itself. Made on the thread that uses it, on its
  // stack: the thread keeps only a plain pointer to it (a thread-local
  // object with a destructor is freed twice by the Windows runtime when its
  // thread ends).
  class StartCache {
   public:
    StartCache();
    ~StartCache();
    StartCache(const StartCache&) = delete;
    StartCache& operator=(const StartCache&) = delete;

   private:
    friend class Replayer;
    struct Entry;
    std::unique_ptr<Entry> entry_;
    StartCache* previous_;
  };

  // Runs one day: the passes of races[0..count) and the closing pass.
  // Appends one outcome per race. Returns false, with *failure set, when a
  // pass failed; the outcomes of the day then end with the race before the
  // failed pass, settled as that pass settled it before it failed (a hit
  // korvu refused to book as PaidOutsideLedger), or not settled when the
  // failure came in its settlement.
  bool RunDay(const Race* races, int count, std::vector<RaceOutcome>* outcomes,
              PassFailure* failure);

  // Between two passes, as a bettor resets a group with the settings
  // program: before each pass of a day, rule (when set) sees the ledger as
  // the settings file holds it, the race the pass settles (null for race 1)
  // and the race it stakes on (null for the closing pass); when it returns
  // true the progression is reset (ResetProgression) before that pass.
  using ResetRule = std::function<bool(const TGroupLedger& stored, const Race* settles, const Race* stakes)>;
  void SetResetRule(ResetRule rule) { reset_rule_ = std::move(rule); }

 private:
  // Asks the reset rule before a pass, and resets the stored ledger.
  void ResetBetweenPasses(const Race* settles, const Race* stakes);
  // Puts the settings file and the fixed arguments in place for the whole pass.
  void PreparePass();
  bool RunKernelDay(const Race* races, int count, std::vector<RaceOutcome>* outcomes,
                    PassFailure* failure);
  bool RunPassDay(const Race* races, int count, std::vector<RaceOutcome>* outcomes,
                  PassFailure* failure);
  // After a failed day of the money rules: the race before the failed pass
  // as that pass left it (outcomes of the day from first).
  void SettleBeforeKernelFailure(const Race* races, std::vector<RaceOutcome>* outcomes, std::size_t first,
                                 PassFailure* failure);

  GroupSettings settings_;
  int odds_position_;
  SimEnv env_;
  int day_ = 0;
  std::vector<std::string> arguments_;
  // The money rules' run: the ledger as the settings file would hold it,
  // and MinOdd converted once.
  bool kernel_ = false;
  TGroupLedger stored_;
  TGroupLedger work_;  // the passes' own copy of it
  double min_odd_ = 0;
  std::vector<RaceValues> values_;
  ResetRule reset_rule_;
};

}  // namespace korvu::sim
