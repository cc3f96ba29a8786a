// korvu-sim reads korvu's journal (KorvuG-journal.csv) as a race file of the
// user's own races: the races of one group, each a booking at its odds with
// the $h of the group's next settling row as its result, the rows that
// booked nothing skipped and counted.
//
// A journal made row by row (FormatJournalRow, every kind of row) must give
// the very replay, fit and bootstrap of the race file it stands for; so must
// the journal that the real korvu writes over a run of passes. The group is
// the one asked for, or the journal's only one; days end at a day-end save,
// a race 1, a new date or after race 12; bad texts name the journal's line
// and column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/SjisUtf8.h"
#include "base/Texts.h"
#include "ledger/Journal.h"
#include "sim/sim_support.h"

namespace korvu {
namespace {

using e2e::RunProgram;
using e2e::RunResult;
using e2e::TempFolder;
using e2e::WriteBytes;
using sim_test::CsvRows;
using sim_test::RunSim;
using namespace sim_test::replay_columns;

const std::string kMark = "\xEF\xBB\xBF";

std::string Header() { return SjisToUtf8(texts::kJournalHeader) + "\r\n"; }

// One row of a pass (or of any kind) as korvu would write it.
std::string Line(uint64_t number, const std::string& time, const std::string& group,
                 JournalKind kind, const std::string& r = "", const std::string& rr = "",
                 const std::string& h = "", const std::string& odds = "",
                 const std::string& note = "") {
  JournalRow row;
  row.Number = number;
  row.Time = time;
  row.Program = "korvu";
  row.Group = group;
  row.Kind = kind;
  row.Race = r;
  row.PreviousRace = rr;
  row.Result = h;
  row.Odds = odds;
  row.Stake = odds.empty() ? "" : "100";
  row.Note = note;
  row.LastPass = std::to_string(number) + ":0123456789abcdef";
  return FormatJournalRow(row);
}

const std::vector<std::string> kHandSettings = {
    "--type", "T", "--popularity", "1", "--plus", "1000", "--min-odd", "1.0", "--pn", "10000"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The six hand-worked races of sim_test.cpp (two days of three) as Group7
// booked them, among rows of every kind:
//   3 / 6 / 12   day 1: 3.4, 0.0, 6.0, settled by 6 (0.0), 12 (0.0), 19 (-1.0)
//   22 / 23 / 25 day 2: 2.5, 2.0, 1.2, settled by 23 (3.2), 25 (-5.0), 26 (0.0)
//   27           the next day's first booking: its result has not come
// A rotated journal's start (header and carried rows) stands between 16 and
// 17, as when two journals are put one after the other.
std::string HandJournal() {
  const std::string t = "2024-05-04 10:00:00", next = "2024-05-05 10:00:00";
  const std::string g = "7", other = "8";
  std::string j = kMark + Header();
  j += Line(1, t, g, JournalKind::kCarried);
  j += Line(2, t, other, JournalKind::kCarried);
  j += Line(3, t, g, JournalKind::kCommit, "1", "0", "0.0", "3.4");
  j += Line(4, t, other, JournalKind::kCommit, "1", "0", "0.0", "2.0");
  j += Line(5, t, g, JournalKind::kRepeat, "1", "0", "0.0", "", "repeat");
  j += Line(6, t, g, JournalKind::kCommit, "2", "1", "0.0", "0.0");
  j += Line(7, t, g, JournalKind::kRefused, "3", "2", "0.0", "6.0", "changed");
  // Booked, then taken back: its instruction file could not be placed.
  j += Line(8, t, g, JournalKind::kCommit, "3", "2", "0.0", "6.0");
  j += Line(9, t, g, JournalKind::kRolledBack, "", "", "", "", std::string(texts::kRolledBackNote));
  // Booked, but it never reached the settings file.
  j += Line(10, t, g, JournalKind::kCommit, "3", "2", "0.0", "6.0");
  j += Line(11, t, g, JournalKind::kVoid, "", "", "", "", Format(texts::kVoidNote, "10"));
  j += Line(12, t, g, JournalKind::kCommit, "3", "2", "0.0", "6.0");
  j += Line(13, t, g, JournalKind::kUnplaced, "", "", "", "", Format(texts::kUnplacedNote, "12"));
  // A day-end save that never reached the file, and its retry.
  j += Line(14, t, g, JournalKind::kDayEnd, "4", "12", "-1.0");
  j += Line(15, t, g, JournalKind::kVoid, "", "", "", "", Format(texts::kVoidNote, "14"));
  j += Line(16, t, "", JournalKind::kSettings);  // the options alone
  j += kMark + Header();
  j += Line(17, t, g, JournalKind::kCarried);
  j += Line(18, t, other, JournalKind::kCarried);
  j += Line(19, t, g, JournalKind::kDayEnd, "4", "12", "-1.0");
  j += Line(20, t, g, JournalKind::kSettings);
  j += Line(21, t, g, JournalKind::kDayEnd, "5", "12", "-1.0");  // nothing left to settle
  j += Line(22, t, g, JournalKind::kCommit, "1", "0", "0.0", "2.5");
  j += Line(23, t, g, JournalKind::kCommit, "2", "1", "3.2", "2.0");
  j += Line(24, t, other, JournalKind::kCommit, "2", "1", "0.0", "3.0");
  j += Line(25, t, g, JournalKind::kCommit, "3", "2", "-5.0", "1.2");
  j += Line(26, t, g, JournalKind::kDayEnd, "4", "12", "0.0");
  j += Line(27, next, g, JournalKind::kCommit, "1", "0", "0.0", "4.0");
  return j;
}

// The race file it stands for, its days labelled as the journal's are.
constexpr const char* kHandRaces =
    "day,odds,result\n"
    "2024-05-04,3.4,0.0\n"
    "2024-05-04,0.0,0.0\n"
    "2024-05-04,6.0,-1.0\n"
    "2024-05-04#2,2.5,3.2\n"
    "2024-05-04#2,2.0,-5.0\n"
    "2024-05-04#2,1.2,0.0\n";

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The text from its first blank line on: a simulation's figures, after the
// lines that say where its races came from.
std::string Figures(const std::string& out) {
  const std::size_t at = out.find("\n\n");
  return at == std::string::npos ? std::string() : out.substr(at);
}

TEST(SimJournal, ReplaysAJournalAsTheRaceFileItStandsFor) {
  TempFolder dir;
  WriteBytes(dir.Path() / "journal.csv", HandJournal());
  WriteBytes(dir.Path() / "races.csv", kHandRaces);
  const RunResult j =
      RunSim(With(kHandSettings, {"--group", "7", "journal.csv", "--csv", "j.csv"}), dir.Path());
  ASSERT_EQ(j.status, 0) << j.err;
  const RunResult c =
      RunSim(With(kHandSettings, {"--group", "7", "races.csv", "--csv", "c.csv"}), dir.Path());
  ASSERT_EQ(c.status, 0) << c.err;
  const auto rows = CsvRows(dir.Path() / "j.csv");
  EXPECT_EQ(rows, CsvRows(dir.Path() / "c.csv"));
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0][kDay], "2024-05-04");
  EXPECT_EQ(rows[3][kDay], "2024-05-04#2");
  EXPECT_EQ(rows[5][kStake], "10100");  // the hand-worked stake of race 6
  // The table and the summary are the race file's too.
  EXPECT_FALSE(Figures(j.out).empty()) << j.out;
  EXPECT_EQ(Figures(j.out), Figures(c.out));

