// korvu-sim --sweep: every combination runs the very seasons a simulation of
// those settings runs (the same random streams), so each row of the sweep
// equals the figures worked out from that simulation's own seasons; the
// rows are sorted by the chosen measure; value lists and ranges expand as
// written, bad ones are named, and axes the odds model cannot tell apart
// (popularity, bet type) are refused; the heatmap has a cell for every pair
// of its two axes; the progress line stays off a pipe and within a narrow
// terminal. The combinations share one set of threads (SimulateEach): each
// still comes out exactly as a simulation of its settings alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "sim/sim_support.h"
#include "sim/stats/Simulation.h"
#include "sim/stats/Sweep.h"

namespace korvu {
namespace {

using e2e::RunResult;
using e2e::TempFolder;
using sim_test::CsvRows;
using sim_test::RunSim;

// The sweep and simulation tests build their command lines from this list, run the program in a
// temporary folder and judge it by exit status, output text and the files it leaves there. Some
// tests overwrite values by position: 5 is the plus value, 7 the min-odd value and 13 the number
// of days, so these indexes must move with any option inserted before them. The fixed seed lets
// separate runs be compared figure by figure.
const std::vector<std::string> kGroup = {"--type", "U", "--popularity", "2", "--plus", "1000",
                                         "--min-odd", "2.0", "--pn", "0", "--odds",
                                         "lognormal:2.0,0.5", "--days", "30", "--seed", "13",
                                         "--quiet"};

// args is taken by value, so kGroup itself stays unchanged, and the additions go to the end, which
// keeps the positions of the base options valid in the result.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Columns of a sweep's CSV after its axes.
enum { kSeasons, kRuin, kRuinLow, kRuinHigh, kMedian, kP99Drawdown, kProfit };

TEST(SimSweep, EachRowIsTheSimulationOfItsSettingsOnTheSameSeasons) {
  TempFolder dir;
  const RunResult sweep = RunSim(With(kGroup, {"--simulate", "150", "--bankroll", "30000", "--sweep",
                                               "plus=500,2000", "--sweep", "min-odd=1.5:2.5:1.0",
                                               "--csv", "sweep.csv"}),
                                 dir.Path());
  ASSERT_EQ(sweep.status, 0) << sweep.err;
  const auto rows = CsvRows(dir.Path() / "sweep.csv");
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& row : rows) {
    const std::string plus = row[0], min_odd = row[1];
    std::vector<std::string> args = kGroup;
    args[5] = plus;
    args[7] = min_odd;
    const RunResult sim = RunSim(With(args, {"--simulate", "150", "--csv", "seasons.csv"}), dir.Path());
    ASSERT_EQ(sim.status, 0) << sim.err;
    const auto seasons = CsvRows(dir.Path() / "seasons.csv");
    ASSERT_EQ(seasons.size(), 150u);
    // final_balance, fall, drawdown: columns 2, 4, 5 of a simulation's CSV.
    std::vector<double> finals, drawdowns;
    double staked = 0;
    int ruined = 0;
    for (const auto& s : seasons) {
      finals.push_back(std::stod(s[2]));
      drawdowns.push_back(std::stod(s[5]));
      staked += std::stod(s[10]);
      ruined += std::stoll(s[4]) > 30000;
    }
    std::sort(finals.begin(), finals.end(), std::greater<double>());
    std::sort(drawdowns.begin(), drawdowns.end());
    // Nearest rank: the ceil(n p)-th value.
    const auto rank = [](const std::vector<double>& v, double p) {
      return v[static_cast<std::size_t>(std::ceil(p * double(v.size()))) - 1];
    };
    const std::string what = "plus " + plus + " min-odd " + min_odd;
    EXPECT_EQ(std::stoi(row[2 + kSeasons]), 150) << what;
    EXPECT_NEAR(std::stod(row[2 + kRuin]), ruined / 150.0, 1e-6) << what;
    EXPECT_EQ(std::stod(row[2 + kMedian]), rank(finals, 0.5)) << what;
    EXPECT_EQ(std::stod(row[2 + kP99Drawdown]), rank(drawdowns, 0.99)) << what;
    // The market returns 0.775 a unit staked on quinella: the expected
    // profit is (0.775 - 1) x the seasons' mean stakes.
    EXPECT_NEAR(std::stod(row[2 + kProfit]), (0.775 - 1) * staked / 150.0, 0.006) << what;
  }
}

// What a season's figures come to, member by member.
auto Figures(const sim::SeasonResult& s) {
  return std::make_tuple(s.Stream, s.FinalPN, s.LowestPN, s.LowestDay, s.LowestRace, s.Fall, s.Drawdown,
                         s.LargestStake, s.LongestMisses, s.DeepestStep, s.Races, s.Staked, s.Hits,
                         s.StakedAmount, s.Returned, s.PaidOutsideAmount, s.Days, s.RuinDay, s.RuinRace,
                         s.RefusalKind, s.RefusalDay, s.RefusalRace, s.StakeBeyondRange, s.PaidOutside);
}

TEST(SimSweep, EveryCaseOfOneRunIsTheSimulationOfItsSettingsAlone) {
  using namespace sim;
  RaceModel model;
  model.Kind = RaceModel::Kind::kMarket;
  model.ReturnRate = 0.775;
  model.Odds = {OddsDistribution::Kind::kLognormal, 2.0, 0.5};
  std::vector<GroupSettings> settings;
  for (int32_t plus : {500, 1000, 5000}) {
    GroupSettings s;
    s.Group = "3";
    s.Ledger.Active = "True";
    s.Ledger.Type = "U";
    s.Ledger.Popularity = 2;
    s.Ledger.Plus = plus;
    s.Ledger.MinOdd = "2.0";
    settings.push_back(s);
  }
  std::vector<SimulationCase> cases;
  for (const GroupSettings& s : settings) cases.push_back({&s, &model});
  const struct {
    int64_t seasons;
    int threads;
    int64_t exact_limit, kept_paths;
    std::optional<int64_t> stop_at;
  } plans[] = {
      {40, 1, 1'000'000, 0, std::nullopt},
      {40, 6, 1'000'000, 4, std::nullopt},
      {40, 6, 25, 2, 300000},  // beyond 25 seasons a sketch, and a sample of the first 25
      {3, 7, 1'000'000, 0, std::nullopt},  // more threads than a case has seasons
  };
  bool refusal_seen = false;
  for (const auto& p : plans) {
    SimulationPlan plan;
    plan.Seasons = p.seasons;
    plan.Days = 100;
    plan.Seed = 11;
    plan.Threads = p.threads;
    plan.ExactLimit = p.exact_limit;
    plan.KeptPaths = p.kept_paths;
    plan.StopAt = p.stop_at;
    plan.Bankrolls = {300000};
    const std::string what = std::to_string(p.seasons) + " seasons on " + std::to_string(p.threads) + " threads";
    std::vector<SimulationResult> each(cases.size());
    std::vector<int> calls(cases.size(), 0);
    std::atomic<int64_t> progress{0};
    SimulateEach(cases, plan, &progress, [&](std::size_t i, SimulationResult& r) {
      ++calls[i];  // each case once, from one thread
      each[i] = std::move(r);
    });
    EXPECT_EQ(progress.load(), p.seasons * int64_t(cases.size())) << what;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(what + ", case " + std::to_string(i));
      EXPECT_EQ(calls[i], 1);
      const SimulationResult alone = Simulate(settings[i], model, plan, nullptr);
      const SimulationResult& got = each[i];
      EXPECT_FALSE(got.Cancelled);
      ASSERT_EQ(got.Seasons.size(), alone.Seasons.size());
      for (std::size_t k = 0; k < alone.Seasons.size(); ++k) {
        EXPECT_EQ(Figures(got.Seasons[k]), Figures(alone.Seasons[k])) << "season " << k;
      }
      EXPECT_EQ(got.Paths, alone.Paths);
      EXPECT_EQ(got.Paths.size(), std::size_t(std::min(p.kept_paths, p.seasons)));
      EXPECT_EQ(got.FirstRefusalSeason, alone.FirstRefusalSeason);
      EXPECT_EQ(got.FirstRefusal.has_value(), alone.FirstRefusal.has_value());
      if (got.FirstRefusal && alone.FirstRefusal) {
        EXPECT_EQ(got.FirstRefusal->Message, alone.FirstRefusal->Message);
        EXPECT_EQ(got.FirstRefusal->Day, alone.FirstRefusal->Day);
        EXPECT_EQ(got.FirstRefusal->Race, alone.FirstRefusal->Race);
      }
      refusal_seen = refusal_seen || got.FirstRefusalSeason >= 0;
      ASSERT_EQ(got.Sketch.has_value(), p.seasons > p.exact_limit);
      if (got.Sketch) {
        const SweepRow a = SummarizeSketch(*got.Sketch, 300000), b = SummarizeSketch(*alone.Sketch, 300000);
        EXPECT_EQ(got.Sketch->Seasons, p.seasons);
        EXPECT_EQ(std::make_tuple(got.Sketch->Ruined, got.Sketch->Refused, got.Sketch->Staked, got.Sketch->Hits),
                  std::make_tuple(alone.Sketch->Ruined, alone.Sketch->Refused, alone.Sketch->Staked,
                                  alone.Sketch->Hits));
        EXPECT_EQ(std::make_tuple(a.Ruin->Value, a.MedianFinal, a.P99Drawdown, a.Profit.Value, a.Refused),
                  std::make_tuple(b.Ruin->Value, b.MedianFinal, b.P99Drawdown, b.Profit.Value, b.Refused));
      }
    }
  }
  // The seasons above include refused passes, so the first refusal of a
  // case is put together from the threads' own.
  EXPECT_TRUE(refusal_seen);
}

