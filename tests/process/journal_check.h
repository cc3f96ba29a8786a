// What the stress and crash tests expect of the journal beside a settings
// file: its rows as one line of text each (the time left out, every cell in
// UTF-8), so that a whole expected journal compares in one go and a
// difference reads plainly; the rows a step is expected to append; and the
// replay of every group's keys from the rows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "base/SjisUtf8.h"
#include "base/Texts.h"
#include "e2e_support.h"
#include "ledger/Booking.h"
#include "ledger/Journal.h"
#include "ledger_model.h"

namespace korvu::e2e {

// The journal beside the settings file bin/KorvuG.ini.
inline fs::path JournalPath(const fs::path& bin) { return bin / "KorvuG-journal.csv"; }

// The journal as a test reads it: its bytes and its whole rows.
struct JournalFile {
  std::string bytes;
  std::vector<JournalRow> rows;

  // Whether the last line has no line end (an append cut by a kill).
  bool Cut() const { return !bytes.empty() && bytes.back() != '\n'; }
  // The bytes up to the end of the last whole line.
  std::string WholeLines() const { return bytes.substr(0, bytes.rfind('\n') + 1); }
  // The number the next row gets.
  uint64_t NextNumber() const { return rows.empty() ? 1 : rows.back().Number + 1; }
};

inline JournalFile ReadJournal(const fs::path& bin) {
  JournalFile journal;
  journal.bytes = ReadBytes(JournalPath(bin)).value_or("");
  journal.rows = ParseJournal(journal.bytes);
  return journal;
}

// What is wrong with the journal's form ("" when nothing): it starts with the
// byte-order mark and the header, every line ends in CR LF and is a row, and
// the rows are numbered 1, 2, 3 and on.
inline std::string JournalFormFault(const JournalFile& journal) {
  if (journal.bytes.empty()) return "";
  const std::string head = "\xEF\xBB\xBF" + SjisToUtf8(texts::kJournalHeader) + "\r\n";
  if (journal.bytes.compare(0, head.size(), head) != 0) return "journal without its header";
  if (journal.Cut()) return "journal's last line without its line end";
  std::size_t lines = 0, crlf = 0;
  for (std::size_t i = 0; i < journal.bytes.size(); ++i) {
    if (journal.bytes[i] != '\n') continue;
    ++lines;
    if (i > 0 && journal.bytes[i - 1] == '\r') ++crlf;
  }
  if (crlf != lines) return "journal line without CR LF";
  if (journal.rows.size() + 1 != lines) return "journal line that is no row";
  for (std::size_t i = 0; i < journal.rows.size(); ++i) {
    if (journal.rows[i].Number != i + 1) {
      return "journal row " + std::to_string(i + 1) + " numbered " +
             std::to_string(journal.rows[i].Number);
    }
  }
  return "";
}

// A group's keys as a journal row and the settings file hold them ("" for a
// key the section does not have).
struct GroupKeys {
  std::string R, Step, Total, Bet, Odd, PN, LastPass;
  bool operator==(const GroupKeys&) const = default;
};

inline GroupKeys KeysOf(const LedgerModel& l, const std::string& last_pass) {
  return {std::to_string(l.R),   std::to_string(l.Step), std::to_string(l.Total),
          std::to_string(l.Bet), l.Odd,                  std::to_string(l.PN),
          last_pass};
}

inline GroupKeys KeysOf(const JournalRow& row) {
  return {row.R, row.Step, row.Total, row.Bet, row.Odd, row.PN, row.LastPass};
}

inline std::string KeysText(const GroupKeys& k) {
  return "R=" + k.R + " Step=" + k.Step + " Total=" + k.Total + " Bet=" + k.Bet + " Odd=" + k.Odd +
         " PN=" + k.PN + " LastPass=" + k.LastPass;
}

// Every group's keys from the rows, the first to the last: each row holds
// its group's keys as the settings file held them after the row's step.
inline std::map<std::string, GroupKeys> Replay(const std::vector<JournalRow>& rows) {
  std::map<std::string, GroupKeys> keys;
  for (const JournalRow& row : rows) {
    if (!row.Group.empty()) keys[row.Group] = KeysOf(row);
  }
  return keys;
}

// The LastPass value of a booking in journal row number by the pass with
// these arguments (1 to 32).
inline std::string LastPassFor(uint64_t number, const std::vector<std::string>& arguments) {
  return LastPassValue(number, PassIdentityOf(TCommandLine("korvu", arguments)));
}

inline std::string KindName(JournalKind kind) {
  switch (kind) {
    case JournalKind::kCarried: return "carried";
    case JournalKind::kCommit: return "commit";
    case JournalKind::kDayEnd: return "day-end";
    case JournalKind::kRepeat: return "repeat";
    case JournalKind::kRefused: return "refused";
    case JournalKind::kRolledBack: return "rolled-back";
    case JournalKind::kVoid: return "void";
    case JournalKind::kUnplaced: return "unplaced";
    case JournalKind::kSettings: return "settings";
    case JournalKind::kRemoved: return "removed";
  }
  return "?";
}

// One row as the tests compare it: every column but the time, the arguments
// $R and $h and the odds text.
inline std::string RowText(const JournalRow& row) {
  std::string text = std::to_string(row.Number);
  for (const std::string* cell :
       {&row.Program, &row.Group, &row.Race, &row.Settled, &row.Payout, &row.Stake, &row.R, &row.Step,
        &row.Total, &row.Bet, &row.Odd, &row.PN, &row.Instruction, &row.LastPass, &row.Note}) {
    text += (cell == &row.Race ? "|" + KindName(row.Kind) + "|" : "|") + SjisToUtf8(*cell);
  }
  return text;
}

inline std::vector<std::string> RowTexts(const std::vector<JournalRow>& rows, std::size_t from = 0) {
  std::vector<std::string> texts;
  for (std::size_t i = from; i < rows.size(); ++i) texts.push_back(RowText(rows[i]));
  return texts;
}

inline std::string Lines(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& t : texts) all += "  " + t + "\n";
  return all.empty() ? "  (none)\n" : all;
}

