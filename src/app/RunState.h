// The run record: the one state of a pass.
//
// One TRunState exists per process. It holds the arguments, the group's
// ledger as loaded and as changed, the options, every derived value and the
// run mode. Every stage reads and writes it; nothing else carries state from
// one step to the next. At creation every text is empty and every number 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvu {

// One group's section of the settings file in memory, members named and
// ordered like their keys.
struct TGroupLedger {
  std::string Active;
  std::string Type;
  int32_t Popularity = 0;
  int32_t Bb = 0;
  int32_t R = 0;
  int32_t Step = 0;
  int32_t Total = 0;
  int32_t Bet = 0;
  std::string Odd;
  int32_t Plus = 0;
  int32_t Skip = 0;
  std::string MinOdd;
  int32_t Maxstep = 0;
  int32_t PN = 0;

  bool operator==(const TGroupLedger&) const = default;
};

// The command line as positions: position 0 is the executable's full path,
// positions 1 to Count() the arguments in order.
class TCommandLine {
 public:
  TCommandLine() = default;
  TCommandLine(std::string executable, std::vector<std::string> arguments)
      : executable_(std::move(executable)), arguments_(std::move(arguments)) {}

  // Number of arguments after the program name.
  int64_t Count() const { return static_cast<int64_t>(arguments_.size()); }
  // The text at a position: the executable's path at 0, empty text for a
  // position before 0 or past the last argument.
  const std::string& At(int64_t position) const {
    static const std::string kEmpty;
    if (position == 0) return executable_;
    if (position < 0 || position > Count()) return kEmpty;
    return arguments_[static_cast<std::size_t>(position - 1)];
  }

 private:
  std::string executable_;
  std::vector<std::string> arguments_;
};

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

  // Settlement of the previous stake.
  std::string ResultCode;
  double PayoutExact = 0;
  int32_t Payout = 0;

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
