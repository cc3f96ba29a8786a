// The commit: balance, ledger batch, then the instruction file.
#pragma once

namespace korvu {

class Env;
struct TRunState;

// Commits the stake unless $R is 12 or more: lowers PN by NextStake once per
// run, writes the commit batch, then the vote instruction file. Raises the
// failure that stopped it; what was written before stays written.
void CommitStake(TRunState& run, Env& env);

}  // namespace korvu
