/*
 * Turns the result text into a number and a code, lets SettleResult change the run's ledger, and
 * saves the day end when that settlement says it is due.
 */
#include "ledger/Settlement.h"

#include "base/Convert.h"
#include "base/DisplayFields.h"
#include "base/Env.h"
#include "base/RunState.h"
#include "ledger/MoneyRules.h"
#include "ledger/Booking.h"

namespace korvu {

bool SettlePrevious(TRunState& run, DisplayFields& fields, Env& env, PassLedger& book) {
  const char separator = env.DecimalSeparator();
  run.ResultCode = run.Arg_h;
  const RaceResult result{StrToFloat(run.ResultCode, separator), ResultCodeOf(run.ResultCode),
                          run.Arg_h};

  FieldSink sink{fields};
  // Taken before settling, because a refund or skip sets Bet to 0: a stake of 300 would otherwise
  // be recorded as 0 given back.
  const int32_t stake = run.Ledger.Bet;
  const Settled settled = SettleResult(run.Ledger, result, IntegerArg(run.Arg_RR), separator,
                                       PayoutValues{run.PayoutExact, run.Payout}, sink);
  run.Settled = std::string(money_detail::WordOf(settled.shown));
  if (settled.shown == Judgement::kRefund || settled.shown == Judgement::kSkip) {
    run.GivenBack = stake;
  }
  if (settled.day_end) {
    book.SaveDayEnd(run, settled.day_end_kind);
    return false;
  }
  return true;
}

}  // namespace korvu
