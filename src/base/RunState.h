// The run record: the one state of a pass.
//
// One TRunState exists per process. It holds the arguments, the group's
// ledger as loaded and as changed, the options, every derived value and the
// run mode. Every stage reads and writes it; nothing else carries state from
// one step to the next. At creation every text is empty and every number 0.
#pragma once

#include <cstdint>
#include <string>

#include "base/GroupLedger.h"

namespace korvu {

struct TRunState {
  // Arguments, copied once from positions 1 to 7.
  std::string Arg_g, Arg_j, Arg_JJ, Arg_r, Arg_RR, Arg_T, Arg_h;

  // Settings.
  std::string SettingsPath;
  std::string SectionName;
  TGroupLedger Ledger;
  std::string OKStep;
  std::string PatData;
  std::string VontaroRead;

  // Run control.
  std::string RunMode;
  std::string SettingsProgramPath;

  // The identity of this pass (its arguments 1 to 32), which the group's
  // LastPass key keeps for the pass that booked last.
  std::string PassIdentity;

  // Settlement of the previous stake.
  std::string ResultCode;
  double PayoutExact = 0;
  int32_t Payout = 0;
  // The judgement word the settlement came to ("" when none), and the stake
  // a refund or a skip gave back: what the journal records of it.
  std::string Settled;
  int32_t GivenBack = 0;

  // Next stake.
  std::string TypeName;
  int32_t OddsPos = 0;
  double NextOdds = 0;
  double MinOddValue = 0;
  double RawStake = 0;
  int32_t NextStake = 0;

  // Vote instruction.
  std::string InstructionBase;
  std::string InstructionLine;

  // Set when the start-up computation ended with a failure: the record then
  // holds a partial computation that must never be committed.
  bool StartupFailed = false;
  // Set once the commit has taken NextStake off PN: a commit started again
  // after a later step failed keeps that balance instead of lowering it twice.
  bool BalanceDeducted = false;
};

}  // namespace korvu
