/*
 * Settles the previous stake in memory through the money rules and, at the closing race, saves the
 * ledger at once and returns false.
 */
#include "ledger/Settlement.h"

#include "base/Convert.h"
#include "base/DisplayFields.h"
#include "base/Env.h"
#include "base/RunState.h"
#include "ledger/MoneyRules.h"
#include "ledger/SettingsBatches.h"

namespace korvu {

bool SettlePrevious(TRunState& run, DisplayFields& fields, Env& env) {
  const char separator = env.DecimalSeparator();
  // Recorded before the conversion, so a text that StrToFloat rejects is still kept.
  run.ResultCode = run.Arg_h;
  const RaceResult result{StrToFloat(run.ResultCode, separator), ResultCodeOf(run.ResultCode),
                          run.Arg_h};

  FieldSink sink{fields};
  const Settled settled = SettleResult(run.Ledger, result, IntegerArg(run.Arg_RR), separator,
                                       PayoutValues{run.PayoutExact, run.Payout}, sink);
  if (settled.day_end) {
    SaveDayEnd(run, env, settled.day_end_kind);
    return false;
  }
  return true;
}

}  // namespace korvu
