// A simulation of more seasons than it keeps whole: its percentiles are
// within the stated error (1/4,096 of the value, exact below 4,096) of the
// exact ones, computed here from every season's row; its counts and means
// are those of the exact run, and so are the days to ruin, the flat stake
// beside the progression and a reset rule's counts, each also worked out
// from the rows; and its peak memory stops growing with the seasons.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "base/Convert.h"
#include "sim/sim_support.h"

namespace korvu::sim_test {
namespace {

// Grouping commas go first, because stoll stops at the first character that is no digit and would
// read "12,345" as 12. Brackets are stripped only at the ends, so "(1,200" and "1,200)" both give
// 1200. Text without a leading number makes stoll throw, which fails the test.
int64_t Money(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  while (!text.empty() && (text.front() == '(')) text.erase(0, 1);
  while (!text.empty() && (text.back() == ')')) text.pop_back();
  return std::stoll(text);
}

// Reading with >> skips runs of blanks, so the padding that aligns the report's columns yields no
// empty words and cells can be taken by position.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The line of the report that holds label.
std::string LineWith(const std::string& report, const std::string& label) {
  // The first match wins, so a label that occurs in several parts of the report has to be searched
  // in a Block of it. Callers also end labels with a blank, so that "bankroll 5,000 " matches only
  // the whole number.
  for (const std::string& line : Split(report, '\n')) {
    if (line.find(label) != std::string::npos) return line;
  }
  // A fatal ASSERT cannot be used in a function that returns a value. The failure recorded here
  // still fails the test when two runs both lack the line and their empty strings compare equal.
  ADD_FAILURE() << "no line with " << label << " in\n" << report;
  return "";
}

// The median, p90, p99 and worst of a spread line.
std::vector<int64_t> SpreadCells(const std::string& report, const std::string& label) {
  const std::vector<std::string> w = Words(LineWith(report, label));
  std::vector<int64_t> cells;
  // Cells are counted from the end of the line because labels differ in their number of words. A
  // line with fewer than four words gives a shorter result, which the size check on the sketched
  // run catches.
  for (std::size_t i = w.size() >= 4 ? w.size() - 4 : 0; i < w.size(); ++i) cells.push_back(Money(w[i]));
  return cells;
}

// Gives a rank counted from 1, so callers subtract 1 to index. Taking off 1e-9 keeps a product
// that lands a hair above a whole number from being rounded up a rank: 0.99 of 6,000 stays 5,940.
// n must be at least 1, or the bounds of clamp would be reversed.
std::size_t NearestRank(std::size_t n, double p) {
  return std::clamp<std::size_t>(std::size_t(std::max(1.0, std::ceil(p * double(n) - 1e-9))), 1, n);
}

// The column of a --csv output named so in its header.
std::size_t ColumnOf(const e2e::fs::path& file, const std::string& name) {
  std::string text = e2e::ReadBytes(file).value_or("");
  // Without this the byte-order mark would stick to the first column's name and that name would
  // never be found.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  // The header is taken up to the first carriage return, so the CSV is expected to end its lines
  // with \r\n. A name that is not found records a failure and gives the header's size, which is no
  // column's index.
  const std::vector<std::string> header = Split(text.substr(0, text.find('\r')), ',');
  const auto at = std::find(header.begin(), header.end(), name);
  EXPECT_NE(at, header.end()) << name;
  return std::size_t(at - header.begin());
}

// A count as the report writes it, 12,345.
std::string Grouped(int64_t v) { return GroupedDigits(v); }

// The report from the line that holds from up to the one that holds to.
std::string Block(const std::string& report, const std::string& from, const std::string& to) {
  // The end is searched from the start onwards, so an earlier occurrence of the closing text does
  // not matter. If either text is absent the placeholder comes back. Two placeholders would
  // compare equal, but the searches that callers then make inside the block fail on it.
  const std::size_t start = report.find(from);
  const std::size_t end = report.find(to, start);
  if (start == std::string::npos || end == std::string::npos) return "<no " + from + " block>";
  return report.substr(start, end - start);
}

// The relative bound is checked in whole numbers, by multiplying the difference instead of
// dividing. For an exact value of 40,960 a difference of 10 passes (10 x 4,096 = 40,960) and one
// of 11 fails. Negative balances are judged by their magnitude.
void ExpectWithinError(int64_t got, int64_t exact, const std::string& what) {
  const int64_t magnitude = exact < 0 ? -exact : exact;
  if (magnitude < 4096) {
    EXPECT_EQ(got, exact) << what;
  } else {
    EXPECT_LE(std::abs(got - exact) * 4096, magnitude) << what << ": got " << got << ", exact " << exact;
  }
}

// Each case runs the same seed twice: once keeping all 6,000 seasons and writing them as CSV, once
// keeping at most 700. The CSV rows serve as the reference for both reports.
TEST(SimSketch, SeasonsBeyondTheBoundGivePercentilesWithinTheErrorOfTheExactOnes) {
  struct Case {
    const char* name;
    std::vector<std::string> model;
    bool intervals;  // the seasons support the intervals of the means
    bool reset = false;  // under a reset rule
  };
  const Case cases[] = {
      {"market", {"--odds", "lognormal:2.0,0.5", "--plus", "1000", "--flat-stake", "100"}, false},
      {"reset rule",
       {"--odds", "lognormal:2.0,0.5", "--plus", "1000", "--reset-after", "4", "--reset-above", "6000",
        "--flat-stake", "100"},
       false,
       true},
      {"long odds, large stakes",
       {"--odds", "lognormal:2.6,0.9", "--plus", "20000", "--flat-stake", "1000"},
       false},
      {"short seasons",
       {"--odds", "uniform:3.0,3.0", "--plus", "100", "--races-per-day", "2", "--flat-stake", "100"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    // Season 5,000 is dumped because it lies well past the 700 that the second run may keep, so
    // its report line must come out the same without that season being held. Both runs share one
    // folder and one season.csv; only the report lines are compared.
    std::vector<std::string> args = {"--type", "U", "--popularity", "2", "--min-odd", "2.0", "--pn", "50000",
                                     "--simulate", "6000", "--days", "3", "--bankroll", "5000,40000",
                                     "--seed", "5", "--dump-season", "5000", "season.csv"};
    args.insert(args.end(), c.model.begin(), c.model.end());
    std::vector<std::string> exact_args = args, sketched_args = args;
    // Only the exact run asks for the CSV, since a row per season is refused beyond the bound. The
    // other run also uses three threads, so the equalities below cover the merging of work as
    // well.
    for (const char* a : {"--csv", "seasons.csv"}) exact_args.emplace_back(a);
    for (const char* a : {"--exact-seasons", "700", "--threads", "3"}) sketched_args.emplace_back(a);
    const RunResult exact = RunSim(exact_args, dir.Path());
    const RunResult sketched = RunSim(sketched_args, dir.Path());
    ASSERT_EQ(exact.status, 0) << exact.err;
    ASSERT_EQ(sketched.status, 0) << sketched.err;
    const auto rows = CsvRows(dir.Path() / "seasons.csv");
    ASSERT_EQ(rows.size(), 6000u);

    EXPECT_NE(sketched.out.find("more than 700 seasons: each percentile is within 1/4,096"), std::string::npos);
    EXPECT_EQ(exact.out.find("each percentile is within"), std::string::npos);

    // Percentiles, computed from every season's row.
    struct Figure {
      const char* label;
      int column;
      // Decides the sort direction, so that the last value is the worst one for each figure. For
      // the final balance, p90 is thus the balance that 90% of the seasons reach or exceed.
      bool lower_is_worse;
    };
    const Figure figures[] = {{"final balance", 2, true},
                              {"drawdown from a peak", 5, false},
                              {"fall below the start", 4, false},
                              {"largest stake", 6, false},
                              {"longest run of misses", 7, false}};
    std::vector<Figure> spreads(std::begin(figures), std::end(figures));
    // These two columns are looked up by name, and only for the case with a reset rule; the
    // figures above use fixed positions.
    if (c.reset) {
      spreads.push_back({"resets", int(ColumnOf(dir.Path() / "seasons.csv", "resets")), false});
      spreads.push_back({"loss locked in by resets", int(ColumnOf(dir.Path() / "seasons.csv", "locked_in")), false});
    }
    for (const Figure& f : spreads) {
      std::vector<int64_t> v;
      for (const auto& row : rows) v.push_back(std::stoll(row[std::size_t(f.column)]));
      std::sort(v.begin(), v.end());
      if (f.lower_is_worse) std::reverse(v.begin(), v.end());
      // With 6,000 rows the ranks are 3,000, 5,400 and 5,940, that is indexes 2,999, 5,399 and
      // 5,939.
      const std::vector<int64_t> want = {v[NearestRank(v.size(), 0.5) - 1], v[NearestRank(v.size(), 0.9) - 1],
                                         v[NearestRank(v.size(), 0.99) - 1], v.back()};
      EXPECT_EQ(SpreadCells(exact.out, f.label), want) << f.label;
      const std::vector<int64_t> got = SpreadCells(sketched.out, f.label);
      ASSERT_EQ(got.size(), 4u) << f.label;
      for (int k = 0; k < 3; ++k) ExpectWithinError(got[std::size_t(k)], want[std::size_t(k)], f.label);
      EXPECT_EQ(got[3], want[3]) << f.label << ": the worst is exact";
    }
    // The bankroll for a 5% and a 1% ruin, with the ends of its interval.
    for (const char* share : {"  5%  ", "  1%  "}) {
      const std::vector<std::string> e = Words(LineWith(exact.out, share));
      const std::vector<std::string> s = Words(LineWith(sketched.out, share));
      ASSERT_EQ(e.size(), 5u);
      ASSERT_EQ(s.size(), 5u);
      // Words 1, 2 and 4 are the amounts: the bankroll and the two ends of its interval. Word 0 is
      // the share itself and word 3 is not compared.
      for (std::size_t i : {1, 2, 4}) ExpectWithinError(Money(s[i]), Money(e[i]), share);
    }
    // Counts and means: as the exact run gives them.
    for (const char* label : {"bankroll 5,000 ", "bankroll 40,000 ", "expected profit per season", "per race:",
                              "measured over the seasons' stakes", "refused passes",
                              "season 5,000 (3 days) written"}) {
      EXPECT_EQ(LineWith(sketched.out, label), LineWith(exact.out, label));
    }
    // The days to ruin of each bankroll, from the rows' days of ruin: the
    // same with every season kept and in the sketch.
    for (const int64_t b : {5000, 40000}) {
      const std::size_t day_col = ColumnOf(dir.Path() / "seasons.csv", "ruined_day_" + std::to_string(b));
      std::vector<int64_t> days;
      for (const auto& row : rows) {
        // Ruin is strict: a season whose fall equals the bankroll exactly is not ruined and must
        // leave its day empty.
        EXPECT_EQ(!row[day_col].empty(), std::stoll(row[4]) > b) << "a day exactly when the fall passes " << b;
        if (!row[day_col].empty()) days.push_back(std::stoll(row[day_col]));
      }
      std::sort(days.begin(), days.end());
      // Called only in the branch where days is not empty, as NearestRank requires.
      const auto at = [&](double p) { return Grouped(days[NearestRank(days.size(), p) - 1]); };
      const std::string days_text =
          days.empty() ? "(no season ruined)"
                       : "earliest " + Grouped(days.front()) + ", p10 " + at(0.1) + ", median " + at(0.5) +
                             ", p90 " + at(0.9) + ", latest " + Grouped(days.back()) + "  (" +
                             Grouped(int64_t(days.size())) + " seasons)";
      for (const RunResult* run : {&exact, &sketched}) {
        // The flat stake's part of the report has lines with the same bankroll labels, so the
        // search is confined to this block.
        const std::string block = Block(run->out, "days to ruin", "bankroll for a probability");
        EXPECT_NE(LineWith(block, "bankroll " + Grouped(b) + " ").find(days_text), std::string::npos)
            << days_text << "\n" << block;
      }
    }
    // The flat stake on the same races: every line as the exact run gives
    // it, its counts those of the rows, its profit (0.775 - 1) x its stakes.
    const std::string flat = Block(exact.out, "flat stake of ", "\nseason ");
    EXPECT_EQ(Block(sketched.out, "flat stake of ", "\nseason "), flat);
    const std::size_t final_col = ColumnOf(dir.Path() / "seasons.csv", "flat_final");
    const std::size_t fall_col = ColumnOf(dir.Path() / "seasons.csv", "flat_fall");
    const std::size_t staked_col = ColumnOf(dir.Path() / "seasons.csv", "flat_staked");
    int64_t ahead = 0, above5000 = 0, above40000 = 0, staked = 0;
    for (const auto& row : rows) {
      // Each comparison adds 0 or 1. Both kinds are strict, so a season that ends level is not
      // ahead.
      ahead += std::stoll(row[final_col]) > 0;
      above5000 += std::stoll(row[fall_col]) > 5000;
      above40000 += std::stoll(row[fall_col]) > 40000;
      staked += std::stoll(row[staked_col]);
    }
    // string_view makes the == below compare the text; with const char* it would compare
    // addresses.
    for (const std::string_view text : {"bankroll 5,000 ", "bankroll 40,000 ", "ahead: "}) {
      const int64_t count = text == "ahead: " ? ahead : text == "bankroll 5,000 " ? above5000 : above40000;
      EXPECT_NE(LineWith(flat, std::string(text)).find(Grouped(count) + " of 6,000 seasons"), std::string::npos)
          << text << " " << count << "\n" << flat;
    }
    // With a mean of 1,000 staked per season, for example, the report must show -225.
    EXPECT_NE(flat.find("expected profit per season: " + Grouped(std::llround(-0.225 * double(staked) / 6000.0))),
              std::string::npos)
        << flat;
    if (c.reset) {
      for (const char* label : {"resets per season", "loss locked in per season"}) {
        EXPECT_EQ(LineWith(sketched.out, label), LineWith(exact.out, label));
      }
    }
    if (c.intervals) {
      for (const char* label : {"expected profit per season", "per race:", "measured over the seasons' stakes"}) {
        EXPECT_NE(LineWith(exact.out, label).find("(95% CI "), std::string::npos) << LineWith(exact.out, label);
      }
    }
  }
}

// Two Plus values give two rows. At 3,000 seasons against a bound of 400, only the two percentile
// columns may differ, and only within the error; the other cells must match as text.
TEST(SimSketch, SweepBeyondTheBoundGivesTheRowsOfTheExactSweep) {
  TempFolder dir;
  const std::vector<std::string> args = {"--type", "U", "--popularity", "2", "--plus", "1000", "--min-odd", "2.0", "--pn", "50000",
                                         "--simulate", "3000", "--days", "3", "--bankroll", "5000", "--seed", "5",
                                         "--odds", "lognormal:2.0,0.5", "--sweep", "plus=500,1000"};
  std::vector<std::string> exact_args = args, sketched_args = args;
  for (const char* a : {"--csv", "exact.csv"}) exact_args.emplace_back(a);
  for (const char* a : {"--csv", "sketched.csv", "--exact-seasons", "400"}) sketched_args.emplace_back(a);
  const RunResult e = RunSim(exact_args, dir.Path()), k = RunSim(sketched_args, dir.Path());
  ASSERT_EQ(e.status, 0) << e.err;
  ASSERT_EQ(k.status, 0) << k.err;
  const auto exact = CsvRows(dir.Path() / "exact.csv"), sketched = CsvRows(dir.Path() / "sketched.csv");
  ASSERT_EQ(exact.size(), 2u);
  ASSERT_EQ(sketched.size(), exact.size());
  for (std::size_t r = 0; r < exact.size(); ++r) {
    ASSERT_EQ(sketched[r].size(), exact[r].size());
    for (std::size_t c = 0; c < exact[r].size(); ++c) {
      if (c == 5 || c == 6) {  // median final balance, p99 drawdown
        ExpectWithinError(std::stoll(sketched[r][c]), std::stoll(exact[r][c]), "sweep column " + std::to_string(c));
      } else {
        EXPECT_EQ(sketched[r][c], exact[r][c]) << "row " << r << " column " << c;
      }
    }
  }
}

// 300 seasons against a bound of 200 must end as bad usage, with a message that names the bound.
TEST(SimSketch, CsvOfEverySeasonIsRefusedBeyondTheBound) {
  TempFolder dir;
  const RunResult r = RunSim({"--type", "U", "--popularity", "2", "--plus", "1000", "--min-odd", "2.0",
                              "--simulate", "300", "--exact-seasons", "200", "--odds", "lognormal:2,0.5",
                              "--csv", "out.csv"},
                             dir.Path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--csv writes a row a season: at most 200 seasons"), std::string::npos) << r.err;
}

// The peak resident memory (kB) of korvu-sim simulating seasons.
long PeakKilobytes(const std::string& seasons) {
  const std::vector<std::string> args = {
      SimExe().string(), "--type", "U", "--popularity", "2", "--plus", "1000", "--min-odd", "2.0",
      "--odds", "lognormal:2.0,0.5", "--days", "1", "--races-per-day", "1", "--threads", "2",
      "--exact-seasons", "2000", "--simulate", seasons, "--quiet"};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must stay alive and unchanged until execv.
  // The list is built before the fork, so the child has nothing to allocate.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and buffered output copied from
    // the test process, and 127 turns into -2 in the parent.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // Failures come back as negative numbers, which the caller's checks for a peak above 0 turn into
  // test failures.
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -2;
  return usage.ru_maxrss;
}

TEST(SimSketch, PeakMemoryDoesNotGrowWithTheSeasonsBeyondTheBound) {
  // AddressSanitizer keeps freed memory in quarantine: peaks say nothing.
  if (e2e::kAddressSanitizer) {
    GTEST_SKIP() << "peak memory is not measured under AddressSanitizer";
  }
  // Both runs lie beyond the bound of 2,000 seasons, so the program's fixed memory cancels out in
  // the difference and only growth with the seasons remains.
  const long small = PeakKilobytes("20000");
  const long large = PeakKilobytes("500000");
  ASSERT_GT(small, 0);
  ASSERT_GT(large, 0);
  // Every season kept would take 480,000 x at least 200 bytes more (96 MB).
  EXPECT_LT(large - small, 8 * 1024) << "peak " << small << " kB for 20,000 seasons, " << large
                                     << " kB for 500,000";
}

}  // namespace
}  // namespace korvu::sim_test