TEST(SimSweep, ACancelledRunFinishesEveryCaseAsCancelled) {
  using namespace sim;
  RaceModel model;
  model.Kind = RaceModel::Kind::kMarket;
  model.ReturnRate = 0.775;
  model.Odds = {OddsDistribution::Kind::kLognormal, 2.0, 0.5};
  GroupSettings s;
  s.Group = "3";
  s.Ledger.Active = "True";
  s.Ledger.Type = "U";
  s.Ledger.Popularity = 2;
  s.Ledger.Plus = 1000;
  s.Ledger.MinOdd = "2.0";
  const std::vector<SimulationCase> cases(4, SimulationCase{&s, &model});
  SimulationPlan plan;
  plan.Seasons = 50;
  plan.Threads = 3;
  const std::atomic<bool> cancel{true};
  std::atomic<int64_t> progress{0};
  std::vector<int> cancelled(cases.size(), 0);
  SimulateEach(
      cases, plan, &progress, [&](std::size_t i, SimulationResult& r) { cancelled[i] += r.Cancelled ? 1 : 100; },
      &cancel);
  EXPECT_EQ(cancelled, std::vector<int>(cases.size(), 1));
  EXPECT_EQ(progress.load(), 0);
}

TEST(SimSweep, RowsAreSortedBestFirstByTheChosenMeasure) {
  TempFolder dir;
  const struct {
    const char* sort;
    int column;
    bool lower_is_better;
  } cases[] = {{"ruin", kRuin, true},
               {"median", kMedian, false},
               {"p99-drawdown", kP99Drawdown, true},
               {"profit", kProfit, false}};
  for (const auto& c : cases) {
    const RunResult r = RunSim(With(kGroup, {"--simulate", "60", "--bankroll", "50000", "--sweep",
                                             "plus=100,300,1000,3000,5000,10000", "--sweep",
                                             "min-odd=1.5,3.0", "--sort", c.sort, "--csv", "s.csv"}),
                               dir.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = CsvRows(dir.Path() / "s.csv");
    ASSERT_EQ(rows.size(), 12u) << c.sort;
    bool varies = false;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const double a = std::stod(rows[i - 1][2 + c.column]), b = std::stod(rows[i][2 + c.column]);
      EXPECT_TRUE(c.lower_is_better ? a <= b : a >= b) << c.sort << " row " << i;
      varies = varies || a != b;
    }
    EXPECT_TRUE(varies) << c.sort << ": every row alike shows no order";
    // The table on standard output lists the rows in the same order.
    const std::size_t first = r.out.find("\n" + rows[0][0] + " ");
    const std::size_t last = r.out.find("\n" + rows.back()[0] + " ");
    EXPECT_NE(first, std::string::npos) << r.out;
    EXPECT_LE(first, last) << r.out;
  }
}

