// korvu-sim runs plain races on the ledger's money rules and every other race
// as a whole pass; --whole-pass runs them all whole. The two must agree to
// the byte: the same report, the same per-race CSV (stakes, ledgers,
// judgements, payouts), the same refusal and exit status, on random race
// files near every boundary (the hit threshold, stake rounding, the odds
// floor, no odds, refunds and skips, 32-bit limits, payouts near
// 100,000,000) and with texts that only the whole pass takes, so that a run
// switches from the rules to the pass midway. Seasons are held the same way.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ledger/MoneyRules.h"
#include "sim/sim_support.h"

namespace korvu {
namespace {

using e2e::RunResult;
using e2e::TempFolder;
using e2e::WriteBytes;
using sim_test::RunSim;

class Draw {
 public:
  explicit Draw(uint64_t seed) : rng_(seed) {}
  int Below(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(Below(static_cast<int>(v.size())))];
  }
  std::string Decimal(int whole_max) {
    return std::to_string(1 + Below(whole_max)) + "." + std::to_string(Below(10));
  }
  // Odds: mostly ordinary, sometimes at a boundary.
  std::string Odds() {
    if (Chance(70)) return Decimal(Chance(80) ? 8 : 400);
    return Pick<std::string>({"0.0", "1.0", "1.1", "1.2", "1.7", "0.5", "00.0", "2.50", "1e2",
                              "99999999", "2147483647", "1.00000000001", "3.0"});
  }
  std::string Result(const std::string& odds) {
    if (Chance(45)) return "0.0";
    if (Chance(40)) return odds == "0.0" ? "0.0" : odds;
    return Pick<std::string>({"-1.0", "-10.0", "-5.0", "0.95", "0.9", "0.90000000001", "1.0",
                              "99999999.9", "1e8", "123456.785", "0.0", "5.5"});
  }

 private:
  std::mt19937_64 rng_;
};

RunResult RunOnce(std::vector<std::string> args, const e2e::fs::path& dir, bool whole,
              const std::string& csv, std::string* csv_bytes) {
  args.insert(args.end(), {"--csv", csv});
  if (whole) args.push_back("--whole-pass");
  const RunResult r = RunSim(args, dir);
  *csv_bytes = e2e::ReadBytes(dir / csv).value_or("<no csv>");
  return r;
}

// Runs both ways and returns the money rules' run.
RunResult ExpectSame(const std::vector<std::string>& args, const e2e::fs::path& dir,
                     const std::string& what) {
  std::string rules_csv, whole_csv;
  const RunResult rules = RunOnce(args, dir, false, "rules.csv", &rules_csv);
  const RunResult whole = RunOnce(args, dir, true, "whole.csv", &whole_csv);
  EXPECT_EQ(rules.status, whole.status) << what;
  EXPECT_EQ(rules.out, whole.out) << what;
  EXPECT_EQ(rules.err, whole.err) << what;
  EXPECT_EQ(rules_csv, whole_csv) << what;
  return rules;
}

TEST(SimMoneyRules, ReplaysAgreeWithTheWholePassOnRandomRaceFiles) {
  TempFolder dir;
  Draw draw(20261218);
  int refused = 0, switched = 0;
  for (int file = 0; file < 120; ++file) {
    std::string races = "day,odds,result\n";
    const int days = 1 + draw.Below(12);
    // Some files hold a text that only the whole pass takes on some day.
    const bool odd_text = draw.Chance(25);
    const int odd_day = draw.Below(days);
    switched += odd_text;
    for (int d = 0; d < days; ++d) {
      const int n = 1 + draw.Below(12);
      for (int r = 0; r < n; ++r) {
        std::string odds = draw.Odds();
        std::string result = draw.Result(odds);
        if (odd_text && d == odd_day && r == n / 2) {
          // Longer than the rules take, or no number at all.
          if (draw.Chance(50)) {
            odds = "000000000000000000000000000002.5";
          } else {
            result = draw.Chance(50) ? "x1" : "1.5.5";
          }
        }
        races += std::to_string(d + 1) + "," + odds + "," + result + "\n";
      }
    }
    WriteBytes(dir.Path() / "races.csv", races);
    const std::vector<std::string> args = {
        "--type", draw.Pick<std::string>({"T", "F", "W", "U", "K"}),
        "--popularity", std::to_string(1 + draw.Below(5)),
        "--plus", draw.Pick<std::string>({"100", "1000", "150", "0", "-500", "2147483647", "99999999"}),
        "--total", draw.Pick<std::string>({"0", "5000", "-100", "2147483000"}),
        "--step", draw.Pick<std::string>({"0", "3", "2147483647"}),
        "--min-odd", draw.Pick<std::string>({"1.0", "2.0", "1.5", "0.0", "1.05", "3"}),
        "--pn", draw.Pick<std::string>({"0", "100000", "-2147483000", "2147483000"}),
        "--lenient", "races.csv"};
    std::string line;
    for (const auto& a : args) line += a + " ";
    // A pass refused on its texts ends the replay with 1; one that reaches
    // a limit of korvu's ledger ends it with its figures.
    const RunResult r = ExpectSame(args, dir.Path(), "korvu-sim " + line + "\n" + races);
    refused += r.status == 1 || r.out.find("refused pass: ") != std::string::npos ||
               r.out.find("hit korvu refused to book") != std::string::npos;
    if (::testing::Test::HasFailure()) return;
  }
  // The draw reaches refusals and the switch to the whole pass.
  EXPECT_GT(refused, 10);
  EXPECT_GT(switched, 10);
}

TEST(SimMoneyRules, SeasonsAgreeWithTheWholePass) {
  TempFolder dir;
  const struct {
    std::vector<std::string> args;
  } cases[] = {
      // Ordinary seasons, some ruined.
      {{"--type", "U", "--popularity", "2", "--plus", "1000", "--min-odd", "2.0", "--pn", "0",
        "--simulate", "30", "--days", "20", "--odds", "lognormal:2.0,0.5", "--stop-at", "200000",
        "--seed", "4"}},
      // Large stakes: payouts of 100,000,000 and the 32-bit range refuse.
      {{"--type", "T", "--popularity", "5", "--plus", "5000000", "--min-odd", "1.1", "--pn", "0",
        "--simulate", "30", "--days", "30", "--odds", "lognormal:0.4,0.3", "--seed", "9"}},
      // The constant model with a floor below every odds.
      {{"--type", "K", "--popularity", "1", "--plus", "300", "--min-odd", "1.5", "--pn", "1000",
        "--simulate", "20", "--days", "10", "--odds", "uniform:1.1,6.0", "--hit-rate", "0.3",
        "--seed", "2"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--quiet");
    std::string line;
    for (const auto& a : args) line += a + " ";
    EXPECT_EQ(ExpectSame(args, dir.Path(), line).status, 0) << line;
  }
}

TEST(SimMoneyRules, AnIntegerArgumentIsItsOwnDecimalText) {
  const struct {
    int32_t value;
    const char* text;
    bool same;
  } cases[] = {{0, "0", true},    {0, "00", false},        {1, "1", true},
               {1, "01", false},  {12, "12", true},         {-1, "-1", true},
               {-1, "1", false},  {INT32_MIN, "-2147483648", true},
               {INT32_MAX, "2147483647", true}, {10, "1", false}, {7, "", false},
               {9, "9", true},    {5, "4", false},         {-5, "5", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IntegerArg(c.value).IsText(c.text), c.same) << c.value << " '" << c.text << "'";
  }
}

}  // namespace
}  // namespace korvu
