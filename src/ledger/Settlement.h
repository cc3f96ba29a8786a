// Settlement of the previous stake from the result text $h.
#pragma once

#include "ledger/MoneyRules.h"

namespace korvu {

class DisplayFields;
class Env;
class PassLedger;
struct TRunState;

// Books the previous stake's result (SettleResult of MoneyRules.h on $h and
// $R) and, at the closing race, makes the day-end save through book. Returns
// false exactly when it made the day-end save (the pass ends there), true
// otherwise.
bool SettlePrevious(TRunState& run, DisplayFields& fields, Env& env, PassLedger& book);

}  // namespace korvu
