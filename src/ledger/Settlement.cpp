#include "ledger/Settlement.h"

#include "base/Convert.h"
#include "base/DisplayFields.h"
#include "base/Env.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "ledger/SettingsBatches.h"

namespace korvu {
namespace {

// The extended-precision number nearest to 0.9: the text 0.9 is not above it.
constexpr Extended kHitThreshold = 0.9L;
constexpr Extended kCodeLimit = 1.0L;

// Refund and skip give the stake back to the balance.
void GiveStakeBack(TGroupLedger& ledger) {
  const int32_t total = CheckedInt32(int64_t{ledger.Total} - ledger.Bet);
  const int32_t balance = CheckedInt32(int64_t{ledger.PN} + ledger.Bet);
  ledger.Total = total;
  ledger.PN = balance;
  ledger.Bet = 0;
}

}  // namespace

bool SettlePrevious(TRunState& run, DisplayFields& fields, Env& env) {
  const char separator = env.DecimalSeparator();
  TGroupLedger& ledger = run.Ledger;

  run.ResultCode = run.Arg_h;
  const Extended result = StrToFloat(run.ResultCode, separator);

  if (result > kHitThreshold) {
    run.PayoutExact = ToDouble(result * static_cast<Extended>(ledger.Bet));
    run.Payout = RoundThroughFixed8(run.PayoutExact, separator);
    const int32_t balance = CheckedInt32(int64_t{ledger.PN} + run.Payout);
    const int32_t total =
        run.Payout > ledger.Total ? 0 : CheckedInt32(int64_t{ledger.Total} - run.Payout);
    ledger.PN = balance;
    ledger.Total = total;
    ledger.Step = 0;
    fields.Set(Field::Edit_han, std::string(texts::kHit));
    fields.Set(Field::Edit_Total2, IntToStr(ledger.Total));
    fields.Set(Field::Edit_hai, IntToStr(run.Payout));
    fields.Set(Field::Edit_preOdd, run.Arg_h);
    fields.Set(Field::Edit_PN, IntToStr(ledger.PN));
    if (StrToInt(run.Arg_RR) == kClosingRace) {
      SaveDayEnd(run, env, DayEndKind::kAfterHit);
      return false;
    }
  }

  if (result < kCodeLimit) {
    // Four separate comparisons of whole texts: -1, -1.00 or 0 match none.
    if (run.ResultCode == "-1.0") {
      fields.Set(Field::Edit_han, std::string(texts::kRefund));
      GiveStakeBack(ledger);
    }
    if (run.ResultCode == "-10.0") {
      fields.Set(Field::Edit_han, std::string(texts::kSkip));
      GiveStakeBack(ledger);
    }
    if (run.ResultCode == "-5.0") fields.Set(Field::Edit_han, std::string(texts::kUnjudged));
    if (run.ResultCode == "0.0") fields.Set(Field::Edit_han, std::string(texts::kMiss));
    fields.Set(Field::Edit_Total2, IntToStr(ledger.Total));
    fields.Set(Field::Edit_PN, IntToStr(ledger.PN));
    if (StrToInt(run.Arg_RR) == kClosingRace) {
      SaveDayEnd(run, env, DayEndKind::kAfterResultCode);
      return false;
    }
    if (run.Arg_RR == "0") fields.Set(Field::Edit_han, std::string());
  }
  return true;
}

}  // namespace korvu
