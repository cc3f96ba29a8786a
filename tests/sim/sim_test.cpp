// korvu-sim, run as its users run it: the built executable, beside korvu.
//
// A replay is checked row by row against stakes worked out by hand, and
// pass by pass against the real korvu executable run once per pass on a
// settings file in a temporary folder. Bad rows and bad usage must name the
// file, line and column and end with 2; a failure of the pass's own rules
// ends with 1 and the system's message. A seeded simulation must give the
// same output every time and with any number of threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_support.h"

namespace korvu {
namespace {

using e2e::RunProgram;
using e2e::RunResult;
using e2e::TempFolder;
using e2e::WriteBytes;
using sim_test::CsvRows;
using sim_test::ExpectSameLedgersAsKorvu;
using sim_test::RunSim;
using namespace sim_test::replay_columns;

// Six races over two days of three, stakes worked out by hand
// (Plus 1000, MinOdd 1.0, start Total 0 and PN 10000; type T, rank 1):
//   1  3.4: 1000 / 2.4 = 416.7 -> 500; a miss
//   2  no odds offered: nothing staked, Bet 0; its "0.0" changes nothing
//   3  6.0: 1500 / 5 = 300; refunded: Total and PN get 300 back (day-end save)
//   4  2.5: 1500 / 1.5 = 1000 exactly; a hit at 3.2 pays 3200 > Total 1500:
//      Total 0, PN 8500 + 3200, Step 0
//   5  2.0: 1000 / 1 = 1000; not judged: nothing changes
//   6  1.2: 2000 / 0.2 is 10000.000000000002 in base 2 -> 10100; a miss
constexpr const char* kHandRaces =
    "odds,result\n"
    "3.4,0.0\n"
    "0.0,0.0\n"
    "6.0,-1.0\n"
    "2.5,3.2\n"
    "2.0,-5.0\n"
    "1.2,0.0\n";

TEST(SimReplay, EveryRowMatchesTheStakesWorkedOutByHand) {
  TempFolder dir;
  WriteBytes(dir.Path() / "races.csv", kHandRaces);
  const RunResult r = RunSim({"--type", "T", "--popularity", "1", "--plus", "1000", "--min-odd",
                              "1.0", "--pn", "10000", "--races-per-day", "3", "races.csv",
                              "--csv", "out.csv"},
                             dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  // "不的中", "返還", "的中", "未判定" in UTF-8
  const std::string miss = "\xE4\xB8\x8D\xE7\x9A\x84\xE4\xB8\xAD", refund = "\xE8\xBF\x94\xE9\x82\x84",
                    hit = "\xE7\x9A\x84\xE4\xB8\xAD", unjudged = "\xE6\x9C\xAA\xE5\x88\xA4\xE5\xAE\x9A";
  const std::vector<std::vector<std::string>> expected = {
      {"1", "1", "1", "3.4", "0.0", "500", "1", "500", "9500", miss, "miss", "0", "500", "9500"},
      {"2", "1", "2", "0.0", "0.0", "", "1", "500", "9500", miss, "miss", "0", "500", "9500"},
      {"3", "1", "3", "6.0", "-1.0", "300", "2", "800", "9200", refund, "refund", "0", "500", "9500"},
      {"4", "2", "1", "2.5", "3.2", "1000", "3", "1500", "8500", hit, "hit", "3200", "0", "11700"},
      {"5", "2", "2", "2.0", "-5.0", "1000", "1", "1000", "10700", unjudged, "unjudged", "0", "1000",
       "10700"},
      {"6", "2", "3", "1.2", "0.0", "10100", "2", "11100", "600", miss, "miss", "0", "11100", "600"},
  };
  EXPECT_EQ(CsvRows(dir.Path() / "out.csv"), expected);

  // The summary: the lowest balance is the one right after the last stake;
  // the race without odds is no miss, so no two misses follow each other.
  const auto has = [&](const std::string& label, const std::string& value) {
    const std::size_t at = r.out.find(label);
    ASSERT_NE(at, std::string::npos) << label << "\n" << r.out;
    const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_EQ(line.substr(line.find_last_of(' ') + 1), value) << line;
  };
  has("final balance", "600");
  has("lowest balance", "600");
  has("largest stake", "10,100");
  has("longest run of misses", "1");
  has("hits", "6");  // "1 / 6"
  EXPECT_NE(r.out.find("1 / 6"), std::string::npos);
  EXPECT_NE(r.out.find("#6, day 2 race 3, after its stake; bankroll needed 9,400"), std::string::npos)
      << r.out;
}

TEST(SimReplay, KorvuPassByPassStoresTheSameLedgers) {
  // The hand-worked races, on a settings file of the settings program's kind.
  ExpectSameLedgersAsKorvu(
      "[Options]\r\nOKStep=False\r\n[Dir]\r\nVontaroRead=vote/\r\n"
      "[Group7]\r\nType=T\r\nPopularity=1\r\nPlus=1000\r\nMinOdd=1.0\r\nPN=10000\r\n",
      "7", kHandRaces, {"--ini", "KorvuG.ini", "--group", "7"}, 8, "3");
}

TEST(SimReplay, KorvuPassByPassStoresTheSameLedgersOverTheSampleSeason) {
  // Group3 of the sample settings: quinella, rank 2, odds position 24,
  // MinOdd 2.0, a progression already under way; 60 races in 5 days.
  const auto settings = e2e::ReadBytes(e2e::fs::path(KORVU_FIXTURES) / "../../examples/KorvuG.ini");
  const auto races = e2e::ReadBytes(e2e::fs::path(KORVU_FIXTURES) / "../../examples/races.csv");
  ASSERT_TRUE(settings && races);
  ExpectSameLedgersAsKorvu(*settings, "3", *races, {"--ini", "KorvuG.ini", "--group", "3"}, 24,
                           "12");
}

TEST(SimReplay, ReadsShiftJisAndUtf8WithAByteOrderMark) {
  TempFolder dir;
  // "日付,オッズ,結果" and the day "中山" (Nakayama) in Shift-JIS
  WriteBytes(dir.Path() / "sjis.csv",
             "\x93\xFA\x95\x74,\x83\x49\x83\x62\x83\x59,\x8C\x8B\x89\xCA\r\n"
             "\x92\x86\x8E\x52,3.4,0.0\r\n");
  // The same in UTF-8 after a byte-order mark
  WriteBytes(dir.Path() / "utf8.csv",
             "\xEF\xBB\xBF\xE6\x97\xA5\xE4\xBB\x98,\xE3\x82\xAA\xE3\x83\x83\xE3\x82\xBA,"
             "\xE7\xB5\x90\xE6\x9E\x9C\n\xE4\xB8\xAD\xE5\xB1\xB1,3.4,0.0\n");
  for (const char* file : {"sjis.csv", "utf8.csv"}) {
    const RunResult r = RunSim({"--type", "T", "--popularity", "1", "--plus", "1000", file, "--csv",
                                "out.csv"},
                               dir.Path());
    ASSERT_EQ(r.status, 0) << file << ": " << r.err;
    const auto rows = CsvRows(dir.Path() / "out.csv");
    ASSERT_EQ(rows.size(), 1u) << file;
    EXPECT_EQ(rows[0][kDay], "\xE4\xB8\xAD\xE5\xB1\xB1") << file;  // "中山", UTF-8
    EXPECT_EQ(rows[0][kStake], "500") << file;
  }
}

TEST(SimReplay, BadRowsNameFileLineAndColumnAndExitWith2) {
  const struct {
    const char* csv;
    const char* message;
  } cases[] = {
      {"odds,result\n3.4,0.0\n3.4\n", "races.csv:3: 1 columns, expected 2"},
      {"odds,result\n3.4,\n", "races.csv:2: column 2 (result): empty"},
      {"# a comment\n\nday,odds,result\nA,3 4,0.0\n", "races.csv:4: column 2 (odds): '3 4' holds a blank"},
      {"odds,result\n3.4,\"0.0\n", "races.csv:2: a quoted field is never closed"},
      {"odds,note\n3.4,x\n", "races.csv:1: the header has no result column"},
      {"3.4,0.0,1,2\n", "races.csv:1: 4 columns"},
      {"day,odds,result\nA,2,0.0\nA,2,0.0\nA,2,0.0\nA,2,0.0\nA,2,0.0\nA,2,0.0\nA,2,0.0\nA,2,0.0\n"
       "A,2,0.0\nA,2,0.0\nA,2,0.0\nA,2,0.0\nA,2,0.0\n",
       "races.csv:14: race 13 of one day"},
      {"", "races.csv: no races in the file"},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    WriteBytes(dir.Path() / "races.csv", c.csv);
    const RunResult r =
        RunSim({"--type", "T", "--popularity", "1", "--plus", "1000", "races.csv"}, dir.Path());
    EXPECT_EQ(r.status, 2) << c.csv;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "expected: " << c.message << "\ngot: " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.csv;
  }
}

TEST(SimReplay, BadUsageExitsWith2) {
  TempFolder dir;
  WriteBytes(dir.Path() / "races.csv", "3.4,0.0\n");
  const std::vector<std::string> base = {"--type", "T", "--popularity", "1", "--plus", "1000"};
  const struct {
    std::vector<std::string> extra;
    const char* message;
  } cases[] = {
      {{"races.csv", "--frobnicate"}, "unknown option --frobnicate"},
      {{"races.csv", "--popularity", "2"}, "--popularity is given twice"},
      {{}, "give a race file to replay"},
      {{"races.csv", "--seed", "3"}, "belong to --simulate"},
      {{"races.csv", "--reset-after", "3"}, "belong to --simulate"},
      {{"--simulate", "10", "--odds", "uniform:2,3", "--flat-stake", "150"},
       "--flat-stake 150: expected a multiple of 100"},
      {{"--simulate", "10", "--odds", "uniform:2,3", "--sweep", "plus=100,200", "--flat-stake", "200"},
       "--flat-stake belongs to a simulation's report"},
      {{"--simulate", "10", "--odds", "uniform:2,3", "--reset-after", "0"}, "--reset-after"},
      {{"--simulate", "10"}, "--simulate needs the odds"},
      {{"--simulate", "10", "--hit-rate", "1.5", "--odds", "uniform:2,3"}, "--hit-rate 1.5"},
      {{"--simulate", "10", "--hit-rate", "0.5", "--odds", "normal:2,3"}, "--odds normal:2,3"},
      {{"missing.csv"}, "missing.csv: cannot be read"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = base;
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult r = RunSim(args, dir.Path());
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "expected: " << c.message << "\ngot: " << r.err;
  }
  const RunResult popularity =
      RunSim({"--type", "T", "--popularity", "6", "--plus", "1000", "races.csv"}, dir.Path());
  EXPECT_EQ(popularity.status, 2);
  EXPECT_NE(popularity.err.find("Popularity 6 is outside 1 to 5"), std::string::npos) << popularity.err;

  const RunResult help = RunSim({"--help"}, dir.Path());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("(Examples):"), std::string::npos) << help.out;
  for (const char* option : {"--flat-stake YEN", "--reset-above YEN", "--reset-after N"}) {
    // In the Japanese summary and among the simulation's options.
    const std::size_t first = help.out.find(option);
    EXPECT_NE(first, std::string::npos) << option;
    EXPECT_NE(help.out.find(option, first + 1), std::string::npos) << option;
  }
  EXPECT_EQ(help.out.find("\xE4\xBD\xBF\xE3\x81\x84\xE6\x96\xB9"), help.out.find("\n\n") + 2)
      << "the Japanese summary (\"\xE4\xBD\xBF\xE3\x81\x84\xE6\x96\xB9\", usage) comes first";
}

TEST(SimReplay, APassThatFailsUnderItsOwnRulesExitsWith1AndShowsItsMessage) {
  TempFolder dir;
  const struct {
    const char* csv;
    const char* where;
    const char* message;
  } cases[] = {
      // "'abc' は浮動小数点数ではありません", UTF-8
      {"odds,result\n3.4,0.0\nabc,0.0\n", "races.csv:3: column 1 (odds)",
       "'abc' \xE3\x81\xAF\xE6\xB5\xAE\xE5\x8B\x95\xE5\xB0\x8F\xE6\x95\xB0\xE7\x82\xB9\xE6\x95\xB0"
       "\xE3\x81\xA7\xE3\x81\xAF\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93"},
      {"odds,result\n3.4,x1\n", "races.csv:2: column 2 (result)", "'x1' \xE3\x81\xAF"},
      // Odds 1.0 at MinOdd 1.0: "0 による浮動小数点数除算"
      {"odds,result\n1.0,0.0\n", "races.csv:2: column 1 (odds)",
       "0 \xE3\x81\xAB\xE3\x82\x88\xE3\x82\x8B\xE6\xB5\xAE\xE5\x8B\x95\xE5\xB0\x8F\xE6\x95\xB0"
       "\xE7\x82\xB9\xE6\x95\xB0\xE9\x99\xA4\xE7\xAE\x97"},
  };
  for (const auto& c : cases) {
    WriteBytes(dir.Path() / "races.csv", c.csv);
    const RunResult r =
        RunSim({"--type", "T", "--popularity", "1", "--plus", "1000", "races.csv"}, dir.Path());
    EXPECT_EQ(r.status, 1) << c.csv;
    EXPECT_NE(r.err.find(c.where), std::string::npos) << c.where << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(SimReplay, ChartMarksTheLowestBalance) {
  TempFolder dir;
  WriteBytes(dir.Path() / "races.csv", kHandRaces);
  const RunResult r = RunSim({"--type", "T", "--popularity", "1", "--plus", "1000", "--pn",
                              "10000", "--races-per-day", "3", "races.csv", "--chart", "c.svg"},
                             dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = e2e::ReadBytes(dir.Path() / "c.svg").value_or("");
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("lowest 600 (#6, 2 R3)"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

TEST(SimSimulate, SameSeedSameOutputWithAnyNumberOfThreads) {
  TempFolder dir;
  const std::vector<std::string> base = {"--type", "U", "--popularity", "2", "--plus", "1000",
                                         "--min-odd", "2.0", "--pn", "50000", "--simulate", "3000",
                                         "--days", "2", "--odds", "lognormal:2.0,0.5",
                                         "--bankroll", "20000", "--flat-stake", "100", "--quiet"};
  // Without and with a reset rule (whose resets come between the passes).
  for (const std::vector<std::string>& rule : {std::vector<std::string>{}, {"--reset-above", "3000"}}) {
    const auto run = [&](const std::string& seed, const std::string& threads) {
      std::vector<std::string> args = base;
      args.insert(args.end(), rule.begin(), rule.end());
      for (const std::string& a : {std::string("--seed"), seed, std::string("--threads"), threads}) {
        args.push_back(a);
      }
      const RunResult r = RunSim(args, dir.Path());
      EXPECT_EQ(r.status, 0) << r.err;
      return r.out;
    };
    const std::string one = run("42", "1");
    EXPECT_NE(one.find("final balance"), std::string::npos) << one;
    EXPECT_NE(one.find("of 3,000 seasons"), std::string::npos) << one;
    EXPECT_NE(one.find("flat stake of 100"), std::string::npos) << one;
    EXPECT_EQ(one.find("resets per season") != std::string::npos, !rule.empty()) << one;
    EXPECT_EQ(run("42", "1"), one);
    EXPECT_EQ(run("42", "7"), one);
    EXPECT_NE(run("43", "7"), one);
  }
}

}  // namespace
}  // namespace korvu
