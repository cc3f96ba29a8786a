/*
 * Takes a command line through one pass over a group: the arguments fill the run record, the
 * group's ledger is loaded into it, and the settling, staking and committing steps then work in
 * turn on that same record. RunMode carries the decision between them, since a stake computed
 * under texts::kStop is left uncommitted here. The arguments are checked before the section name
 * is formed from $g. The ledger book is released on every way out from the load onward, by return
 * or by exception.
 */
#include "pass/Startup.h"

#include "base/CommandLine.h"
#include "base/Convert.h"
#include "base/DisplayFields.h"
#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/Path.h"
#include "base/RunState.h"
#include "base/Sjis.h"
#include "base/Texts.h"
#include "pass/Arguments.h"
#include "pass/ErrorBox.h"
#include "ledger/Booking.h"
#include "ledger/Commit.h"
#include "ledger/GroupName.h"
#include "ledger/NextStake.h"
#include "ledger/SettingsBatches.h"
#include "ledger/Settlement.h"

namespace korvu {
namespace {

// Arguments that would change a file name or a file's lines are refused
// before anything is read or written.
void CheckArguments(const TRunState& run) {
  const auto refuse = [](const std::string& argument) {
    throw ERefused(Format(texts::kForbiddenChars, argument));
  };
  // The first fault found throws, so one refusal names one argument even when several are bad.
  if (const GroupNameFault fault = GroupNameFaultOf(run.Arg_g); fault != GroupNameFault::kNone) {
    throw ERefused(Format(GroupNameMessage(fault), run.Arg_g));
  }
  if (!IsSafeLineText(run.Arg_j)) refuse(run.Arg_j);
  if (!IsSafeLineText(run.Arg_r)) refuse(run.Arg_r);
  if (!IsSafeLineText(run.Arg_T)) refuse(run.Arg_T);
}

// Runs before CheckArguments, so the display fields already hold the arguments when one of them is
// refused.
void CopyArguments(TRunState& run, DisplayFields& fields, const TCommandLine& command_line) {
  run.Arg_g = command_line.At(1);
  run.Arg_j = command_line.At(2);
  run.Arg_JJ = command_line.At(3);
  run.Arg_r = command_line.At(4);
  run.Arg_RR = command_line.At(5);
  run.Arg_T = command_line.At(6);
  run.Arg_h = command_line.At(7);
  fields.Set(Field::Edit_g, run.Arg_g);
  fields.Set(Field::Edit_j, run.Arg_j);
  fields.Set(Field::Edit_JJ, run.Arg_JJ);
  fields.Set(Field::Edit_r, run.Arg_r);
  fields.Set(Field::Edit_RR, run.Arg_RR);
  fields.Set(Field::Edit_T, run.Arg_T);
  fields.Set(Field::Edit_h, run.Arg_h);
}

void ShowLoadedValues(const TRunState& run, DisplayFields& fields) {
  const TGroupLedger& ledger = run.Ledger;
  fields.Set(Field::Edit_preBet, IntToStr(ledger.Bet));
  fields.Set(Field::Edit_preOdd, ledger.Odd);
  fields.Set(Field::Edit_Total1, IntToStr(ledger.Total));
  fields.Set(Field::Edit_Step, IntToStr(ledger.Step));
  fields.Set(Field::Edit_Popu, IntToStr(ledger.Popularity));
  fields.Set(Field::Edit_mOdd, ledger.MinOdd);
  fields.Set(Field::Edit_maxStep, IntToStr(ledger.Maxstep));
  fields.Set(Field::Edit_PN, IntToStr(ledger.PN));
}

}  // namespace

void RunStartup(TRunState& run, DisplayFields& fields, Env& env, PassLedger& book,
                const TCommandLine& command_line,
                const std::function<bool()>& window_available) {
  const std::string folder = FolderOf(command_line.At(0), env.PathDelimiters());

  // With no arguments the book is never touched: this branch returns before anything is loaded or
  // locked.
  if (command_line.Count() == 0) {
    run.SettingsProgramPath = folder + std::string(texts::kSettingsProgramName);
    env.StartProgram(run.SettingsProgramPath);
    run.RunMode = texts::kNonstop;
    return;
  }

  CopyArguments(run, fields, command_line);
  CheckArguments(run);

  run.SettingsPath = folder + std::string(texts::kSettingsFileName);
  run.SectionName = GroupSection(run.Arg_g);
  run.PassIdentity = PassIdentityOf(command_line);
  // The settings file stays locked from this read to the end of start-up:
  // in automatic mode the whole pass, the commit included, is one step.
  struct LetGo {
    PassLedger& book;
    // Declared before Load, so the release also happens when Load itself throws.
    ~LetGo() { book.Release(); }
  } let_go{book};
  book.Load(run);
  ShowLoadedValues(run, fields);

  // Only the exact text texts::kTrue selects confirm mode; every other value runs the pass
  // automatically.
  run.RunMode = run.OKStep == texts::kTrue ? texts::kStop : texts::kNonstop;
  // A group switched off ends here with its loaded values on display. The mode is reset because
  // OKStep may just have set it to confirm.
  if (run.Ledger.Active == texts::kFalse) {
    run.RunMode = texts::kNonstop;
    return;
  }
  if (run.RunMode == texts::kStop && !window_available()) {
    // No window can confirm the pass: nothing is settled or written.
    run.RunMode = texts::kNonstop;
    throw ERefused(std::string(texts::kNoWindow));
  }

  // Must come before the settlement, or a pass run again would settle the same previous stake
  // twice.
  if (book.IsRepeat(run)) {
    // The calling program ran the group's last booked pass again.
    run.RunMode = texts::kNonstop;
    const std::string notice = book.RecordRepeat(run);
    env.ShowNotice(ProgramTitle(command_line.At(0), env.PathDelimiters()), notice);
    return;
  }

  // Race "1" skips the settlement altogether. For other races a false result ends start-up with no
  // new stake computed.
  if (run.Arg_r != "1" && !SettlePrevious(run, fields, env, book)) return;
  ComputeNextStake(run, fields, command_line, env.DecimalSeparator());
  // In confirm mode the function returns with the stake computed but not committed, and let_go
  // still releases the book.
  if (run.RunMode == texts::kNonstop) CommitStake(run, book);
}

}  // namespace korvu
