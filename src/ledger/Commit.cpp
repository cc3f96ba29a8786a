#include "ledger/Commit.h"

#include "app/Convert.h"
#include "app/Exceptions.h"
#include "app/RunState.h"
#include "app/Texts.h"
#include "ledger/SettingsBatches.h"
#include "output/VoteInstruction.h"

namespace korvu {
namespace {

// At the day's closing race the settlement saves the ledger itself; from
// there on nothing is committed.
constexpr int32_t kClosingRace = 12;

}  // namespace

void CommitStake(TRunState& run, Env& env) {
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
