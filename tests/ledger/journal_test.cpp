// The journal: its rows as a spreadsheet and korvu-sim read them back, a new
// journal's start, a last line cut by a crash, and its rotation.
#include "ledger/Journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/SjisUtf8.h"
#include "env/test/MemEnv.h"
#include "ledger/IniDocument.h"

namespace korvu {
namespace {

constexpr const char* kJournal = "/opt/korvu/KorvuG-journal.csv";

JournalRow Row(std::string group, JournalKind kind, std::string note = "") {
  JournalRow row;
  row.Time = "2026-12-18 10:15:00";
  row.Program = "korvu";
  row.Group = std::move(group);
  row.Kind = kind;
  row.Note = std::move(note);
  return row;
}

bool SameRow(const JournalRow& a, const JournalRow& b) {
  return a.Number == b.Number && a.Time == b.Time && a.Program == b.Program &&
         a.Group == b.Group && a.Kind == b.Kind && a.Race == b.Race &&
         a.PreviousRace == b.PreviousRace && a.Result == b.Result && a.Odds == b.Odds &&
         a.Settled == b.Settled && a.Payout == b.Payout && a.Stake == b.Stake && a.R == b.R &&
         a.Step == b.Step && a.Total == b.Total && a.Bet == b.Bet && a.Odd == b.Odd &&
         a.PN == b.PN && a.Instruction == b.Instruction && a.LastPass == b.LastPass &&
         a.Note == b.Note;
}

TEST(JournalTest, RowsComeBackAsTheyWereWhateverTheirCellsHold) {
  const struct {
    const char* name;
    std::string text;         // put in the note, the group and Odd
    std::string first_bytes;  // how the note's cell starts in the file
  } cases[] = {
      {"plain", "abc", "abc"},
      {"a comma", "a,b", "\"a,b\""},
      {"quotes", "say \"hi\"", "\"say \"\"hi\"\"\""},
      {"a line break", "a\r\nb", "\"a\r\nb\""},
      {"a formula", "=HYPERLINK(\"x\")", "\"'=HYPERLINK("},
      {"a plus", "+1+1", "'+1+1"},
      {"a negative number stays a number", "-1.0", "-1.0"},
      {"a minus that is no number", "-x", "'-x"},
      {"an at sign", "@SUM(A1)", "'@SUM(A1)"},
      {"a quote mark first", "'x", "''x"},
      {"blanks around", " x ", "\" x \""},
      // 東京 and ソ (whose trail byte is a backslash)
      {"Shift-JIS", "\x93\x8C\x8B\x9E\x83\x5C", "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xBD"},
      {"empty", "", "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JournalRow row = Row(c.text, JournalKind::kCommit, c.text);
    row.Number = 42;
    row.Odd = c.text;
    row.Result = "-5.0";
    row.PN = "-1600";
    row.LastPass = "42:0123456789abcdef";
    const std::string line = FormatJournalRow(row);
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    // The note is the last cell, after the LastPass.
    EXPECT_NE(line.find("0123456789abcdef," + c.first_bytes), std::string::npos) << line;
    const auto back = ParseJournalRow(line.substr(0, line.size() - 2));
    ASSERT_TRUE(back.has_value()) << line;
    EXPECT_TRUE(SameRow(*back, row)) << line;
  }
  // The header, blank lines and lines that are no row give nothing.
  for (const char* line : {"", "No,x", "1,2,3", "x,2026,korvu,3,?,,,,,,,,,,,,,,,,"}) {
    EXPECT_FALSE(ParseJournalRow(line).has_value()) << line;
  }
}

// A removed section's lines fit one cell and come back exactly, whatever
// their line ends and backslashes (a folder, a Shift-JIS trail byte).
TEST(JournalTest, LinesOfARemovedSectionComeBackExactly) {
  const std::string cases[] = {
      "[Group3]\r\nPN=1\r\n",
      "[G]\rk=1\nv=C:\\Vote\\\r\n",
      "\\r is no CR, \\n no LF, \\\\ two",
      "\x83\x5C\x83\x5C\r\n\r\n",
      "trailing \\",
      "",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    const std::string cell = EscapedLines(text);
    EXPECT_EQ(cell.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(UnescapedLines(cell), text);
  }
}

TEST(JournalTest, ANewJournalCarriesEveryGroupsLedgerAndNumbersGoOn) {
  MemEnv env;
  const IniDocument settings(
      "[Options]\r\nOKStep=False\r\n[Group3]\r\nR=4\r\nStep=2\r\nTotal=1500\r\nBet=300\r\n"
      "Odd=8.5\r\nPN=10000\r\nLastPass=7:ab\r\n[group5]\r\npn=1\r\nPN=2\r\nOdd=\"8.5 \"\r\n"
      "[GROUP3]\r\nPN=999\r\n");
  Journal journal(env, kJournal, "korvu");
  journal.Open(settings);
  EXPECT_EQ(env.files.count(kJournal), 0u);  // nothing before the first row
  EXPECT_EQ(journal.NextNumber(), 3u);       // after the two groups carried
  journal.Append({Row("3", JournalKind::kCommit)});

  const std::string& bytes = env.files[kJournal];
  EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF" "No,", 0), 0u);  // a byte-order mark, then the header
  const std::vector<JournalRow> rows = ParseJournal(bytes);
  ASSERT_EQ(rows.size(), 3u);  // [GROUP3] is group 3's second section: not read
  EXPECT_EQ(rows[0].Kind, JournalKind::kCarried);
  EXPECT_EQ(rows[0].Group, "3");
  EXPECT_EQ((std::vector<std::string>{rows[0].R, rows[0].Step, rows[0].Total, rows[0].Bet,
                                      rows[0].Odd, rows[0].PN, rows[0].LastPass}),
            (std::vector<std::string>{"4", "2", "1500", "300", "8.5", "10000", "7:ab"}));
  EXPECT_EQ(rows[1].Group, "5");  // as the file spells the prefix: group5
  EXPECT_EQ(rows[1].PN, "1");     // the first key of a name, in any letter case
  EXPECT_EQ(rows[1].Odd, "8.5 "); // as the reader reads it: the quotes dropped
  EXPECT_EQ(rows[2].Number, 3u);

  // The next step finds the last row and goes on from it.
  Journal next(env, kJournal, "KorvuEnvSet");
  next.Open(settings);
  ASSERT_TRUE(next.Last().has_value());
  EXPECT_EQ(next.Last()->Number, 3u);
  EXPECT_EQ(next.NextNumber(), 4u);
  ASSERT_EQ(next.LastBatch().size(), 1u);
  next.Append({Row("3", JournalKind::kRepeat)});
  EXPECT_EQ(ParseJournal(env.files[kJournal]).size(), 4u);
}

TEST(JournalTest, ALineCutByACrashIsCutAway) {
  MemEnv env;
  const IniDocument settings("[Group3]\r\nPN=1\r\n");
  Journal first(env, kJournal, "korvu");
  first.Open(settings);
  first.Append({Row("3", JournalKind::kCommit)});
  const std::string whole = env.files[kJournal];
  const std::string cut = FormatJournalRow(Row("3", JournalKind::kDayEnd)).substr(0, 20);
  env.files[kJournal] = whole + cut;

  Journal next(env, kJournal, "korvu");
  next.Open(settings);
  EXPECT_EQ(env.files[kJournal], whole);
  EXPECT_EQ(next.NextNumber(), 3u);
  EXPECT_EQ(next.Last()->Kind, JournalKind::kCommit);

  // A journal that cannot be read refuses the step.
  env.unreadable.insert(kJournal);
  Journal unreadable(env, kJournal, "korvu");
  EXPECT_THROW(unreadable.Open(settings), EIniFileException);
}

TEST(JournalTest, ALargeJournalIsMovedAsideAndTheNewOneCarriesTheLedgers) {
  MemEnv env;
  env.local_time = "2027-01-02 03:04:05";
  const IniDocument settings("[Group3]\r\nPN=5\r\n");
  JournalRow last = Row("3", JournalKind::kCommit);
  last.Number = 41;
  const std::string old = "\xEF\xBB\xBF" "No\r\n" +
                          std::string(Journal::kRotateBytes, ';') + "\r\n" + FormatJournalRow(last);
  env.files[kJournal] = old;

  Journal journal(env, kJournal, "korvu");
  journal.Open(settings);
  EXPECT_EQ(env.files.count(kJournal), 0u);
  EXPECT_EQ(env.files["/opt/korvu/KorvuG-journal-20270102-030405.csv"], old);
  journal.Append({Row("3", JournalKind::kCommit)});
  const std::vector<JournalRow> rows = ParseJournal(env.files[kJournal]);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Kind, JournalKind::kCarried);
  EXPECT_EQ(rows[0].Number, 42u);
  EXPECT_EQ(rows[0].PN, "5");
  EXPECT_EQ(rows[1].Number, 43u);
}

TEST(JournalTest, ItsPathLiesBesideTheSettingsFile) {
  EXPECT_EQ(JournalPathFor("/opt/korvu/KorvuG.ini"), "/opt/korvu/KorvuG-journal.csv");
  EXPECT_EQ(JournalPathFor("C:\\Korvu\\KORVUG.INI"), "C:\\Korvu\\KORVUG-journal.csv");
  EXPECT_EQ(JournalPathFor("/shared/ledger"), "/shared/ledger-journal.csv");
}

}  // namespace
}  // namespace korvu