  // What was read, and what was skipped and why, in both languages.
  EXPECT_TRUE(Has(j.out, "6 races in 2 days from journal.csv")) << j.out;
  // ジャーナル … Group7 の 6 レース・2 日
  EXPECT_TRUE(
      Has(j.out,
          "\xE3\x82\xB8\xE3\x83\xA3\xE3\x83\xBC\xE3\x83\x8A\xE3\x83\xAB journal journal.csv: "
          "Group7 \xE3\x81\xAE 6 \xE3\x83\xAC\xE3\x83\xBC\xE3\x82\xB9\xE3\x83\xBB"
          "2 \xE6\x97\xA5, "
          "6 races in 2 days of its bookings"))
      << j.out;
  EXPECT_TRUE(Has(j.out, "day-end save 1)")) << j.out;
  for (const char* part :
       {"rows skipped: 18 (", "\xE9\x87\x8D\xE8\xA4\x87 repeat 1",      // 重複
        "\xE6\x8B\x92\xE5\x90\xA6 refused 1",                           // 拒否
        "\xE5\x8F\x96\xE6\xB6\x88 rolled back 1",                       // 取消
        "\xE6\x9C\xAA\xE5\xAE\x8C void 2",                              // 未完
        "bookings taken back 3", "\xE7\xB9\xB0\xE8\xB6\x8A carried 2",  // 繰越
        "\xE8\xA8\xAD\xE5\xAE\x9A settings save 1",                     // 設定
        "unplaced (its booking kept, as korvu's ledger booked it) 1",
        "day-end save with nothing to settle 1", "other groups and options 5",
        "races left out, no result: 1", "the last booking, its result not in yet 1"}) {
    EXPECT_TRUE(Has(j.out, part)) << part << "\n" << j.out;
  }
}

TEST(SimJournal, FitsAndBootstrapsAJournalAsTheRaceFileItStandsFor) {
  TempFolder dir;
  WriteBytes(dir.Path() / "journal.csv", HandJournal());
  WriteBytes(dir.Path() / "races.csv", kHandRaces);
  for (const char* how : {"--fit", "--bootstrap"}) {
    const auto run = [&](const char* file) {
      return RunSim(
          With(kHandSettings, {"--group", "7", "--simulate", "300", "--days", "20", "--seed", "5",
                               "--bankroll", "20000", "--quiet", how, file}),
          dir.Path());
    };
    const RunResult j = run("journal.csv"), c = run("races.csv");
    ASSERT_EQ(j.status, 0) << how << ": " << j.err;
    ASSERT_EQ(c.status, 0) << how << ": " << c.err;
    EXPECT_FALSE(Figures(j.out).empty()) << j.out;
    EXPECT_EQ(Figures(j.out), Figures(c.out)) << how;
    EXPECT_TRUE(Has(j.out, "6 races in 2 days of its bookings")) << j.out;
    EXPECT_TRUE(Has(j.out, "rows skipped: 18 (")) << j.out;
  }
  const RunResult fit = RunSim(
      With(kHandSettings, {"--group", "7", "--simulate", "10", "--quiet", "--fit", "journal.csv"}),
      dir.Path());
  EXPECT_TRUE(
      Has(fit.out, "fitted from journal.csv: 6 races, odds from 5 (skipped: 1 without odds (0.0))"))
      << fit.out;
}

TEST(SimJournal, TheJournalKorvuWritesReplaysAsItsRaces) {
  // The hand-worked races run through the real korvu, pass by pass, with a
  // pass run twice and another group's passes between.
  TempFolder dir;
  const e2e::fs::path korvu = e2e::InstallKorvu(dir.Path());
  e2e::fs::create_directory(dir.Path() / "vote");
  const std::string settings =
      "[Options]\r\nOKStep=False\r\n[Dir]\r\nVontaroRead=vote/\r\n"
      "[Group7]\r\nType=T\r\nPopularity=1\r\nPlus=1000\r\nMinOdd=1.0\r\nPN=10000\r\n"
      "[Group8]\r\nType=T\r\nPopularity=1\r\nPlus=500\r\nMinOdd=1.0\r\nPN=10000\r\n";
  WriteBytes(dir.Path() / "KorvuG.ini", settings);
  WriteBytes(dir.Path() / "start.ini", settings);
  const auto pass = [&](const std::string& group, int r, int rr, const std::string& h,
                        const std::string& odds) {
    std::vector<std::string> a = {group, "SIM", "SIM", std::to_string(r), std::to_string(rr),
                                  "SIM", h};
    for (int p = 8; p <= 32; ++p) a.push_back(p == 8 ? odds : "0.0");  // T, rank 1: position 8
    const RunResult k = RunProgram(korvu, a, dir.Path());
    ASSERT_EQ(k.status, 0) << "Group" << group << " pass $r " << r << ": " << k.err;
  };
  pass("7", 1, 0, "0.0", "3.4");
  pass("7", 1, 0, "0.0", "3.4");  // again: a repeat, nothing booked
  pass("8", 1, 0, "0.0", "2.0");
  pass("7", 2, 1, "0.0", "0.0");
  pass("7", 3, 2, "0.0", "6.0");
  pass("7", 4, 12, "-1.0", "0.0");  // the closing pass: the day-end save
  pass("7", 1, 0, "0.0", "2.5");
  pass("7", 2, 1, "3.2", "2.0");
  pass("8", 2, 1, "0.0", "3.0");
  pass("7", 3, 2, "-5.0", "1.2");
  pass("7", 4, 12, "0.0", "0.0");
  pass("7", 1, 0, "0.0", "5.0");  // the next day's race 1: its result is still to come

  const std::string journal = e2e::ReadBytes(dir.Path() / "KorvuG-journal.csv").value_or("");
  const std::vector<JournalRow> rows = ParseJournal(journal);
  ASSERT_EQ(rows.size(), 14u) << journal;  // two carried rows, then one a pass
  if (rows.front().Time.substr(0, 10) != rows.back().Time.substr(0, 10)) {
    GTEST_SKIP() << "the passes ran across midnight: their days are split by the date too";
  }
  WriteBytes(dir.Path() / "races.csv",
             "odds,result\n3.4,0.0\n0.0,0.0\n6.0,-1.0\n2.5,3.2\n2.0,-5.0\n1.2,0.0\n");
  const std::vector<std::string> ini = {"--ini", "start.ini", "--group", "7"};
  const RunResult j = RunSim(With(ini, {"KorvuG-journal.csv", "--csv", "j.csv"}), dir.Path());
  ASSERT_EQ(j.status, 0) << j.err;
  const RunResult c =
      RunSim(With(ini, {"races.csv", "--races-per-day", "3", "--csv", "c.csv"}), dir.Path());
  ASSERT_EQ(c.status, 0) << c.err;
  auto from_journal = CsvRows(dir.Path() / "j.csv"), from_file = CsvRows(dir.Path() / "c.csv");
  ASSERT_EQ(from_journal.size(), 6u) << j.out;
  const std::string date = rows.front().Time.substr(0, 10);
  for (std::size_t i = 0; i < from_journal.size(); ++i) {
    EXPECT_EQ(from_journal[i][kDay], i < 3 ? date : date + "#2");
    from_journal[i][kDay] = from_file[i][kDay];
  }
  EXPECT_EQ(from_journal, from_file);
  EXPECT_TRUE(Has(j.out, "rows skipped: 5 (")) << j.out;  // 重複, 繰越 and Group8's three
  EXPECT_TRUE(Has(j.out, "\xE9\x87\x8D\xE8\xA4\x87 repeat 1")) << j.out;
  EXPECT_TRUE(Has(j.out, "races left out, no result: 1")) << j.out;

  // Its stakes are the ones korvu booked: the journal's own stake column.
  std::vector<std::string> booked;
  for (const JournalRow& row : rows) {
    if (row.Kind == JournalKind::kCommit && row.Group == "7") booked.push_back(row.Stake);
  }
  ASSERT_EQ(booked.size(), 7u);
  for (std::size_t i = 0; i < from_journal.size(); ++i) {
    EXPECT_EQ(from_journal[i][kStake].empty() ? "0" : from_journal[i][kStake], booked[i])
        << "race " << i + 1;
  }

  // The fit and the bootstrap read it as they read the race file.
  for (const char* how : {"--fit", "--bootstrap"}) {
    const auto run = [&](const char* file) {
      return RunSim(With(ini, {"--simulate", "200", "--days", "10", "--races-per-day", "3",
                               "--quiet", how, file}),
                    dir.Path());
    };
    const RunResult fj = run("KorvuG-journal.csv"), fc = run("races.csv");
    ASSERT_EQ(fj.status, 0) << how << ": " << fj.err;
    ASSERT_EQ(fc.status, 0) << how << ": " << fc.err;
    EXPECT_EQ(Figures(fj.out), Figures(fc.out)) << how;
  }
}

TEST(SimJournal, TakesTheGroupAskedForOrTheOnlyOne) {
  TempFolder dir;
  WriteBytes(dir.Path() / "journal.csv", HandJournal());
  // Two groups booked: one must be chosen, and they are listed.
  const RunResult several = RunSim(With(kHandSettings, {"journal.csv"}), dir.Path());
  EXPECT_EQ(several.status, 2);
  EXPECT_TRUE(Has(several.err,
                  "the journal holds the bookings of Group7 (9 bookings), Group8 (2 bookings): "
                  "choose one with --group G"))
      << several.err;
  const RunResult missing =
      RunSim(With(kHandSettings, {"--group", "9", "journal.csv"}), dir.Path());
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(
      Has(missing.err, "no booking of Group9, only of Group7 (9 bookings), Group8 (2 bookings)"))
      << missing.err;
  EXPECT_TRUE(missing.out.empty());
  const RunResult eight =
      RunSim(With(kHandSettings, {"--group", "8", "journal.csv", "--csv", "8.csv"}), dir.Path());
  ASSERT_EQ(eight.status, 0) << eight.err;
  ASSERT_EQ(CsvRows(dir.Path() / "8.csv").size(), 1u);  // its second booking waits for its result
  EXPECT_EQ(CsvRows(dir.Path() / "8.csv")[0][kOdds], "2.0");
  EXPECT_EQ(CsvRows(dir.Path() / "8.csv")[0][kResult], "0.0");

  // One group: taken without --group, and it names the settings' group.
  // Section names match without regard to case, as korvu matches them.
  std::string one = kMark + Header();
  one += Line(1, "2024-05-04 10:00:00", "abc", JournalKind::kCommit, "1", "0", "0.0", "3.4");
  one += Line(2, "2024-05-04 10:00:00", "ABC", JournalKind::kCommit, "2", "1", "4.0", "2.0");
  one += Line(3, "2024-05-04 10:00:00", "Abc", JournalKind::kDayEnd, "3", "12", "0.0");
  WriteBytes(dir.Path() / "one.csv", one);
  const RunResult only =
      RunSim(With(kHandSettings, {"one.csv", "--csv", "one-out.csv"}), dir.Path());
  ASSERT_EQ(only.status, 0) << only.err;
  EXPECT_EQ(only.out.rfind("Groupabc: ", 0), 0u) << only.out;
  EXPECT_EQ(CsvRows(dir.Path() / "one-out.csv").size(), 2u);
  const RunResult asked = RunSim(With(kHandSettings, {"--group", "aBC", "one.csv"}), dir.Path());
  ASSERT_EQ(asked.status, 0) << asked.err;
  EXPECT_TRUE(Has(asked.out, "2 races in 1 days from one.csv")) << asked.out;
}

TEST(SimJournal, DaysEndAtADayEndARaceOneANewDateOrAfterRace12) {
  TempFolder dir;
  const std::string g = "5";
  std::string j = kMark + Header();
  uint64_t n = 0;
  const auto add = [&](const std::string& time, JournalKind kind, const std::string& r,
                       const std::string& rr, const std::string& h,
                       const std::string& odds) { j += Line(++n, time, g, kind, r, rr, h, odds); };
  // 06-01: three bookings; the last is settled by no pass, since the next
  // pass is a race 1, which settles nothing.
  add("2024-06-01 10:00:00", JournalKind::kCommit, "1", "0", "0.0", "3.0");
  add("2024-06-01 10:30:00", JournalKind::kCommit, "2", "1", "0.0", "3.1");
  add("2024-06-01 11:00:00", JournalKind::kCommit, "3", "2", "0.0", "3.2");
  // 06-02: a race 1, then two more; the first on 06-03 settles the last.
  add("2024-06-02 10:00:00", JournalKind::kCommit, "1", "0", "0.0", "4.0");
  add("2024-06-02 10:30:00", JournalKind::kCommit, "2", "1", "0.0", "4.1");
  add("2024-06-02 11:00:00", JournalKind::kCommit, "3", "2", "0.0", "4.2");
  // 06-03: fourteen bookings on a new date, none a race 1; the last waits.
  for (int k = 0; k < 14; ++k) {
    add("2024-06-03 10:00:00", JournalKind::kCommit, "2", "1", k == 0 ? "5.0" : "0.0",
        "5." + std::to_string(k % 10));
  }
  j += "16,2024-06-03 12:00:00,korvu,5,";  // a last line cut by a crash
  WriteBytes(dir.Path() / "days.csv", j);
  const RunResult r = RunSim(With(kHandSettings, {"days.csv", "--csv", "out.csv"}), dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> days, odds;
  for (const auto& row : CsvRows(dir.Path() / "out.csv")) {
    days.push_back(row[kDay]);
    odds.push_back(row[kOdds]);
  }
  std::vector<std::string> expected_days = {"2024-06-01", "2024-06-01", "2024-06-02", "2024-06-02",
                                            "2024-06-02"};
  for (int k = 0; k < 13; ++k) expected_days.push_back(k < 12 ? "2024-06-03" : "2024-06-03#2");
  EXPECT_EQ(days, expected_days);
  ASSERT_EQ(odds.size(), 18u);
  EXPECT_EQ(odds[1], "3.1");  // 3.2 left out
  EXPECT_EQ(odds[2], "4.0");
  EXPECT_EQ(odds[17], "5.2");  // the 13th of 06-03; the 14th (5.3) waits
  EXPECT_EQ(CsvRows(dir.Path() / "out.csv")[4][kResult], "5.0");  // 4.2, settled by 06-03's first
  for (const char* part :
       {"18 races in 4 days of its bookings", "$r 1 race 1 1", "new date 1", "after race 12 1",
        "races left out, no result: 2", "the last booking, its result not in yet 1",
        "settled by no pass (a race 1 or the group's removal came next) 1",
        "a last line without its line end (cut by a crash) left out"}) {
    EXPECT_TRUE(Has(r.out, part)) << part << "\n" << r.out;
  }
}

TEST(SimJournal, BadTextsNameTheJournalsLineAndColumn) {
  TempFolder dir;
  const std::string t = "2024-05-04 10:00:00";
  const auto journal = [&](const std::string& odds, const std::string& result) {
    std::string j = kMark + Header();
    j += Line(1, t, "7", JournalKind::kCommit, "1", "0", "0.0", "3.4");
    j += Line(2, t, "7", JournalKind::kCommit, "2", "1", "0.0", odds);
    j += Line(3, t, "7", JournalKind::kDayEnd, "3", "12", result);
    return j;
  };
  // A result that is no code and not above 0.9: refused as in a race file,
  // kept with --lenient.
  WriteBytes(dir.Path() / "j.csv", journal("2.0", "0"));
  const RunResult strict = RunSim(With(kHandSettings, {"j.csv"}), dir.Path());
  EXPECT_EQ(strict.status, 2);
  EXPECT_TRUE(Has(strict.err, "j.csv:4: column 8 (result, $h): '0' ")) << strict.err;
  EXPECT_TRUE(strict.out.empty());
  const RunResult lenient = RunSim(With(kHandSettings, {"j.csv", "--lenient"}), dir.Path());
  EXPECT_EQ(lenient.status, 0) << lenient.err;
  EXPECT_TRUE(Has(lenient.out, "--lenient: 1 results")) << lenient.out;

  // A pass that fails on a race's text names the row it came from.
  WriteBytes(dir.Path() / "j.csv", journal("abc", "0.0"));
  const RunResult odds = RunSim(With(kHandSettings, {"j.csv"}), dir.Path());
  EXPECT_EQ(odds.status, 1);
  EXPECT_TRUE(Has(odds.err, "korvu-sim: j.csv:3: column 9 (odds): day 1, pass $r 2: 'abc' "))
      << odds.err;
  WriteBytes(dir.Path() / "j.csv", journal("2.0", "x1"));
  const RunResult result = RunSim(With(kHandSettings, {"j.csv"}), dir.Path());
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(Has(result.err, "korvu-sim: j.csv:4: column 8 (result, $h): day 1, pass $r 3: 'x1' "))
      << result.err;

  // Only bookings still waiting for their results: no races.
  std::string waiting = kMark + Header();
  waiting += Line(1, t, "7", JournalKind::kCommit, "1", "0", "0.0", "3.4");
  WriteBytes(dir.Path() / "j.csv", waiting);
  const RunResult none = RunSim(With(kHandSettings, {"j.csv"}), dir.Path());
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(Has(none.err, "no race of the group's bookings has a result yet")) << none.err;

  // The journal saved again by a spreadsheet, in Shift-JIS.
  WriteBytes(dir.Path() / "j.csv",
             std::string(texts::kJournalHeader) + "\r\n1,2024/5/4 10:00,korvu,7\r\n");
  const RunResult sjis =
      RunSim(With(kHandSettings, {"--simulate", "10", "--fit", "j.csv"}), dir.Path());
  EXPECT_EQ(sjis.status, 2);
  EXPECT_TRUE(Has(sjis.err, "a korvu journal saved again in Shift-JIS")) << sjis.err;

  // The help has the row.
  const RunResult help = RunSim({"--help"}, dir.Path());
  EXPECT_TRUE(Has(help.out, "JOURNAL                korvu's journal (KorvuG-journal.csv"))
      << help.out;
}

}  // namespace
}  // namespace korvu
