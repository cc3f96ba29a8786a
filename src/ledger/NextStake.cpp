/*
 * Finds the odds for the group's bet among the command-line arguments and hands them, with the
 * ledger, to the money rules, which book either a stake or a race without odds. Everything changes
 * in memory only.
 */
#include "ledger/NextStake.h"

#include "base/CommandLine.h"
#include "base/Convert.h"
#include "base/DisplayFields.h"
#include "base/Exceptions.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "ledger/MoneyRules.h"

namespace korvu {
namespace {

// Compared as text, so "0.00" goes on to the conversion instead.
constexpr std::string_view kNoOddsText = "0.0";

}  // namespace

void ComputeNextStake(TRunState& run, DisplayFields& fields, const TCommandLine& command_line,
                      char decimal_separator) {
  TGroupLedger& ledger = run.Ledger;

  if (const TBetTypeInfo* row = FindBetType(ledger.Type)) {
    // Type "W" with Popularity 3 gives position 17 + 3 = 20.
    run.OddsPos = CheckedInt32(OddsPosition(ledger.Popularity, *row));
    run.TypeName = std::string(row->Name);
  }
  // Without a bet type there is no odds position and no name for the
  // instruction line: nothing may be staked.
  if (run.TypeName.empty()) throw ERefused(Format(texts::kNotABetType, ledger.Type));
  fields.Set(Field::Edit_Type, FirstBytes(run.TypeName, 6));

  FieldSink sink{fields};
  const std::string& odds_text = command_line.At(run.OddsPos);
  if (odds_text == kNoOddsText) {
    BookNoOdds(ledger, odds_text, IntegerArg(run.Arg_r), sink);
    return;
  }
  const double odds = ToDouble(StrToFloat(odds_text, decimal_separator));
  // Set before MinOdd is converted, so the odds stay recorded if that conversion raises.
  run.NextOdds = odds;
  const double min_odd = ToDouble(StrToFloat(ledger.MinOdd, decimal_separator));
  BookStake(ledger, odds, min_odd, odds_text, IntegerArg(run.Arg_r),
            StakeValues{run.NextOdds, run.MinOddValue, run.RawStake, run.NextStake}, sink);
}

}  // namespace korvu
