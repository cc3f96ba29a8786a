// The journal: one line for every write batch on the settings file.
//
// Beside the settings file (the file its links lead to) lies one journal,
// "<name>-journal.csv" for "<name>.ini": UTF-8 with a byte-order mark, a
// header row, then one row per batch, CR LF after each, so that Japanese
// Excel opens it as it stands. Every row holds the group's six ledger keys
// (R, Step, Total, Bet, Odd, PN) and its LastPass key as the settings file
// holds them once the row's step is over, so the last row of a group gives
// its ledger. A new journal (the first ever, or after the old one was moved
// away or rotated) starts with a carried row (繰越) for every group of the
// settings file; rows are numbered on across files.
//
// A row is appended, and flushed, in the same locked step as the settings
// file's replacement and before it: a booking row whose batch never reached
// the settings file (the program was killed in between) is found by the next
// step, which compares the row's LastPass with the file's, and marks it
// void (未完) in a row of its own. A journal whose last line was cut by a
// crash is cut back to its last whole line. So, after any crash, replaying
// the rows from the first gives every group's ledger keys as the settings
// file holds them.
//
// A cell that a spreadsheet would take for a formula (it starts with "=",
// "+", "-", "@", a tab or a CR and is no number) is written with a "'" in
// front, as is one that starts with "'" itself; the reader takes one away.
//
// Every text here is Shift-JIS inside the program; the file holds UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvu {

class Env;
class FileLock;
class IniDocument;

// What a row records.
enum class JournalKind {
  kCarried,     // 繰越: the group's ledger as the file held it when the journal began
  kCommit,      // 記帳: a stake booked, its instruction file placed
  kDayEnd,      // 日締め: the day-end save
  kRepeat,      // 重複: the group's last booked pass again; nothing booked
  kRefused,     // 拒否: refused at the commit; nothing booked
  kRolledBack,  // 取消: booked, then taken back (the instruction file failed)
  kVoid,        // 未完: the booking of row Note never reached the settings file
  kUnplaced,    // 未投票: booked, but its instruction file was never placed
  kSettings,    // 設定: a save of the settings program
  kRemoved,     // 削除: the settings program removed the group; Note holds its
                //       section as it was (EscapedLines)
};

// The word the journal writes for the kind ("記帳"), Shift-JIS.
std::string_view JournalKindWord(JournalKind kind);

// Whether rows of this kind change the settings file (and so may have to be
// found void by the next step).
bool IsBookingKind(JournalKind kind);

struct JournalRow {
  uint64_t Number = 0;
  std::string Time;     // "YYYY-MM-DD HH:MM:SS", local
  std::string Program;  // "korvu", "KorvuEnvSet"
  std::string Group;    // $g; empty for a save of the options alone
  JournalKind Kind = JournalKind::kCommit;
  std::string Race, PreviousRace, Result;  // $r, $R, $h
  std::string Odds;                        // the odds text the stake was computed at
  std::string Settled;                     // the judgement word of the settlement
  std::string Payout;                      // a hit's payout, or the stake given back
  std::string Stake;                       // the stake booked
  // The group's keys after the row's step, as the file holds them; empty
  // when a key is missing.
  std::string R, Step, Total, Bet, Odd, PN;
  std::string Instruction;  // the instruction file's name as built
  std::string LastPass;
  std::string Note;
};

// The lines of a removed section as one cell of a row: every "\\" doubled,
// every CR written "\\r" and every LF "\\n", so that its line ends, of any
// kind, come back exactly.
std::string EscapedLines(std::string_view text);
// The lines as they were; a "\\" before any other byte stands for itself.
std::string UnescapedLines(std::string_view cell);

// The journal beside a settings file (after links).
std::string JournalPathFor(const std::string& settings_target);

// One row as the file holds it: UTF-8, CR LF at its end.
std::string FormatJournalRow(const JournalRow& row);
// One line of the file (UTF-8, without its line end); nullopt for the
// header, a blank line or a line that is no row.
std::optional<JournalRow> ParseJournalRow(std::string_view line);
// Every row of a whole journal file's bytes (the byte-order mark and the
// header skipped, a last line without its line end left out).
std::vector<JournalRow> ParseJournal(std::string_view bytes);

// The LastPass value a batch leaves in a group's section: the number of its
// journal row and the identity of the pass that booked last (empty for none).
std::string LastPassValue(uint64_t number, std::string_view identity);
// The identity part of a LastPass value ("" when there is none).
std::string_view IdentityOf(std::string_view last_pass);
// The number part of a LastPass value ("" when there is none).
std::string_view NumberOf(std::string_view last_pass);

// The keys of the group's section in document copied into row (empty when
// missing).
void TakeLedgerKeys(const IniDocument& document, std::string_view section, JournalRow* row);

// The journal of one settings file, used under the settings file's lock.
class Journal {
 public:
  // How many bytes a journal may grow to before the next step moves it
  // aside (to "<name>-journal-YYYYMMDD-HHMMSS.csv") and starts a new one.
  static constexpr uint64_t kRotateBytes = 32u << 20;

  // program names the writer in the rows it starts a new journal with; a
  // new journal file takes the permissions, owner and group of the file
  // permissions_from (the settings file), so that everyone who may write the
  // settings file may write its journal.
  Journal(Env& env, std::string path, std::string program, std::string permissions_from = "");

  // Reads the end of the journal: its last row and the next number. A last
  // line without its line end is cut away; a journal that grew past
  // kRotateBytes is moved aside. When there is no journal (or it was just
  // moved aside) the first append starts a new one with the header and a
  // carried row for every group of document. Raises EIniFileException
  // "<journal> に書き込めません" when the journal cannot be read or cut.
  void Open(const IniDocument& document);

  const std::string& Path() const { return path_; }
  // The last row of the journal before this step, if it has one.
  const std::optional<JournalRow>& Last() const { return last_; }
  // The rows of the last batch, in order: the last row and the booking rows
  // before it whose LastPass carries the same number (one batch stamps every
  // group it writes with the number of its last row). Empty when the last
  // row is no booking.
  const std::vector<JournalRow>& LastBatch() const { return last_batch_; }
  // The number the next appended row gets.
  uint64_t NextNumber() const { return next_; }

  // Appends rows (numbered from NextNumber() on, in order, whatever their
  // Number says) in one write, flushed. Raises EIniFileException
  // "<journal> に書き込めません"; then no row counts as written (a part that
  // reached the disk is cut away by the next Open).
  void Append(std::vector<JournalRow> rows);

 private:
  Env& env_;
  std::string path_;
  std::string program_;
  std::string permissions_from_;
  std::optional<JournalRow> last_;
  std::vector<JournalRow> last_batch_;
  uint64_t next_ = 1;
  std::string pending_start_;  // header and carried rows of a new journal
};

}  // namespace korvu
