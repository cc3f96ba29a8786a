// The commit: balance, ledger batch, then the instruction file.
#pragma once

namespace korvu {

class PassLedger;
struct TRunState;

// Commits the stake unless $R is 12 or more: lowers PN by NextStake once per
// run, then books the commit batch with its vote instruction file through
// book, all or nothing. Raises the failure that stopped it; nothing is
// written then, and a commit started again books the same stake.
void CommitStake(TRunState& run, PassLedger& book);

}  // namespace korvu
