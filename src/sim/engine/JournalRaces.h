// korvu's journal (ledger/Journal.h) read as a race file: the races that one
// group really booked.
//
// A file is a journal when its first line (after a UTF-8 byte-order mark)
// is the journal's header row; journals put one after the other (a rotated
// journal and the new one) read as one, their later header lines skipped.
// Only the rows of one group count: the group asked for (--group, matched
// as korvu matches section names, without regard to ASCII case), or, when
// none is asked for, the only group that booked in the journal; with several
// and none asked for the journal is refused, the groups listed.
//
// A race is a booking row (記帳): its odds are the odds text the stake was
// computed at (オッズ, "0.0" when none was offered). Its result is the $h of
// the group's next row that settles it: the next booking or day-end save
// (日締め) of the group. Rows that booked nothing are skipped: a repeat
// (重複), a refusal (拒否), a rolled-back (取消) or void (未完) row, and the
// booking or day-end save such a row takes back (取消 follows the group's
// booking it takes back; 未完 names the row's number in its note). A
// booking whose instruction file was never placed (未投票) stays: korvu's
// ledger booked it. A race that nothing settled is left out and counted:
// the group's last booking (its result has not come yet), and a booking
// followed by a race 1 ($r 1, which settles nothing) or by the group's
// removal.
//
// Days: a day ends at a day-end save; a booking of a race 1, or on another
// date than the booking before it (the date part of 日時), starts a new
// one; a day of more than 12 races goes on as another day after race 12. A
// day is labelled with its date ("2024-05-04", then "2024-05-04#2" for the
// next day on that date).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/engine/RaceCsv.h"

namespace korvu::sim {

// The journal's columns that a race comes from (1-based, for messages).
inline constexpr int kJournalResultColumn = 8;  // $h
inline constexpr int kJournalOddsColumn = 9;    // オッズ

// Whether a file's bytes are a korvu journal: its first line, after a UTF-8
// byte-order mark, is the journal's header row.
bool IsJournal(std::string_view bytes);
// Whether they are one in Shift-JIS, as a spreadsheet saves a CSV file
// again (its numbers rewritten too: "0.0" as "0"); korvu-sim refuses it.
bool IsShiftJisJournal(std::string_view bytes);

// The races of one group of a journal, and what was skipped.
struct JournalRaces {
  std::string Group;  // Shift-JIS, as the group's first booking names it
  // Races in order, HasDay set; a race's Line is its booking row's line.
  RaceTable Table;
  // A race's booking line -> the line of the row whose $h is its result.
  std::map<int, int> ResultLines;
  int64_t Days = 0;
  // How the days began after the first: at a day-end save, a race 1, a
  // new date, or after race 12.
  int64_t DaysAfterDayEnd = 0, DaysAtRace1 = 0, DaysAtDate = 0, DaysAfter12 = 0;

  int64_t Rows = 0;  // the journal's rows
  // Rows of the group that booked nothing.
  int64_t Repeats = 0, Refusals = 0, RolledBack = 0, Voids = 0;
  int64_t TakenBack = 0;  // bookings and day-end saves a 取消 or 未完 row took back
  // Rows of the group that hold no race.
  int64_t Carried = 0, SettingsSaves = 0, Removals = 0, Unplaced = 0;
  int64_t LoneDayEnds = 0;  // day-end saves with no booked race to settle
  // Races left out without a result.
  int64_t Pending = 0;       // the group's last booking: its result has not come yet
  int64_t Unsettled = 0;     // settled by no pass: a race 1 came next, or the group was removed
  int64_t OtherRows = 0;     // rows of other groups, and saves of the options alone
  int64_t Unreadable = 0;    // lines that are no row of a journal
  bool CutLastLine = false;  // a last line without its line end (cut by a crash), left out
};

// The races of one group in a journal's bytes. group: the group asked for
// (Shift-JIS), or none. Odds and results are checked as a race file's are
// (lenient as there). Raises UsageError.
JournalRaces ParseJournalRaces(const std::string& path, std::string_view bytes,
                               const std::optional<std::string>& group, bool lenient);

// What korvu-sim says about them, in Japanese and English (UTF-8 lines).
std::vector<std::string> JournalNotes(const std::string& path, const JournalRaces& journal);

}  // namespace korvu::sim
