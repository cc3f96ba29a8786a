// A group's history from the journal: its rows alone (its name in any
// letter case), in the order written, the last refused and repeated passes
// marked, columns that line up, and a removed section given back line for
// line as the file held it.
#include "envset/History.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "env/test/MemEnv.h"
#include "ledger/Journal.h"

namespace korvu {
namespace {

constexpr const char* kIni = "/opt/korvu/KorvuG.ini";
constexpr const char* kJournal = "/opt/korvu/KorvuG-journal.csv";

JournalRow Row(uint64_t number, std::string group, JournalKind kind, std::string stake,
               std::string pn) {
  JournalRow row;
  row.Number = number;
  row.Time = "2027-01-02 10:15:0" + std::to_string(number % 10);
  row.Program = "korvu";
  row.Group = std::move(group);
  row.Kind = kind;
  row.Race = "5";
  row.PreviousRace = "4";
  row.Result = "0.0";
  row.Stake = std::move(stake);
  row.PN = std::move(pn);
  return row;
}

std::string Journal(const std::vector<JournalRow>& rows) {
  std::string bytes = "\xEF\xBB\xBFNo,header\r\n";
  for (const JournalRow& row : rows) bytes += FormatJournalRow(row);
  return bytes;
}

TEST(HistoryTest, TheGroupsRowsInOrderWithTheLastRefusalAndRepeatMarked) {
  // The removed section: a comment above its header, LF and lone CR lines,
  // a folder's backslashes, Shift-JIS (東京).
  const std::string section = "; \x93\x8C\x8B\x9E\r\n[Group3]\nMemo=C:\\Vote\\\rPN=9600\r\n";
  JournalRow removed = Row(7, "G", JournalKind::kRemoved, "", "");
  removed.Program = "KorvuEnvSet";
  removed.Note = EscapedLines(section);
  MemEnv env("/opt/korvu/KorvuEnvSet.exe");
  env.files[kIni] = "[Options]\r\n";
  env.files[kJournal] = Journal({
      Row(1, "G", JournalKind::kCarried, "", "10000"),
      Row(2, "\x93\x8C\x8B\x9E", JournalKind::kCommit, "200", "5000"),
      Row(3, "G", JournalKind::kCommit, "400", "9600"),
      Row(4, "G", JournalKind::kRefused, "", "9600"),
      Row(5, "g", JournalKind::kRepeat, "", "9600"),
      Row(6, "G", JournalKind::kRefused, "", "9600"),
      removed,
      Row(8, "G3", JournalKind::kCommit, "100", "1"),
  });

  const GroupHistory history = ReadGroupHistory(env, kIni, "G");
  ASSERT_EQ(history.rows.size(), 6u);
  std::vector<uint64_t> numbers;
  for (const JournalRow& row : history.rows) numbers.push_back(row.Number);
  EXPECT_EQ(numbers, (std::vector<uint64_t>{1, 3, 4, 5, 6, 7}));
  EXPECT_EQ(history.last_refused, 4u);
  EXPECT_EQ(history.last_repeat, 3u);

  const std::vector<std::string> lines = HistoryLines(history, "G");
  // Heading, column names, six rows, and the section between its two lines.
  ASSERT_EQ(lines.size(), 2u + 6u + 1u + 4u + 1u);
  EXPECT_NE(lines[0].find(kJournal), std::string::npos) << lines[0];
  // The stake and the balance stand in the same columns on every row.
  const std::size_t pn_end = lines[3].size();
  EXPECT_EQ(lines[3].substr(pn_end - 4), "9600");
  EXPECT_EQ(lines[2].size(), pn_end) << lines[2];  // the carried row: 10000 ends there too
  EXPECT_NE(lines[5].find("(last repeat)"), std::string::npos) << lines[5];
  EXPECT_EQ(lines[4].find("(last refused)"), std::string::npos) << "only the last refusal";
  EXPECT_NE(lines[6].find("(last refused)"), std::string::npos) << lines[6];
  const std::vector<std::string> kept(lines.begin() + 9, lines.begin() + 13);
  EXPECT_EQ(kept, (std::vector<std::string>{"; \x93\x8C\x8B\x9E", "[Group3]",
                                              "Memo=C:\\Vote\\", "PN=9600"}));
}

TEST(HistoryTest, NoJournalNoRowsAndAnUnreadableJournal) {
  MemEnv env("/opt/korvu/KorvuEnvSet.exe");
  env.files[kIni] = "[Options]\r\n";
  GroupHistory none = ReadGroupHistory(env, kIni, "3");
  EXPECT_FALSE(none.journal_found);
  ASSERT_EQ(HistoryLines(none, "3").size(), 1u);
  EXPECT_NE(HistoryLines(none, "3")[0].find("(no journal)"), std::string::npos);

  env.files[kJournal] = Journal({Row(1, "4", JournalKind::kCommit, "100", "1")});
  const GroupHistory other = ReadGroupHistory(env, kIni, "3");
  EXPECT_TRUE(other.journal_found);
  EXPECT_TRUE(other.rows.empty());
  EXPECT_NE(HistoryLines(other, "3")[0].find("(no rows of this group"), std::string::npos);

  env.unreadable.insert(kJournal);
  EXPECT_THROW(ReadGroupHistory(env, kIni, "3"), Exception);
}

}  // namespace
}  // namespace korvu
