// A 95% interval korvu-sim prints holds the exact value in at least 90% of
// seeds, or its line says that it cannot be trusted and why (信頼できない
// unreliable). The cases are progressions whose exact expectations are
// worked out by hand: odds always 3.0 on win (return rate 0.80, so a hit
// has probability 4/15), Plus 100, so that the stake is the least multiple
// of 100 of at least (Total + 100) / 2 and a miss adds it to Total. The
// expected stakes of a season follow from the distribution of Total race by
// race; the expected profit is -0.2 times them (each unit staked returns
// 0.80), the return 0.80:
//
//   32 races (4 days of 8): expected stakes 53,040.149, profit -10,608.030,
//     -331.501 a race. The stakes grow by half after each miss while a miss
//     has probability 11/15: a few long runs carry the sum, and the sample
//     cannot support a normal interval.
//   6 races (2 days of 3): expected stakes 1,033.680, profit -206.736,
//     -34.456 a race; the stakes stay small and the intervals hold.
//
// 200 seeds of each by default; KORVU_COVERAGE_SEEDS=N runs N.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/sim_support.h"

namespace korvu::sim_test {
namespace {

// 信頼できない
constexpr const char* kUnreliable = "\xE4\xBF\xA1\xE9\xA0\xBC\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xAA\xE3\x81\x84 unreliable: ";

int64_t Seeds() {
  const char* text = std::getenv("KORVU_COVERAGE_SEEDS");
  return text != nullptr && *text != '\0' ? std::strtoll(text, nullptr, 10) : 200;
}

// "-10,829" -> -10829.
double Number(std::string text) {
  std::string digits;
  for (char c : text) {
    if (c != ',') digits += c;
  }
  return std::stod(digits);
}

// A figure as a line prints it: "VALUE (95% CI LOW to HIGH)" or "VALUE
// (信頼できない unreliable: why)" right after head.
struct Printed {
  bool found = false, unreliable = false, interval = false;
  std::string why;
  double value = 0, low = 0, high = 0;
};

Printed FigureAfter(const std::string& out, const std::string& head) {
  Printed p;
  const std::size_t at = out.find(head);
  if (at == std::string::npos) return p;
  p.found = true;
  const std::string rest = out.substr(at + head.size(), out.find('\n', at) - at - head.size());
  p.value = Number(rest.substr(0, rest.find(' ')));
  const std::size_t ci = rest.find("(95% CI ");
  if (ci != std::string::npos && ci == rest.find('(')) {
    const std::size_t to = rest.find(" to ", ci);
    p.low = Number(rest.substr(ci + 8, to - ci - 8));
    p.high = Number(rest.substr(to + 4, rest.find(')', to) - to - 4));
    p.interval = true;
  }
  const std::size_t why = rest.find(kUnreliable);
  if (why != std::string::npos && why == rest.find('(') + 1) {
    p.unreliable = true;
    p.why = rest.substr(why);
  }
  return p;
}

TEST(SimInterval, EveryPrinted95PercentIntervalHoldsTheExactValueOrSaysItCannot) {
  const struct {
    const char* name;
    const char* days;
    const char* races;
    double profit, per_race;
    bool light;  // the sample supports an interval: it is given
  } cases[] = {
      {"32 races", "4", "8", -10608.029886, -331.500934, false},
      {"6 races", "2", "3", -206.735987, -34.455998, true},
  };
  const struct {
    const char* head;
    int exact;  // 0: the profit, 1: per race, 2: the return
  } figures[] = {{"expected profit per season: ", 0},
                 {"per race:   ", 1},
                 {"measured over the seasons' stakes: ", 2}};
  const int64_t seeds = Seeds();
  e2e::TempFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t holds_or_says[3] = {0, 0, 0}, given[3] = {0, 0, 0};
    for (int64_t seed = 1; seed <= seeds; ++seed) {
      const RunResult r = RunSim({"--type", "T", "--popularity", "2", "--plus", "100", "--min-odd", "1.1", "--pn",
                                  "0", "--odds", "uniform:3.0,3.0", "--days", c.days, "--races-per-day", c.races,
                                  "--simulate", "2000", "--seed", std::to_string(seed), "--quiet"},
                                 dir.Path());
      ASSERT_EQ(r.status, 0) << r.err;
      for (const auto& f : figures) {
        const Printed p = FigureAfter(r.out, f.head);
        ASSERT_TRUE(p.found) << f.head << "\n" << r.out;
        ASSERT_TRUE(p.interval != p.unreliable) << "either an interval or why there is none: " << r.out;
        const double exact = f.exact == 0 ? c.profit : f.exact == 1 ? c.per_race : 0.80;
        // The printed ends are rounded: to a unit, a tenth, a thousandth.
        const double slack = f.exact == 0 ? 0.5 : f.exact == 1 ? 0.05 : 0.0005;
        if (p.interval) {
          ++given[f.exact];
          holds_or_says[f.exact] += p.low - slack <= exact && exact <= p.high + slack;
        } else {
          ++holds_or_says[f.exact];
          if (f.exact != 1) {
            EXPECT_NE(p.why.find("seasons carry"), std::string::npos) << "says why: " << p.why;
          }
        }
      }
    }
    for (const auto& f : figures) {
      EXPECT_GE(double(holds_or_says[f.exact]), 0.90 * double(seeds))
          << f.head << ": " << holds_or_says[f.exact] << " of " << seeds << " seeds";
      if (c.light) {
        EXPECT_GE(double(given[f.exact]), 0.90 * double(seeds)) << f.head << ": an interval in " << given[f.exact];
      }
    }
  }
}

// A return rate fitted from a race file is itself uncertain: the profit's
// interval takes the ends over the rate's 97.5% interval and the expected
// stakes' 97.5% interval. The file: 200 races at odds 4.0, every fifth a hit,
// so the payout per unit staked is 0.8 with a standard error of
// sqrt(512 / 199 / 200) = 0.113420; at 97.5% (z 2.2414) 0.546 to 1.054.
TEST(SimInterval, AFittedReturnRateCarriesItsUncertaintyIntoTheProfit) {
  e2e::TempFolder dir;
  std::string races = "odds,result\n";
  for (int k = 1; k <= 200; ++k) races += k % 5 == 0 ? "4.0,4.0\n" : "4.0,0.0\n";
  WriteBytes(dir.Path() / "races.csv", races);
  const RunResult r = RunSim({"--type", "U", "--popularity", "2", "--plus", "1000", "--min-odd", "2.0", "--pn", "0",
                              "--days", "2", "--races-per-day", "6", "--simulate", "4000", "--seed", "3", "--fit",
                              "races.csv", "--return-rate", "fit", "--quiet"},
                             dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  const Printed profit = FigureAfter(r.out, "expected profit per season: ");
  ASSERT_TRUE(profit.interval) << r.out;
  const std::string stakes_head = "the expected stakes per season, ";
  const std::size_t at = r.out.find(stakes_head);
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
  EXPECT_NE(line.find("(97.5% CI "), std::string::npos) << line;
  EXPECT_NE(line.find("the interval carries the fitted return rate's, 0.546 to 1.054 (97.5%)"), std::string::npos)
      << line;
  const Printed stakes = FigureAfter(line, stakes_head);
  const std::size_t ci = line.find("(97.5% CI ");
  const std::size_t to = line.find(" to ", ci);
  // With a rate below 1 and one above, both ends of the profit lie at the
  // stakes' upper end.
  const double stakes_high = Number(line.substr(to + 4, line.find(')', to) - to - 4));
  const double sd = std::sqrt(512.0 / 199.0 / 200.0);
  const double rate_low = 0.8 - 2.2414 * sd, rate_high = 0.8 + 2.2414 * sd;
  EXPECT_NEAR(profit.value, (0.8 - 1) * stakes.value, 1);
  EXPECT_NEAR(profit.low, (rate_low - 1) * stakes_high, 2);
  EXPECT_NEAR(profit.high, (rate_high - 1) * stakes_high, 2);
  EXPECT_GT(profit.high, 0) << "a rate of 1.054 would win";
}

}  // namespace
}  // namespace korvu::sim_test
