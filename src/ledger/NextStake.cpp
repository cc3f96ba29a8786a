#include "ledger/NextStake.h"

#include <cmath>
#include <cstdio>

#include "base/CommandLine.h"
#include "base/Convert.h"
#include "base/DisplayFields.h"
#include "base/Exceptions.h"
#include "base/RunState.h"
#include "base/Texts.h"

namespace korvu {
namespace {

constexpr std::string_view kNoOddsText = "0.0";
constexpr Extended kStakeUnit = 100.0L;

// The text of an out-of-range stake for the range error.
std::string StakeText(Extended stake) {
  if (std::fabs(stake) < 9.0e18L) return IntToStr(static_cast<int64_t>(stake));
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", static_cast<double>(stake));
  return buffer;
}

}  // namespace

const std::array<TBetTypeInfo, 5>& BetTypeTable() {
  static const std::array<TBetTypeInfo, 5> kTable = {{
      {"T", 7, texts::kNameT},
      {"F", 12, texts::kNameF},
      {"W", 17, texts::kNameW},
      {"U", 22, texts::kNameU},
      {"K", 27, texts::kNameK},
  }};
  return kTable;
}

const TBetTypeInfo* FindBetType(std::string_view type) {
  for (const TBetTypeInfo& row : BetTypeTable()) {
    if (type == row.Code) return &row;
  }
  return nullptr;
}

int64_t OddsPosition(int32_t popularity, const TBetTypeInfo& bet_type) {
  return int64_t{popularity} + bet_type.OddsBase;
}

void ComputeNextStake(TRunState& run, DisplayFields& fields, const TCommandLine& command_line,
                      char decimal_separator) {
  TGroupLedger& ledger = run.Ledger;

  if (const TBetTypeInfo* row = FindBetType(ledger.Type)) {
    run.OddsPos = CheckedInt32(OddsPosition(ledger.Popularity, *row));
    run.TypeName = std::string(row->Name);
  }
  // Without a bet type there is no odds position and no name for the
  // instruction line: nothing may be staked.
  if (run.TypeName.empty()) throw ERefused(Format(texts::kNotABetType, ledger.Type));
  fields.Set(Field::Edit_Type, FirstBytes(run.TypeName, 6));

  const std::string& odds_text = command_line.At(run.OddsPos);
  if (odds_text == kNoOddsText) {
    fields.Set(Field::Edit_nextBet, std::string(texts::kNoOdds));
    ledger.Bet = 0;
    ledger.Odd = odds_text;
    ledger.R = StrToInt(run.Arg_r);
    return;
  }

  run.NextOdds = ToDouble(StrToFloat(odds_text, decimal_separator));
  run.MinOddValue = ToDouble(StrToFloat(ledger.MinOdd, decimal_separator));
  if (run.MinOddValue > run.NextOdds) run.NextOdds = run.MinOddValue;

  const int32_t to_win = CheckedInt32(int64_t{ledger.Total} + ledger.Plus);
  const Extended margin = static_cast<Extended>(run.NextOdds) - 1.0L;
  if (margin == 0.0L) {
    if (to_win != 0) throw EZeroDivide(std::string(texts::kZeroDivide));
    throw EInvalidOp(std::string(texts::kInvalidOp));
  }
  run.RawStake = ToDouble(static_cast<Extended>(to_win) / margin);

  // The least multiple of 100 not below the raw stake: Q is kept in extended
  // precision, and its ceiling goes toward zero for negative values.
  const Extended units = static_cast<Extended>(run.RawStake) / kStakeUnit;
  const Extended truncated = std::trunc(units);
  const Extended ceiling = truncated + ((units - truncated) > 0.0L ? 1.0L : 0.0L);
  const Extended stake = ceiling * kStakeUnit;
  if (stake < INT32_MIN || stake > INT32_MAX) {
    throw ERangeError(Format(texts::kOutOfRange, StakeText(stake)));
  }
  run.NextStake = static_cast<int32_t>(stake);

  // Every value is checked before the first member changes: a refused stake
  // leaves the ledger as the settlement left it.
  const int32_t race = StrToInt(run.Arg_r);
  const int32_t step = CheckedInt32(int64_t{ledger.Step} + 1);
  const int32_t total = CheckedInt32(int64_t{ledger.Total} + run.NextStake);
  ledger.R = race;
  ledger.Step = step;
  ledger.Total = total;
  ledger.Bet = run.NextStake;
  ledger.Odd = odds_text;  // as given: a floor does not show here

  fields.Set(Field::Edit_nextBet, IntToStr(ledger.Bet));
  fields.Set(Field::Edit_Total3, IntToStr(ledger.Total));
  fields.Set(Field::Edit_nextOdd, odds_text);
  fields.Set(Field::Edit_Plus, IntToStr(ledger.Plus));
  fields.Set(Field::Edit_nStep, IntToStr(ledger.Step));
}

}  // namespace korvu
