// An automatic pass of one group on a ledger kept in memory.
//
// The pass's own sequence (a group switched off ends it, race 1 settles
// nothing, the settlement with the day-end save at the closing race, the
// next stake, the commit's deduction) on the money rules of MoneyRules.h,
// with no settings file, no instruction file and no display: what the
// settings file would hold is a TGroupLedger, and each save writes into it
// exactly the keys the pass's batch writes. So a run of memory passes leaves
// the ledger that the same run of real passes leaves in the settings file;
// the one difference is a text longer than the reader's 2047 bytes, which the
// file would cut on reading (the odds texts of races are never so long).
//
// Texts are converted where the pass converts them, once: the caller gives
// them converted, or as texts (DecimalArg, IntegerArg) that convert at the
// point where the pass would, so that a refusal comes at the same step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/Convert.h"
#include "base/GroupLedger.h"
#include "base/Texts.h"
#include "ledger/MoneyRules.h"
#include "ledger/NextStake.h"

namespace korvu {

// A decimal argument: a text converted (StrToFloat, then to a double) where
// the rule reads it, or a value converted before.
class DecimalArg {
 public:
  DecimalArg(std::string_view text, char separator) : text_(text), separator_(separator) {}
  explicit DecimalArg(double value) : value_(value), converted_(true) {}

  double Value() const { return converted_ ? value_ : ToDouble(StrToFloat(text_, separator_)); }

 private:
  std::string_view text_;
  char separator_ = '.';
  double value_ = 0;
  bool converted_ = false;
};

// One pass's inputs.
struct MemoryPassArgs {
  IntegerArg race;           // $r
  IntegerArg previous_race;  // $R
  // $h, converted; read only when the pass settles ($r is not "1"). A
  // caller that has the text converts it with StrToFloat and ResultCodeOf.
  RaceResult result;
  char separator = '.';  // the user's decimal separator
};

// The values of the run record that a pass computes, as the pass's own
// record holds them at its end.
struct MemoryPassRecord {
  double PayoutExact = 0;
  int32_t Payout = 0;
  int32_t OddsPos = 0;
  double NextOdds = 0, MinOddValue = 0, RawStake = 0;
  int32_t NextStake = 0;
};

// What one pass did.
struct MemoryPassOutcome {
  bool active = true;       // false: the group is switched off, nothing happened
  bool settled = false;     // the previous stake was settled
  Settled settlement;       // its judgement and day end
  bool staked = false;      // odds were offered and a stake was booked
  bool committed = false;   // the commit's save was made (the balance lowered)
};

// Runs one pass on stored, the group's ledger as the settings file holds it,
// with work as the pass's own copy of it (the ledger a pass loads): work
// takes stored's value of every key a save writes, the rules change work, and
// each save writes its keys from work into stored. No rule writes any other
// member, so a caller that keeps work from pass to pass (copied from stored
// once, and changed by nothing else) need not copy the rest every time.
// record starts at zero, as a pass's run record does.
// min_odd: the group's MinOdd, as a DecimalArg. odds_at(int64_t position)
// returns a std::pair<std::string_view, DecimalArg>: the odds text at that
// position and its value. Raises every refusal of the pass at the step where
// the pass raises it; what a save wrote before stays in stored.
template <class OddsAt, class Sink>
MemoryPassOutcome RunMemoryPass(TGroupLedger& stored, TGroupLedger& work,
                                const MemoryPassArgs& args, const DecimalArg& min_odd,
                                OddsAt&& odds_at, MemoryPassRecord& record, Sink& sink) {
  record = MemoryPassRecord{};
  MemoryPassOutcome outcome;
  if (stored.Active == texts::kFalse) {
    outcome.active = false;
    return outcome;
  }
  CopySavedKeys(work, stored);
  TGroupLedger& ledger = work;

  if (!args.race.IsText("1")) {
    outcome.settled = true;
    outcome.settlement =
        SettleResult(ledger, args.result, args.previous_race, args.separator,
                     PayoutValues{record.PayoutExact, record.Payout}, sink);
    if (outcome.settlement.day_end) {
      ApplyDayEndSave(stored, ledger, outcome.settlement.day_end_kind);
      return outcome;
    }
  }

  const TBetTypeInfo* bet_type = FindBetType(ledger.Type);
  if (bet_type == nullptr) throw ERefused(Format(texts::kNotABetType, ledger.Type));
  record.OddsPos = CheckedInt32(OddsPosition(ledger.Popularity, *bet_type));
  sink.Text(Field::Edit_Type, std::string_view(bet_type->Name).substr(0, 6));

  const auto [odds_text, odds] = odds_at(int64_t{record.OddsPos});
  if (odds_text == "0.0") {
    BookNoOdds(ledger, odds_text, args.race, sink);
  } else {
    const double odds_value = odds.Value();
    record.NextOdds = odds_value;
    BookStake(ledger, odds_value, min_odd.Value(), odds_text, args.race,
              StakeValues{record.NextOdds, record.MinOddValue, record.RawStake, record.NextStake},
              sink);
    outcome.staked = true;
  }

  if (!CommitsStake(args.previous_race)) return outcome;
  DeductStake(ledger, record.NextStake);
  ApplyCommitSave(stored, ledger);
  outcome.committed = true;
  return outcome;
}

// The same on a copy of stored made for this pass alone.
template <class OddsAt, class Sink>
MemoryPassOutcome RunMemoryPass(TGroupLedger& stored, const MemoryPassArgs& args,
                                const DecimalArg& min_odd, OddsAt&& odds_at,
                                MemoryPassRecord& record, Sink& sink) {
  TGroupLedger work = stored;
  return RunMemoryPass(stored, work, args, min_odd, std::forward<OddsAt>(odds_at), record, sink);
}

}  // namespace korvu
