#include "ledger/Commit.h"

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "ledger/Booking.h"
#include "ledger/MoneyRules.h"

namespace korvu {
void CommitStake(TRunState& run, PassLedger& book) {
  if (!CommitsStake(IntegerArg(run.Arg_RR))) return;
  // A record whose start-up computation failed holds a partial stake; its
  // balance would disagree with Total and Bet.
  if (run.StartupFailed) throw ERefused(std::string(texts::kStartupFailed));

  if (!run.BalanceDeducted) {
    DeductStake(run.Ledger, run.NextStake);
    run.BalanceDeducted = true;
  }
  book.Commit(run);
}

}  // namespace korvu