// A row of korvu's for group with its keys; the caller fills in the rest.
inline JournalRow KorvuRow(JournalKind kind, const std::string& group, const GroupKeys& keys) {
  JournalRow row;
  row.Program = "korvu";
  row.Group = group;
  row.Kind = kind;
  row.R = keys.R;
  row.Step = keys.Step;
  row.Total = keys.Total;
  row.Bet = keys.Bet;
  row.Odd = keys.Odd;
  row.PN = keys.PN;
  row.LastPass = keys.LastPass;
  return row;
}

// The commit's row: the race, the settlement's word and what it paid or gave
// back ("" for nothing), the stake, the keys after it and the instruction
// file's path.
inline JournalRow CommitRow(const std::string& group, int race, std::string_view settled,
                            const std::string& paid, int64_t stake, const GroupKeys& after,
                            const fs::path& instruction) {
  JournalRow row = KorvuRow(JournalKind::kCommit, group, after);
  row.Race = std::to_string(race);
  row.Settled = std::string(settled);
  row.Payout = paid;
  row.Stake = std::to_string(stake);
  row.Instruction = instruction.string();
  return row;
}

// The row of a repeat of the group's last booked pass: nothing settled or
// booked, the keys as they stand.
inline JournalRow RepeatRow(const std::string& group, int race, const GroupKeys& keys) {
  JournalRow row = KorvuRow(JournalKind::kRepeat, group, keys);
  row.Race = std::to_string(race);
  row.Note = Format(texts::kRepeatPass, std::string(texts::kGroupPrefix) + group);
  return row;
}

// The next step's row about the booking in row number: void (it never
// reached the settings file) or unplaced (its instruction file never took
// its name), with the keys as the settings file holds them.
inline JournalRow RecoveryRow(JournalKind kind, const std::string& group, uint64_t number,
                              const GroupKeys& keys, const fs::path& instruction) {
  JournalRow row = KorvuRow(kind, group, keys);
  row.Instruction = instruction.string();
  row.Note = Format(kind == JournalKind::kVoid ? texts::kVoidNote : texts::kUnplacedNote,
                    std::to_string(number));
  return row;
}

// The line a repeat writes on standard error.
inline std::string RepeatNotice(const std::string& group) {
  return "korvu: " +
         SjisToUtf8(Format(texts::kRepeatPass, std::string(texts::kGroupPrefix) + group)) + "\n";
}

// Numbers rows on from first.
inline std::vector<JournalRow> Numbered(std::vector<JournalRow> rows, uint64_t first) {
  for (JournalRow& row : rows) row.Number = first++;
  return rows;
}

}  // namespace korvu::e2e
