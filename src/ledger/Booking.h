// PassLedger: a pass's work on the settings file, one booking per race.
//
// Every write of a pass (the day-end save, the commit) is a booking: made
// under the settings file's lock (LockedSettings), on the file as it stands,
// with a row in the journal (Journal.h) appended in the same step. What a
// booking promises:
//   - One at a time. In automatic mode the lock is taken before the read
//     and held through the settlement, the stake and the commit, so a second
//     pass of the group, or a save of the settings program, comes before or
//     after the whole pass. In confirm mode the lock is let go while the
//     window waits; the commit takes it anew and books only when the group's
//     section (its fourteen ledger keys and LastPass) and VontaroRead still
//     read as they did at start-up; otherwise it is refused, with what
//     changed, and nothing is written.
//   - Once. The group's LastPass key holds the journal row and the identity
//     (arguments 1 to 32) of the pass that booked last, written in the same
//     replacement as the ledger. A pass with that identity again books
//     nothing and writes nothing but its journal row (重複), and ends with
//     status 0. A pass that failed booked nothing, so its retry books.
//   - All or nothing with the instruction file. The commit writes the
//     instruction file under its temporary name first; then the journal
//     row; then it replaces the settings file; then it renames the
//     instruction file into place. When the instruction file cannot be
//     prepared, nothing is booked; when it cannot be renamed, the settings
//     file is put back byte for byte and the journal says so (取消). Only a
//     process killed between the two renames leaves a booking without an
//     instruction file; the next step finds its temporary file, removes it
//     and records that in the journal (未投票).
// Before its own row, every step looks at the journal's last row: a booking
// whose LastPass the settings file does not hold never reached the file (the
// program that wrote it was killed) and is marked void (未完).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledger/IniDocument.h"
#include "ledger/Journal.h"
#include "ledger/MoneyRules.h"

namespace korvu {

class Env;
class LockedSettings;
class TCommandLine;
struct TRunState;

// The key of a group's section that names the pass that booked last.
inline constexpr std::string_view kLastPassKey = "LastPass";

// The identity of a pass: a digest of its arguments 1 to 32, each with its
// length, as sixteen hexadecimal digits.
std::string PassIdentityOf(const TCommandLine& command_line);

// Looks at the journal's last batch before a step appends its own rows: a
// batch that never reached the settings file (document) gets a void row for
// every group it wrote; a commit's instruction file left under its temporary
// name is removed, with a row that says so when the commit was booked.
// program names the writer of those rows.
void RecoverJournal(Env& env, Journal& journal, const IniDocument& document,
                    const std::string& program);

// The journal of one write step: opened on the settings file as the lock
// found it, its last batch looked at (RecoverJournal), then the step's rows.
class BookingJournal {
 public:
  // Raises EIniFileException when the journal cannot be read or cut.
  BookingJournal(Env& env, const LockedSettings& settings, std::string program);

  // The settings file as the lock found it.
  const IniDocument& Document() const { return document_; }

  // The number the next row gets.
  uint64_t NextNumber() const { return journal_.NextNumber(); }

  // Appends rows in one write; returns the first one's number. Raises
  // EIniFileException.
  uint64_t Append(std::vector<JournalRow> rows);
  // The same, after a failure: a journal that cannot take the rows leaves
  // its last booking to be found void by the next step.
  void AppendQuietly(std::vector<JournalRow> rows);
  // A row of kind with note for each group (empty: the options), the
  // group's keys as the settings file holds them now; quietly.
  void NoteQuietly(const std::vector<std::string>& groups, JournalKind kind,
                   const std::string& note);

 private:
  Env& env_;
  const LockedSettings& settings_;
  std::string program_;
  const IniDocument& document_;
  Journal journal_;
};

class PassLedger {
 public:
  explicit PassLedger(Env& env);
  ~PassLedger();
  PassLedger(const PassLedger&) = delete;
  PassLedger& operator=(const PassLedger&) = delete;

  // Start-up: takes the lock on the settings file at run.SettingsPath and
  // reads the group's ledger and the options into run (LoadRun). The lock is
  // held until Release(). Raises ERefused when another program keeps the
  // lock too long or the file has a byte-order mark, EIniFileException when
  // the file cannot be read.
  void Load(TRunState& run);
  // Lets go of the lock; the commit then checks the group's section.
  void Release();

  // Whether run is the group's last booked pass again.
  bool IsRepeat(const TRunState& run) const;
  // The repeat's journal row; nothing is booked. Returns the notice that
  // the pass gives on standard error.
  std::string RecordRepeat(TRunState& run);

  // The day-end save: after a hit Total, Step (as 0) and PN; after a result
  // code Total, Bet and PN; and LastPass. Raises EIniFileException; then
  // nothing is written.
  void SaveDayEnd(TRunState& run, DayEndKind kind);
  // The commit: R, Step, Total, Bet, Odd, PN and LastPass with the
  // instruction file, all or nothing (see above). Raises the failure that
  // stopped it; nothing of it is written then.
  void Commit(TRunState& run);

 private:
  // The settings file under the lock for one booking, checked against what
  // Load read when the lock was let go in between. Writes the refusal's
  // journal row and raises ERefused when the section changed.
  std::unique_ptr<LockedSettings> Lock(TRunState& run);

  Env& env_;
  std::unique_ptr<LockedSettings> held_;
  // What Load read of the group's section and the options, to compare with.
  std::vector<std::pair<std::string, std::optional<std::string>>> read_;
};

}  // namespace korvu
