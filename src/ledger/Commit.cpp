#include "ledger/Commit.h"

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "ledger/SettingsBatches.h"
#include "ledger/Settlement.h"
#include "output/VoteInstruction.h"

namespace korvu {
void CommitStake(TRunState& run, Env& env) {
  // At the day's closing race the settlement saved the ledger itself.
  if (StrToInt(run.Arg_RR) >= kClosingRace) return;
  // A record whose start-up computation failed holds a partial stake; its
  // balance would disagree with Total and Bet.
  if (run.StartupFailed) throw ERefused(std::string(texts::kStartupFailed));

  if (!run.BalanceDeducted) {
    run.Ledger.PN = CheckedInt32(int64_t{run.Ledger.PN} - run.NextStake);
    run.BalanceDeducted = true;
  }
  SaveCommit(run, env);
  WriteVoteInstruction(run, env);
}

}  // namespace korvu
