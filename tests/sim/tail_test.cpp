// The tail of a season, where a progression's risk lives: a stake beyond
// the 32-bit range that korvu cannot compute ruins every bankroll, a hit
// korvu refuses to book is paid as the pool pays it, a replay ends at its
// ruin without placing the stake, and inputs that would mislead the figures
// are refused or named.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Convert.h"
#include "sim/sim_support.h"

namespace korvu::sim_test {
namespace {

// Columns of a simulation's --csv output.
enum SeasonCol { kSFinal = 2, kSStaked = 10, kSPaidBack = 11, kSRefusal = 14, kSBeyond = 17, kSPaidByPool = 18 };

// The line of text that starts with head (without its newline), or "".
std::string LineWith(const std::string& text, const std::string& head) {
  const std::size_t at = text.find(head);
  if (at == std::string::npos) return "";
  return text.substr(at, text.find('\n', at) - at);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// 1234567 -> "1,234,567".
std::string Grouped(long long value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), ",");
  return (value < 0 ? "-" : "") + digits;
}

// 必要資金 ... 1%, the bankroll line of a 1% ruin.
std::string OnePercentLine(const std::string& out) {
  const std::size_t block = out.find("bankroll for a probability of ruin of");
  if (block == std::string::npos) return "";
  return LineWith(out.substr(block), "  1%");
}

TEST(SimTail, AStakeBeyondThe32BitRangeRuinsEveryBankroll) {
  TempFolder dir;
  // Odds 1.2 multiply the amount to recover by 6 a miss: the fifth miss in
  // a row asks for about 3.9 billion, beyond what korvu can compute.
  const std::vector<std::string> base = {"--type", "U", "--popularity", "2", "--plus", "100000",
                                         "--min-odd", "1.1", "--odds", "uniform:1.2,1.2", "--days",
                                         "1", "--races-per-day", "12", "--seed", "1", "--simulate",
                                         "20000", "--bankroll", "1000000000,1000000000000", "--quiet"};
  std::vector<std::string> exact = base;
  exact.insert(exact.end(), {"--csv", "s.csv"});
  const RunResult r = RunSim(exact, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  int beyond = 0;
  for (const auto& row : CsvRows(dir.Path() / "s.csv")) {
    if (row[kSBeyond] != "1") continue;
    ++beyond;
    EXPECT_EQ(row[kSRefusal], "range");
  }
  ASSERT_GT(beyond, 200);  // more than 1% of the seasons
  const std::string count = " of 20,000 seasons";
  // Exactly: stakes of 500,100, 3,000,600, 18,003,600, 108,021,600 and
  // 648,129,600 after 0 to 4 misses; a hit on the last two pays 100,000,000
  // or more, which ends the season; a sixth stake (3,888,777,600) is beyond
  // the range. A hit has probability 0.775 / 1.2.
  const double hit = 0.775 / 1.2;
  double runs[6] = {1, 0, 0, 0, 0, 0};  // seasons going on, by misses in a row
  double exact_ruin = 0;
  for (int race = 0; race < 12; ++race) {
    double next[6] = {0, 0, 0, 0, 0, 0};
    exact_ruin += runs[5];
    for (int m = 0; m < 5; ++m) {
      if (m < 3) next[0] += runs[m] * hit;
      next[m + 1] += runs[m] * (1 - hit);
    }
    std::copy(next, next + 6, runs);
  }
  {
    const std::string line = LineWith(r.out, "\xE8\xB3\x87\xE9\x87\x91 bankroll 1,000,000,000 ");
    double value = 0, low = 0, high = 0;
    ASSERT_EQ(std::sscanf(line.substr(line.find("1,000,000,000") + 13).c_str(), "%lf%% (%lf%% to %lf%%)", &value,
                          &low, &high),
              3)
        << line;
    EXPECT_LE(low, 100 * exact_ruin) << line;
    EXPECT_GE(high, 100 * exact_ruin) << line;
  }
  // Every finite fall here is below 1,000,000,000: both bankrolls are ruined
  // by exactly the seasons beyond the range.
  for (const char* bankroll : {"1,000,000,000 ", "1,000,000,000,000 "}) {
    const std::string line = LineWith(r.out, std::string("\xE8\xB3\x87\xE9\x87\x91 bankroll ") + bankroll);
    EXPECT_TRUE(Has(line, "  " + Grouped(beyond) + count)) << line << "\n" << beyond;
  }
  EXPECT_TRUE(Has(OnePercentLine(r.out), "cannot be computed: beyond the 32-bit range")) << r.out;
  EXPECT_TRUE(Has(LineWith(r.out, "\xE5\xBF\x85\xE8\xA6\x81\xE8\xB3\x87\xE9\x87\x91 fall below the start"),
                  "\xE7\xAF\x84\xE5\x9B\xB2\xE5\xA4\x96 beyond"))  // 範囲外
      << r.out;

  // The same seasons summed up in bounded memory give the same answers.
  std::vector<std::string> sketched = base;
  sketched.insert(sketched.end(), {"--exact-seasons", "1000"});
  const RunResult s = RunSim(sketched, dir.Path());
  ASSERT_EQ(s.status, 0) << s.err;
  for (const char* head : {"  \xE8\xB3\x87\xE9\x87\x91 bankroll 1,000,000,000 ", "  \xE8\xB3\x87\xE9\x87\x91 bankroll 1,000,000,000,000 "}) {
    EXPECT_EQ(LineWith(s.out, head), LineWith(r.out, head));
  }
  EXPECT_EQ(OnePercentLine(s.out), OnePercentLine(r.out));

  // Stopped at a bankroll, such a stake is the season's ruin.
  std::vector<std::string> stopped = base;
  stopped.erase(stopped.end() - 3, stopped.end() - 1);  // no --bankroll
  stopped.insert(stopped.end(), {"--stop-at", "1000000000"});
  const RunResult t = RunSim(stopped, dir.Path());
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_TRUE(Has(LineWith(t.out, "\xE7\xA0\xB4\xE7\x94\xA3 ruined (stopped at --stop-at): "),
                  ": " + Grouped(beyond) + count))
      << t.out;
}

TEST(SimTail, AHitKorvuRefusesToBookIsPaidAndEndsItsSeason) {
  TempFolder dir;
  // A stake of 50,000,000 at odds 2.0 wins 100,000,000: a payout korvu's
  // ledger refuses (no whole-number text of eight digits), the pool pays.
  WriteBytes(dir.Path() / "races.csv", "odds,result\n2.0,2.0\n3.0,0.0\n");
  const std::vector<std::string> settings = {"--type", "T", "--popularity", "1", "--plus", "50000000"};
  std::vector<std::string> replay = settings;
  replay.insert(replay.end(), {"races.csv", "--csv", "r.csv"});
  const RunResult r = RunSim(replay, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = CsvRows(dir.Path() / "r.csv");
  ASSERT_EQ(rows.size(), 1u);  // nothing is run after it
  EXPECT_EQ(rows[0][kOutcome], "hit");
  EXPECT_EQ(rows[0][kPayout], "100000000");
  EXPECT_EQ(rows[0][kBalance], "50000000");
  EXPECT_TRUE(Has(LineWith(r.out, "\xE6\x9C\x80\xE7\xB5\x82\xE6\xAE\x8B\xE9\xAB\x98 final balance"), " 50,000,000"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "hit korvu refused to book: 100,000,000 paid by the pool")) << r.out;
  EXPECT_TRUE(Has(r.out, "refused pass: races.csv:2: column 2 (result)")) << r.out;
  replay.push_back("--whole-pass");
  EXPECT_EQ(RunSim(replay, dir.Path()).out, r.out);

  // Simulated seasons credit such payouts, and a dumped season that ended
  // in a refusal replays to the figures the simulation gave it.
  std::vector<std::string> simulate = {"--type", "T", "--popularity", "5", "--plus", "5000000",
                                       "--min-odd", "1.1", "--simulate", "30", "--days", "30",
                                       "--odds", "lognormal:0.4,0.3", "--seed", "9", "--quiet",
                                       "--csv", "s.csv"};
  const RunResult s = RunSim(simulate, dir.Path());
  ASSERT_EQ(s.status, 0) << s.err;
  const auto seasons = CsvRows(dir.Path() / "s.csv");
  std::size_t paid = seasons.size();
  for (std::size_t k = 0; k < seasons.size() && paid == seasons.size(); ++k) {
    if (seasons[k][kSRefusal] == "payout") paid = k;
  }
  ASSERT_LT(paid, seasons.size()) << s.out;
  const auto& season = seasons[paid];
  ASSERT_FALSE(season[kSPaidByPool].empty());
  EXPECT_GE(std::stoll(season[kSPaidBack]), std::stoll(season[kSPaidByPool]));
  EXPECT_GE(std::stoll(season[kSPaidByPool]), 100000000);
  simulate.insert(simulate.end(), {"--dump-season", std::to_string(paid + 1), "d.csv"});
  ASSERT_EQ(RunSim(simulate, dir.Path()).status, 0);
  const RunResult back = RunSim({"--type", "T", "--popularity", "5", "--plus", "5000000", "--min-odd",
                                 "1.1", "d.csv", "--quiet"},
                                dir.Path());
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_TRUE(Has(LineWith(back.out, "\xE6\x9C\x80\xE7\xB5\x82\xE6\xAE\x8B\xE9\xAB\x98 final balance"),
                  " " + Grouped(std::stoll(season[kSFinal]))))
      << back.out << "\n" << season[kSFinal];
  const double ratio = double(std::stoll(season[kSPaidBack])) / double(std::stoll(season[kSStaked]));
  char expected[32];
  std::snprintf(expected, sizeof expected, " %.3f", ratio);
  EXPECT_TRUE(Has(LineWith(back.out, "paid back per unit staked"), expected)) << back.out;
}

TEST(SimTail, AReplayEndsAtItsRuinWithoutPlacingTheStake) {
  TempFolder dir;
  // Stakes 1,000, 2,000 and 4,000 at odds 2.0; the third would take the
  // balance to -7,000, below a bankroll of 5,000, and would have won.
  WriteBytes(dir.Path() / "races.csv", "odds,result\n2.0,0.0\n2.0,0.0\n2.0,2.0\n");
  const RunResult r = RunSim({"--type", "T", "--popularity", "1", "--plus", "1000", "--stop-at", "5000",
                              "races.csv", "--csv", "r.csv", "--chart", "c.svg"},
                             dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = CsvRows(dir.Path() / "r.csv");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2][kOutcome], "ruined");
  EXPECT_EQ(rows[2][kStake], "4000");
  EXPECT_EQ(rows[2][kPayout], "");
  EXPECT_EQ(rows[2][kBalance], "-3000");
  const std::string row3 = LineWith(r.out, "     3  1            3");
  EXPECT_TRUE(Has(row3, "\xE7\xA0\xB4\xE7\x94\xA3 ruined")) << r.out;  // 破産
  EXPECT_FALSE(Has(row3, "8,000")) << row3;
  EXPECT_FALSE(Has(row3, "1,000")) << row3;
  EXPECT_TRUE(Has(LineWith(r.out, "\xE6\x9C\x80\xE7\xB5\x82\xE6\xAE\x8B\xE9\xAB\x98 final balance"), " -3,000"));
  // The chart ends at the balance before the stake, never back above 0:
  // 2,000 is a tick of the stake axis only (a win would put it on the
  // balance axis too).
  const std::string svg = e2e::ReadBytes(dir.Path() / "c.svg").value_or("");
  int ticks = 0;
  for (std::size_t at = svg.find(">2,000<"); at != std::string::npos; at = svg.find(">2,000<", at + 1)) ++ticks;
  EXPECT_EQ(ticks, 1) << svg;
}

TEST(SimInput, InputsThatWouldMisleadAreRefusedOrNamed) {
  using namespace std::string_literals;
  TempFolder dir;
  e2e::fs::create_directory(dir.Path() / "folder");
  WriteBytes(dir.Path() / "races.csv", "odds,result\n3.4,0.0\n");
  WriteBytes(dir.Path() / "nul.csv", "odds,result\n3.4,0.0\n2"s + '\0' + "1,0.0\n");
  const std::vector<std::string> group = {"--type", "U", "--popularity", "2", "--plus", "1000"};
  const std::vector<std::string> simulate = {"--simulate", "5", "--days", "2", "--quiet"};
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool simulates;
    int status;
    std::string text;     // in standard output (0) or error
    const char* absent;   // in neither
  } cases[] = {
      {"return rate above the least odds", {"--odds", "uniform:1.2,3.0", "--return-rate", "2.0"}, true, 2,
       "--return-rate 2.0: 2.000 is above the least odds offered, 1.2", ""},
      {"lognormal odds reach 1.1", {"--odds", "lognormal:2.0,0.5", "--return-rate", "1.2"}, true, 2,
       "above the least odds offered, 1.1", ""},
      {"a return rate the odds allow", {"--odds", "lognormal:2.0,0.5", "--return-rate", "1.1"}, true, 0,
       "return rate 1.100: given", ""},
      {"MU taken for the odds", {"--odds", "lognormal:7.4,0.5"}, true, 0,
       "MU is the logarithm of the odds: --odds lognormal:7.4,0.5 offers odds around 1636.0; "
       "for odds around 7.4 give lognormal:2.001,0.500",
       ""},
      {"MU as the logarithm", {"--odds", "lognormal:2.0,0.5"}, true, 0, "market model", "logarithm"},
      {"a folder as the race file", {"folder"}, false, 2, "korvu-sim: folder: cannot be read", ""},
      {"a folder to fit", {"--fit", "folder"}, true, 2, "korvu-sim: folder: cannot be read", ""},
      {"a folder as the settings file", {"--ini", "folder", "--group", "3", "races.csv"}, false, 2,
       "korvu-sim: folder: cannot be read", ""},
      {"a NUL byte in a row", {"nul.csv"}, false, 2,
       "nul.csv:3: column 1 (odds): '2"s + '\0' + "1' holds a blank, a control character or a quote", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    if (c.args[0] != "--ini") args.insert(args.begin(), group.begin(), group.end());
    if (c.simulates) args.insert(args.end(), simulate.begin(), simulate.end());
    const RunResult r = RunSim(args, dir.Path());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(Has(c.status == 0 ? r.out : r.err, c.text)) << "expected: " << c.text << "\ngot: " << r.out << r.err;
    if (*c.absent != '\0') {
      EXPECT_FALSE(Has(r.out + r.err, c.absent)) << r.out;
    }
  }
}

// korvu-sim under a memory limit it cannot keep: standard error and status.
TEST(SimInput, OutOfMemoryIsSaidAndExitsWith1) {
  if (e2e::kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
  }
  // Ten million seasons kept whole take gigabytes, on worker threads.
  const std::vector<std::string> args = {
      SimExe().string(), "--type", "U", "--popularity", "2", "--plus", "1000", "--odds",
      "lognormal:2,0.5", "--days", "1", "--simulate", "10000000", "--exact-seasons", "10000000",
      "--threads", "4", "--quiet"};
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{400u << 20, 400u << 20};
    setrlimit(RLIMIT_AS, &limit);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(err[1], 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(err[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
  close(err[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << text;
  EXPECT_EQ(WEXITSTATUS(status), 1) << text;
  // メモリが不足しています
  EXPECT_EQ(text,
            "korvu-sim: \xE3\x83\xA1\xE3\x83\xA2\xE3\x83\xAA\xE3\x81\x8C\xE4\xB8\x8D\xE8\xB6\xB3\xE3\x81\x97"
            "\xE3\x81\xA6\xE3\x81\x84\xE3\x81\xBE\xE3\x81\x99 (out of memory)\n");
}

// The chance of ending the season ahead stands beside the expected profit,
// counted from the seasons themselves (their final balance above the start),
// the same on the exact path and on the sketch of the seasons; the stakes'
// hit rate counts their hits.
TEST(SimAhead, TheChanceOfEndingAheadIsTheSeasonsThatEndAboveTheirStart) {
  TempFolder dir;
  const std::vector<std::string> base = {"--type", "U", "--popularity", "2", "--plus", "1000",
                                         "--pn", "20000", "--simulate", "300", "--odds",
                                         "uniform:2,4", "--days", "3", "--seed", "3", "--quiet"};
  std::vector<std::string> exact = base;
  exact.insert(exact.end(), {"--csv", "seasons.csv"});
  const RunResult r = RunSim(exact, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  int64_t ahead = 0, seasons = 0, hits = 0;
  for (const std::vector<std::string>& row : CsvRows(dir.Path() / "seasons.csv")) {
    ASSERT_GT(row.size(), 9u);
    ++seasons;
    ahead += std::stoll(row[2]) > 20000;  // final_balance
    hits += std::stoll(row[9]);           // hits
  }
  // The stakes' hit rate counts the seasons' hits.
  EXPECT_NE(r.out.find("hit rate of the stakes placed: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(" + GroupedDigits(hits) + " of "), std::string::npos) << r.out;
  ASSERT_EQ(seasons, 300);
  ASSERT_GT(ahead, 0);
  ASSERT_LT(ahead, 300) << "a case where some seasons end behind";
  const std::string counted = std::to_string(ahead) + " of 300 seasons";
  const std::size_t line = r.out.find("chance of ending the season ahead: ");
  ASSERT_NE(line, std::string::npos) << r.out;
  EXPECT_NE(r.out.substr(line, r.out.find('\n', line) - line).find(counted), std::string::npos)
      << r.out;
  EXPECT_LT(r.out.find("expected profit per season"), line) << "beside the expected profit";

  std::vector<std::string> sketched = base;
  sketched.insert(sketched.end(), {"--exact-seasons", "100"});
  const RunResult s = RunSim(sketched, dir.Path());
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_NE(s.out.find("ahead: "), std::string::npos);
  EXPECT_NE(s.out.find(counted), std::string::npos) << s.out;
}

}  // namespace
}  // namespace korvu::sim_test
