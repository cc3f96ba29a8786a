#include "ledger/Commit.h"

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "ledger/SettingsBatches.h"
#include "ledger/MoneyRules.h"
#include "output/VoteInstruction.h"

namespace korvu {
void CommitStake(TRunState& run, Env& env) {
  if (!CommitsStake(IntegerArg(run.Arg_RR))) return;
  // A record whose start-up computation failed holds a partial stake; its
  // balance would disagree with Total and Bet.
  if (run.StartupFailed) throw ERefused(std::string(texts::kStartupFailed));

  if (!run.BalanceDeducted) {
    DeductStake(run.Ledger, run.NextStake);
    run.BalanceDeducted = true;
  }
  SaveCommit(run, env);
  WriteVoteInstruction(run, env);
}

}  // namespace korvu