TEST(SimSweep, ValueListsAndRangesExpandAsWrittenAndBadOnesAreNamed) {
  TempFolder dir;
  const RunResult r = RunSim(With(kGroup, {"--simulate", "3", "--sweep", "min-odd=1.5:3.0:0.5", "--sweep",
                                           "plus=4..5", "--sweep", "type=K", "--csv", "s.csv"}),
                             dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> combos;
  for (const auto& row : CsvRows(dir.Path() / "s.csv")) combos.push_back(row[0] + " " + row[1] + " " + row[2]);
  std::sort(combos.begin(), combos.end());
  std::vector<std::string> expected;
  for (const char* m : {"1.5", "2.0", "2.5", "3.0"}) {
    for (const char* p : {"4", "5"}) expected.push_back(std::string(m) + " " + p + " K");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(combos, expected);

  const struct {
    std::vector<std::string> args;
    const char* message;
  } bad[] = {
      {{"--sweep", "stake=1,2"}, "no such setting 'stake'"},
      {{"--sweep", "plus=1.5,2"}, "'1.5' is no whole number"},
      {{"--sweep", "min-odd=3.0:1.0:0.5"}, "B must not be below A"},
      {{"--sweep", "min-odd=1.0:2.0:0"}, "the step must be above 0"},
      {{"--sweep", "popularity=0"}, "popularity is outside 1 to 5"},
      {{"--sweep", "type=X"}, "type X is none of"},
      {{"--sweep", "plus=1,2", "--sort", "ruin"}, "--sort ruin needs --bankroll"},
      {{"--sweep", "plus=1,2", "--chart", "h.svg"}, "heatmap of two --sweep axes"},
      {{"--sweep", "plus=1,2", "--sweep", "plus=3"}, "given twice"},
  };
  for (const auto& b : bad) {
    const RunResult e = RunSim(With(With(kGroup, {"--simulate", "3"}), b.args), dir.Path());
    EXPECT_EQ(e.status, 2) << b.message;
    EXPECT_NE(e.err.find(b.message), std::string::npos) << e.err;
  }
}

// Every odds model offers one race's odds whatever the popularity and the
// bet type: a sweep over them would show rows that differ by the return
// rate alone, so it is refused, in both languages, before anything runs;
// an axis of one value is only that setting.
TEST(SimSweep, PopularityAndBetTypeAxesTheOddsCannotTellApartAreRefused) {
  TempFolder dir;
  const std::string ini = std::string(KORVU_SOURCE_DIR) + "/examples/KorvuG.ini";
  const std::string races = std::string(KORVU_SOURCE_DIR) + "/examples/races.csv";
  const std::vector<std::string> group = {"--ini", ini, "--group", "3", "--simulate", "50", "--bankroll",
                                          "200000", "--seed", "7", "--quiet"};
  const std::vector<std::vector<std::string>> models = {
      {"--fit", races}, {"--odds", "lognormal:2.0,0.5"}, {"--bootstrap", races}};
  const std::vector<std::vector<std::string>> axes = {
      {"--sweep", "popularity=1..5", "--sweep", "type=T,F,W,U,K"},
      {"--sweep", "popularity=1,2"},
      {"--sweep", "plus=500,1000", "--sweep", "type=U,K"},
  };
  for (const auto& model : models) {
    for (const auto& axis : axes) {
      const RunResult r = RunSim(With(With(group, model), axis), dir.Path());
      const std::string what = model[0] + " " + axis[1];
      EXPECT_EQ(r.status, 2) << what << "\n" << r.out;
      EXPECT_EQ(r.out, "") << what;
      EXPECT_NE(r.err.find("\xE4\xBA\xBA\xE6\xB0\x97\xE3\x83\xBB\xE5\x88\xB8\xE7\xA8\xAE\xE3\x81\x94\xE3\x81"
                           "\xA8\xE3\x81\xAE\xE3\x82\xAA\xE3\x83\x83\xE3\x82\xBA\xE3\x81\x8C\xE3\x81\x82\xE3\x82"
                           "\x8A\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93 no odds per popularity or bet type"),
                std::string::npos)
          << what << ": " << r.err;  // 人気・券種ごとのオッズがありません
    }
  }
  // One popularity and one type in a sweep are the group's settings.
  const RunResult one = RunSim(With(With(group, models[1]), {"--sweep", "plus=500,1000", "--sweep", "popularity=3",
                                                              "--sweep", "type=K", "--csv", "one.csv"}),
                               dir.Path());
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(CsvRows(dir.Path() / "one.csv").size(), 2u);
}

TEST(SimSweep, TheHeatmapHasACellForEveryPairOfItsAxes) {
  TempFolder dir;
  const RunResult r = RunSim(With(kGroup, {"--simulate", "5", "--sweep", "plus=100,200,300", "--sweep",
                                           "min-odd=1.5,2.5", "--sweep", "type=K", "--chart", "h.svg"}),
                             dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = e2e::ReadBytes(dir.Path() / "h.svg").value_or("");
  std::size_t cells = 0;
  for (std::size_t at = svg.find("class=\"cell\""); at != std::string::npos;
       at = svg.find("class=\"cell\"", at + 1)) {
    ++cells;
  }
  EXPECT_EQ(cells, 6u);
  EXPECT_NE(svg.find(">min-odd</text>"), std::string::npos);
  EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);
}

// What korvu-sim draws on a terminal of 50 columns (script gives it one),
// its standard output dropped.
std::string OnANarrowTerminal(const std::vector<std::string>& args, const e2e::fs::path& dir) {
  // The width is set inside the terminal that script creates, before the program starts there.
  // Arguments are wrapped in single quotes for the shell, so none may contain a single quote.
  std::string command = "stty cols 50; '" + sim_test::SimExe().string() + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " >/dev/null";
  // script copies what the terminal shows to its own standard output, which is what gets returned.
  // -q drops its own messages, -e passes on the command's exit status, and /dev/null takes the log
  // file.
  const RunResult tty = e2e::RunProgram("/usr/bin/script", {"-q", "-e", "-c", command, "/dev/null"}, dir);
  EXPECT_EQ(tty.status, 0) << tty.err;
  return tty.out;
}

// ASSERT_NE needs a function returning void, and it leaves only this helper, not the calling test.
void ExpectOneLineWithin49Columns(const std::string& shown) {
  ASSERT_NE(shown.find("% "), std::string::npos) << "no progress was drawn: " << shown;
  EXPECT_NE(shown.find(" left "), std::string::npos) << shown;
  // Equal positions mean one newline at most; with none, both searches return npos.
  EXPECT_EQ(shown.find('\n'), shown.rfind('\n')) << "the progress line wrapped or was repeated on new lines";
  std::size_t start = 0;
  for (std::size_t at = shown.find('\r'); at != std::string::npos; at = shown.find('\r', start)) {
    // A redraw runs from one carriage return to the next return or newline. In "\rabc\rde\n" the
    // lengths are 4 - 0 - 1 = 3 and 7 - 4 - 1 = 2. The limit of 49 keeps the last of the 50
    // columns free.
    const std::size_t next = shown.find_first_of("\r\n", at + 1);
    EXPECT_LE((next == std::string::npos ? shown.size() : next) - at - 1, 49u);
    start = at + 1;
  }
}

TEST(SimSweep, ProgressStaysOffAPipeAndWithinANarrowTerminal) {
  TempFolder dir;
  std::vector<std::string> sweep =
      With(kGroup, {"--simulate", "300", "--threads", "1", "--sweep", "plus=100..112", "--sweep",
                    "min-odd=1.5,2.0,2.5"});
  sweep[13] = "100";  // days
  sweep.erase(std::find(sweep.begin(), sweep.end(), "--quiet"));
  const RunResult piped = RunSim(sweep, dir.Path());
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  ExpectOneLineWithin49Columns(OnANarrowTerminal(sweep, dir.Path()));

  // The line counts seasons as they finish, not combinations: it shows
  // before the first of two long combinations is done.
  std::vector<std::string> two =
      With(kGroup, {"--simulate", "12000", "--threads", "1", "--sweep", "plus=100,200"});
  two[13] = "100";
  two.erase(std::find(two.begin(), two.end(), "--quiet"));
  const std::string shown = OnANarrowTerminal(two, dir.Path());
  ExpectOneLineWithin49Columns(shown);
  EXPECT_NE(shown.find(" / 24,000 seasons 0 / 2 com"), std::string::npos) << shown;

  // A simulation without a sweep draws its bar the same way.
  std::vector<std::string> seasons = With(kGroup, {"--simulate", "15000", "--threads", "1"});
  seasons[13] = "100";
  seasons.erase(std::find(seasons.begin(), seasons.end(), "--quiet"));
  ExpectOneLineWithin49Columns(OnANarrowTerminal(seasons, dir.Path()));
}

TEST(SimSweep, ReplayOfALargeFileShowsProgressOffAPipeAndWithinANarrowTerminal) {
  TempFolder dir;
  // 1,200,000 races on which the progression stays small: odds 2.5 to 3.5,
  // every other race a hit.
  std::string races = "day,odds,result\n";
  // A fixed start makes the file the same on every run; the unsigned multiplication wraps modulo
  // 2^64 by definition.
  uint64_t state = 3;
  for (int d = 1; d <= 100000; ++d) {
    for (int r = 0; r < 12; ++r) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      // The digit is 0 to 5, so odds lie between 3.0 and 3.5. High bits are used because the low
      // bits of such a generator repeat after short cycles.
      const std::string odds = "3." + std::to_string((state >> 33) % 6);
      // Bit 60 decides between a hit, which repeats the odds as the result, and a miss, written
      // 0.0. The first state is 2088359638719790806, which gives the digit 5 and a set bit, hence
      // the line "1,3.5,3.5".
      races += std::to_string(d) + "," + odds + "," + ((state >> 60) % 2 ? odds : "0.0") + "\n";
    }
  }
  e2e::WriteBytes(dir.Path() / "big.csv", races);
  const std::vector<std::string> replay = {"--type", "U", "--popularity", "2", "--plus", "100",
                                           "--min-odd", "2.0", "--pn", "50000", "big.csv"};
  const RunResult piped = RunSim(replay, dir.Path());
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  ExpectOneLineWithin49Columns(OnANarrowTerminal(replay, dir.Path()));
}

}  // namespace
}  // namespace korvu
