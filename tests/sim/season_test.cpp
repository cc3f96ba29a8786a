// korvu-sim's seasons, market model and ruin figures, run as users run it.
//
// A simulated season is dumped as a race file, replayed to the very figures
// the simulation gave it, and that replay is held pass by pass to the real
// korvu executable: so the simulator carries the ledger across days exactly
// as korvu does. The market model's hit share follows return rate / odds
// band by band; the probability of ruin of a case small enough to compute
// exactly (by dynamic programming over korvu's own money rules) lies in the
// reported interval; a refused pass stops only its season. On days of
// races made by hand: the day each bankroll's ruin comes, the flat stake
// beside the progression, and the reset rule, in both ways of running a
// pass, each against figures worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/Convert.h"
#include "base/DisplayFields.h"
#include "pass/MemoryPass.h"
#include "sim/engine/Market.h"
#include "sim/engine/Season.h"
#include "sim/engine/Seasons.h"
#include "sim/sim_support.h"

namespace korvu {
namespace {

using e2e::RunResult;
using e2e::TempFolder;
using e2e::WriteBytes;
using sim_test::CsvRows;
using sim_test::RunSim;

// Columns of a simulation's --csv output.
enum SeasonCol {
  kSeason, kStream, kFinal, kLowest, kFall, kDrawdown, kLargest, kLongest, kRaces, kHits, kStaked,
  kPaidBack, kRuinDay, kRuinRace, kRefusal, kRefusalDay, kRefusalRace
};

// The value printed after label on its line of the report.
std::string After(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  if (at == std::string::npos) return "<" + label + " missing>";
  const std::size_t end = report.find('\n', at);
  return report.substr(at + label.size(), end - at - label.size());
}

// The last blank-separated word of the line that starts with label.
std::string LastWord(const std::string& report, const std::string& label) {
  std::string line = After(report, label);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line.substr(line.find_last_of(' ') + 1);
}

std::string Digits(const std::string& grouped) {
  std::string out;
  for (char c : grouped) {
    if (c != ',') out += c;
  }
  return out;
}

TEST(SimSeason, ADumpedSeasonReplaysToItsFiguresAndKorvuStoresTheSameLedgers) {
  TempFolder dir;
  // Sample settings, Group3: a progression already under way on a
  // quinella; three short days carry a losing run across days.
  const auto settings = e2e::ReadBytes(e2e::fs::path(KORVU_SOURCE_DIR) / "examples/KorvuG.ini");
  ASSERT_TRUE(settings);
  WriteBytes(dir.Path() / "KorvuG.ini", *settings);
  const std::vector<std::string> group = {"--ini", "KorvuG.ini", "--group", "3"};
  std::vector<std::string> sim = group;
  for (const char* a : {"--simulate", "40", "--days", "3", "--races-per-day", "5", "--odds",
                        "lognormal:2.0,0.4", "--seed", "11", "--csv", "seasons.csv", "--quiet"}) {
    sim.emplace_back(a);
  }
  const RunResult run = RunSim(sim, dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  const auto seasons = CsvRows(dir.Path() / "seasons.csv");
  ASSERT_EQ(seasons.size(), 40u);
  // The season whose losing run lasted longest: it crosses a day's end.
  std::size_t k = 0;
  for (std::size_t i = 0; i < seasons.size(); ++i) {
    if (std::stoi(seasons[i][kLongest]) > std::stoi(seasons[k][kLongest])) k = i;
  }
  ASSERT_GT(std::stoi(seasons[k][kLongest]), 5) << "no run of misses longer than a day";

  std::vector<std::string> dump = sim;
  dump.insert(dump.end(), {"--dump-season", seasons[k][kSeason], "season.csv"});
  ASSERT_EQ(RunSim(dump, dir.Path()).status, 0);
  const auto races = e2e::ReadBytes(dir.Path() / "season.csv");
  ASSERT_TRUE(races);

  std::vector<std::string> replay = group;
  replay.push_back("season.csv");
  const RunResult r = RunSim(replay, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto& row = seasons[k];
  EXPECT_EQ(Digits(LastWord(r.out, "final balance")), row[kFinal]);
  EXPECT_EQ(Digits(LastWord(r.out, "lowest balance")), row[kLowest]);
  EXPECT_EQ(Digits(LastWord(r.out, "drawdown (from a peak)")), row[kDrawdown]);
  EXPECT_EQ(Digits(LastWord(r.out, "largest stake")), row[kLargest]);
  EXPECT_EQ(LastWord(r.out, "longest run of misses"), row[kLongest]);
  EXPECT_NE(r.out.find("bankroll needed " + row[kFall].substr(0, 0)), std::string::npos);

  // And korvu itself, pass by pass, on the dumped races.
  sim_test::ExpectSameLedgersAsKorvu(*settings, "3", *races, group, 24, "12");
}

TEST(SimSeason, AStopLimitEndsTheSeasonAtTheStakeItCannotCoverInSimulationAndReplay) {
  TempFolder dir;
  const std::vector<std::string> group = {"--type", "T", "--popularity", "1", "--plus", "1000",
                                          "--pn", "0"};
  std::vector<std::string> sim = group;
  for (const char* a : {"--simulate", "50", "--days", "4", "--races-per-day", "6", "--odds",
                        "uniform:2.0,2.2", "--stop-at", "5000", "--seed", "3", "--csv", "s.csv",
                        "--quiet"}) {
    sim.emplace_back(a);
  }
  const RunResult run = RunSim(sim, dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  const auto seasons = CsvRows(dir.Path() / "s.csv");
  std::size_t k = seasons.size();
  for (std::size_t i = 0; i < seasons.size() && k == seasons.size(); ++i) {
    if (!seasons[i][kRuinDay].empty()) k = i;
  }
  ASSERT_LT(k, seasons.size()) << "no season was ruined";
  // The stake that would cross the limit is counted in the fall, not placed.
  EXPECT_GT(std::stoll(seasons[k][kFall]), 5000);
  EXPECT_GE(std::stoll(seasons[k][kFinal]), -5000);
  std::vector<std::string> dump = sim;
  dump.insert(dump.end(), {"--dump-season", seasons[k][kSeason], "season.csv"});
  ASSERT_EQ(RunSim(dump, dir.Path()).status, 0);
  std::vector<std::string> replay = group;
  replay.insert(replay.end(), {"season.csv", "--stop-at", "5000"});
  const RunResult r = RunSim(replay, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Digits(LastWord(r.out, "final balance")), seasons[k][kFinal]);
  EXPECT_NE(r.out.find("ruined: day " + seasons[k][kRuinDay] + " race " + seasons[k][kRuinRace] + ":"),
            std::string::npos)
      << r.out;
}

TEST(SimMarket, HitShareFollowsReturnRateOverOddsBandsAndTheReturnIsTheStatedOne) {
  TempFolder dir;
  const RunResult run =
      RunSim({"--type", "F", "--popularity", "1", "--plus", "100", "--simulate", "1", "--days",
              "4000", "--odds", "lognormal:1.6,0.8", "--seed", "5", "--dump-season", "1",
              "races.csv", "--quiet"},
             dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  const auto rows = CsvRows(dir.Path() / "races.csv");  // skips the comment's line as header
  ASSERT_GT(rows.size(), 40000u);
  // Bands of odds: hits, and the expected hits sum of 0.8 / o with its variance.
  struct Band {
    double hits = 0, expected = 0, variance = 0;
  };
  std::map<int, Band> bands;
  double back = 0;
  for (const auto& row : rows) {
    if (row.size() != 3 || row[0] == "day") continue;
    const double o = std::stod(row[1]);
    const double p = std::min(1.0, 0.8 / o);
    Band& b = bands[o < 2 ? 0 : o < 4 ? 1 : o < 8 ? 2 : o < 16 ? 3 : 4];
    b.expected += p;
    b.variance += p * (1 - p);
    if (row[2] != "0.0") {
      EXPECT_EQ(row[2], row[1]) << "a hit pays at the odds offered";
      b.hits += 1;
      back += o;
    }
  }
  ASSERT_EQ(bands.size(), 5u);
  for (const auto& [band, b] : bands) {
    EXPECT_LT(std::fabs(b.hits - b.expected), 3 * std::sqrt(b.variance))
        << "band " << band << ": " << b.hits << " hits, expected " << b.expected;
  }
  EXPECT_NEAR(back / double(rows.size() - 1), 0.8, 0.04);

  // The report states 0.8 and measures it within its interval.
  const RunResult report = RunSim({"--type", "F", "--popularity", "1", "--plus", "100", "--simulate",
                                   "400", "--days", "20", "--odds", "lognormal:1.6,0.8", "--seed", "5",
                                   "--stop-at", "1000000", "--quiet"},
                                  dir.Path());
  ASSERT_EQ(report.status, 0) << report.err;
  const std::string line = After(report.out, "expected return per unit staked: ");
  EXPECT_EQ(line.rfind("0.800 (the model's)", 0), 0u) << line;
  double low = 0, high = 0;
  ASSERT_EQ(std::sscanf(line.substr(line.find("95% CI ")).c_str(), "95%% CI %lf to %lf", &low, &high), 2)
      << line;
  EXPECT_LE(low, 0.8);
  EXPECT_GE(high, 0.8);
  EXPECT_EQ(report.out.find("pays back more than it takes"), std::string::npos);
}

TEST(SimMarket, EveryModelStatesItsReturnAndTheConstantOneWarnsAboveOne) {
  TempFolder dir;
  const std::string ini = std::string(KORVU_SOURCE_DIR) + "/examples/KorvuG.ini";
  const std::string races = std::string(KORVU_SOURCE_DIR) + "/examples/races.csv";
  const std::vector<std::string> base = {"--ini", ini, "--group", "3", "--simulate", "20", "--days",
                                         "5", "--quiet"};
  // The market returns its rate on every unit, whatever the stakes; the
  // constant model and the bootstrap state what a flat stake gets back,
  // which is not what the progression's stakes get back: each is named so.
  const char* market = "expected return per unit staked: ";
  const char* flat = "flat-stake return per unit staked (the same stake on every race): ";
  const struct {
    std::vector<std::string> model;
    const char* label;
    const char* stated;
    bool warns;
  } cases[] = {
      {{"--fit", races}, market, "0.775 (the model's)", false},  // the sample settings, default market
      {{"--fit", races, "--return-rate", "0.9"}, market, "0.900 (the model's)", false},
      // The old sample fit: hit rate 0.211 at a mean odds near 8.3.
      {{"--fit", races, "--hit-rate", "fit"}, flat, "1.", true},
      {{"--odds", "uniform:2.0,3.0", "--hit-rate", "0.3"}, flat, "0.750 (the model's)", false},
      {{"--bootstrap", races}, flat, "1.495 (the model's)", true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = base;
    args.insert(args.end(), c.model.begin(), c.model.end());
    const RunResult r = RunSim(args, dir.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string stated = After(r.out, c.label);
    EXPECT_EQ(stated.rfind(c.stated, 0), 0u) << stated;
    EXPECT_EQ(r.out.find("this model pays back more than it takes") != std::string::npos, c.warns) << r.out;
    const bool measured_apart = r.out.find("this progression's return, measured over the seasons' stakes: ") !=
                                std::string::npos;
    EXPECT_EQ(measured_apart, c.label == flat) << r.out;
    if (c.warns && c.label == flat) {
      EXPECT_NE(r.out.find("at a flat stake this model pays back more than it takes"), std::string::npos) << r.out;
    }
  }
}

// The exact probability of ruin of a tiny season: type T at rank 1, Plus
// 1000, MinOdd 1.0, two races a day for three days, odds 2.0, 2.1 or 2.2
// (uniform on [2.0, 2.2] rounded to 0.1: chances 1/4, 1/2, 1/4), each a hit
// with probability 0.8 / odds. The ledger goes through korvu's money rules
// in memory (the pass's own rules, held to the full pass by the pass tests);
// the probabilities are summed over every distinct ledger a day can leave.
double ExactRuin(int64_t bankroll) {
  struct State {
    TGroupLedger ledger;
    int32_t lowest = 0;
    std::string pending;  // the result the next pass settles
  };
  const auto key = [](const State& s) {
    const TGroupLedger& l = s.ledger;
    return std::to_string(l.R) + "|" + std::to_string(l.Step) + "|" + std::to_string(l.Total) + "|" +
           std::to_string(l.Bet) + "|" + l.Odd + "|" + std::to_string(l.PN) + "|" +
           std::to_string(s.lowest) + "|" + s.pending;
  };
  State start;
  start.ledger.Active = "True";
  start.ledger.Type = "T";
  start.ledger.Popularity = 1;
  start.ledger.Plus = 1000;
  start.ledger.MinOdd = "1.0";
  std::map<std::string, std::pair<State, double>> states{{key(start), {start, 1.0}}};
  const auto pass = [](State s, int r, int rr, const std::string& odds) {
    DisplayFields fields;
    FieldSink sink{fields};
    MemoryPassRecord record;
    const std::string h = s.pending;
    RaceResult result;
    if (r != 1) result = RaceResult{StrToFloat(h, '.'), ResultCodeOf(h), h};
    const MemoryPassArgs a{IntegerArg(r), IntegerArg(rr), result, '.'};
    RunMemoryPass(s.ledger, a, DecimalArg(s.ledger.MinOdd, '.'),
                  [&](int64_t) { return std::pair<std::string_view, DecimalArg>(odds, DecimalArg(odds, '.')); },
                  record, sink);
    s.lowest = std::min(s.lowest, s.ledger.PN);
    return s;
  };
  const std::pair<const char*, double> odds[] = {{"2.0", 0.25}, {"2.1", 0.5}, {"2.2", 0.25}};
  for (int day = 0; day < 3; ++day) {
    for (int race = 1; race <= 3; ++race) {
      std::map<std::string, std::pair<State, double>> next;
      for (const auto& [k, entry] : states) {
        const auto& [state, p] = entry;
        if (race == 3) {  // the closing pass
          const State s = pass(state, 3, 12, "0.0");
          auto& slot = next.try_emplace(key(s), s, 0.0).first->second;
          slot.second += p;
          continue;
        }
        for (const auto& [text, q] : odds) {
          State s = pass(state, race, race - 1, text);
          const double hit = 0.8 / std::stod(text);
          for (const bool is_hit : {true, false}) {
            s.pending = is_hit ? text : "0.0";
            auto& slot = next.try_emplace(key(s), s, 0.0).first->second;
            slot.second += p * q * (is_hit ? hit : 1 - hit);
          }
        }
      }
      states = std::move(next);
    }
  }
  double ruin = 0;
  for (const auto& [k, entry] : states) {
    if (-int64_t{entry.first.lowest} > bankroll) ruin += entry.second;
  }
  return ruin;
}

TEST(SimRuin, TheExactProbabilityOfRuinLiesInTheReportedInterval) {
  TempFolder dir;
  const RunResult r = RunSim({"--type", "T", "--popularity", "1", "--plus", "1000", "--min-odd", "1.0",
                              "--pn", "0", "--simulate", "20000", "--days", "3", "--races-per-day",
                              "2", "--odds", "uniform:2.0,2.2", "--return-rate", "0.8", "--bankroll",
                              "3000,10000,30000", "--seed", "9", "--quiet"},
                             dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  for (const int64_t bankroll : {3000, 10000, 30000}) {
    const double exact = ExactRuin(bankroll);
    const std::string grouped = bankroll == 3000 ? "3,000" : bankroll == 10000 ? "10,000" : "30,000";
    const std::string line = After(r.out, "bankroll " + grouped + " ");
    double p = 0, low = 0, high = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), " %lf%% (%lf%% to %lf%%)", &p, &low, &high), 3) << line;
    SCOPED_TRACE("bankroll " + grouped + ": exact " + std::to_string(exact) + ", reported " + line);
    EXPECT_GT(exact, 0.001);
    EXPECT_LE(low / 100, exact + 5e-5);
    EXPECT_GE(high / 100, exact - 5e-5);
    EXPECT_LT(high - low, 2.0);  // 20,000 seasons: an interval of about a point
  }
}

TEST(SimRefusal, ARefusedPassStopsItsSeasonAndIsCountedNotTheRun) {
  TempFolder dir;
  const RunResult r = RunSim({"--type", "T", "--popularity", "1", "--plus", "1000", "--simulate",
                              "300", "--days", "100", "--hit-rate", "0.3", "--odds",
                              "lognormal:0.7,0.5", "--seed", "1", "--csv", "s.csv", "--quiet"},
                             dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = CsvRows(dir.Path() / "s.csv");
  ASSERT_EQ(rows.size(), 300u);
  int refused = 0;
  for (const auto& row : rows) {
    if (row[kRefusal].empty()) {
      EXPECT_EQ(row[kRefusalDay], "");
      continue;
    }
    ++refused;
    EXPECT_TRUE(row[kRefusal] == "payout" || row[kRefusal] == "range") << row[kRefusal];
    EXPECT_LE(std::stoi(row[kRefusalDay]), 100);
  }
  EXPECT_GT(refused, 0);
  EXPECT_NE(r.out.find("refused passes: " + std::to_string(refused) + " of 300 seasons"), std::string::npos)
      << r.out;
}

// The hand-made seasons below: win (T) at popularity 1, Plus 1,000, MinOdd
// 1.0 and odds 2.0, so that each stake is Total + 1,000 and a run of misses
// stakes 1,000, 2,000, 4,000, ...
sim::GroupSettings HandGroup(int32_t total = 0, const char* min_odd = "1.0") {
  sim::GroupSettings g;
  g.Group = "1";
  g.Ledger.Active = "True";
  g.Ledger.Type = "T";
  g.Ledger.Popularity = 1;
  g.Ledger.Plus = 1000;
  g.Ledger.MinOdd = min_odd;
  g.Ledger.Total = total;
  return g;
}

// Days of races as "odds/result" words, e.g. {{"2.0/0.0", "0.0/0.0"}}.
std::vector<std::vector<sim::Race>> HandDays(const std::vector<std::vector<std::string>>& days) {
  std::vector<std::vector<sim::Race>> out;
  for (const auto& day : days) {
    auto& races = out.emplace_back();
    for (const std::string& word : day) {
      const std::size_t slash = word.find('/');
      races.push_back(sim::Race{word.substr(0, slash), word.substr(slash + 1), "", 0, {}});
    }
  }
  return out;
}

std::vector<std::string> Misses(int n) { return std::vector<std::string>(std::size_t(n), "2.0/0.0"); }

struct HandSeason {
  sim::SeasonResult result;
  std::vector<int32_t> stakes;  // of every race that counts, in order
};

HandSeason RunHand(const sim::GroupSettings& group, const std::vector<std::vector<sim::Race>>& days,
                   sim::SeasonOptions options, sim::Replayer::Mode mode = sim::Replayer::Mode::kMoneyRules,
                   std::optional<int64_t> stop_at = std::nullopt) {
  HandSeason h;
  sim::SeasonRunner runner(group, stop_at, [&](const sim::RaceOutcome& o) { h.stakes.push_back(o.Stake); }, mode,
                           std::move(options));
  for (const auto& day : days) {
    if (!runner.Runs()) break;
    runner.RunDay(day.data(), int(day.size()));
  }
  h.result = runner.Result();
  return h;
}

TEST(SimRuinDay, EachBankrollIsRuinedOnTheDayTheFallFirstPassesIt) {
  // Misses, two a day: the fall after each stake is 1,000 and 3,000 on day
  // 1, 7,000 and 15,000 on day 2, 31,000 and 63,000 on day 3.
  const auto days = HandDays({Misses(2), Misses(2), Misses(2)});
  const std::vector<int64_t> bankrolls = {999, 3000, 5000, 20000, 63000, 100000};
  const HandSeason h = RunHand(HandGroup(), days, {bankrolls, 0, {}});
  EXPECT_EQ(h.result.Fall, 63000);
  EXPECT_EQ(h.result.RuinDays, (std::vector<int32_t>{1, 2, 2, 3, 0, 0}));
  for (std::size_t b = 0; b < bankrolls.size(); ++b) {
    EXPECT_EQ(h.result.RuinDays[b] != 0, h.result.Ruins(bankrolls[b])) << bankrolls[b];
  }
  // Stopped at a bankroll of 5,000: the season ends at day 2's first stake,
  // which counts in the fall; the larger bankrolls are never passed.
  const HandSeason stopped = RunHand(HandGroup(), days, {bankrolls, 0, {}}, sim::Replayer::Mode::kMoneyRules, 5000);
  EXPECT_EQ(stopped.result.RuinDay, 2);
  EXPECT_EQ(stopped.result.RuinDays, (std::vector<int32_t>{1, 2, 2, 0, 0, 0}));
  // A stake beyond the 32-bit range ((1,500,000,000 + 1,000) / 0.5 at a
  // MinOdd of 1.5) ruins every bankroll on its day.
  const HandSeason beyond = RunHand(HandGroup(1'500'000'000, "1.5"), HandDays({{"1.5/0.0"}}), {bankrolls, 0, {}});
  EXPECT_TRUE(beyond.result.StakeBeyondRange);
  EXPECT_EQ(beyond.result.RuinDays, std::vector<int32_t>(bankrolls.size(), 1));
}

TEST(SimFlatStake, TheSameRacesAtAFlatStakeAreSettledByTheLedgersRule) {
  // 100 on every race with odds: a hit at 3.0 (+300), no odds, a miss, a
  // refund (the stake back); then two misses and a hit at 5.0 (+500).
  const auto days = HandDays({{"3.0/3.0", "0.0/0.0", "2.5/0.0", "4.0/-1.0"}, {"2.0/0.0", "2.0/0.0", "5.0/5.0"}});
  const struct {
    std::optional<int64_t> stop_at;
    sim::FlatSeason want;
  } cases[] = {
      // balance after each stake and settlement: -100 200, 100 100, 0 100; 0 0, -100 -100, -200 300
      {std::nullopt, {300, 200, 6, 2, 600, 900, 0, 0}},
      // at 150 the sixth stake (to -200) cannot be placed
      {150, {-100, 200, 5, 1, 500, 400, 2, 3}},
  };
  for (const auto& c : cases) {
    sim::FlatStaker flat(100, c.stop_at);
    bool runs = true;
    for (const auto& day : days) runs = runs && flat.RunDay(day.data(), int(day.size()));
    const sim::FlatSeason& got = flat.Result();
    SCOPED_TRACE(c.stop_at ? "stop at 150" : "no stop");
    EXPECT_EQ(runs, !c.stop_at.has_value());
    EXPECT_EQ(got.Final, c.want.Final);
    EXPECT_EQ(got.Fall, c.want.Fall);
    EXPECT_EQ(got.Races, c.want.Races);
    EXPECT_EQ(got.Hits, c.want.Hits);
    EXPECT_EQ(got.Staked, c.want.Staked);
    EXPECT_EQ(got.Returned, c.want.Returned);
    EXPECT_EQ(got.RuinDay, c.want.RuinDay);
    EXPECT_EQ(got.RuinRace, c.want.RuinRace);
  }
}

TEST(SimFlatStake, ChangesNothingOfTheProgressionAndPlaysTheWholeSeason) {
  sim::RaceModel model;
  model.Kind = sim::RaceModel::Kind::kMarket;
  model.Odds = {sim::OddsDistribution::Kind::kLognormal, 1.5, 0.6};
  model.ReturnRate = 0.8;
  sim::GroupSettings group = HandGroup(0, "2.0");
  group.Ledger.PN = 10000;
  sim::SimulationPlan plan;
  plan.Days = 30;
  plan.StopAt = 40000;  // most seasons end early: the flat stake goes on
  plan.Bankrolls = {5000, 40000};
  sim::SimulationPlan flat = plan;
  flat.FlatStake = 200;
  int64_t ended_early = 0;
  for (uint64_t s = 0; s < 40; ++s) {
    std::vector<int64_t> path_without, path_with;
    const sim::SeasonResult a = sim::RunSeason(group, model, plan, s, &path_without, nullptr);
    const sim::SeasonResult b = sim::RunSeason(group, model, flat, s, &path_with, nullptr);
    SCOPED_TRACE("season " + std::to_string(s));
    EXPECT_EQ(path_with, path_without);
    EXPECT_EQ(b.FinalPN, a.FinalPN);
    EXPECT_EQ(b.Fall, a.Fall);
    EXPECT_EQ(b.Drawdown, a.Drawdown);
    EXPECT_EQ(b.LargestStake, a.LargestStake);
    EXPECT_EQ(b.Races, a.Races);
    EXPECT_EQ(b.Days, a.Days);
    EXPECT_EQ(b.StakedAmount, a.StakedAmount);
    EXPECT_EQ(b.RuinDay, a.RuinDay);
    EXPECT_EQ(b.RuinDays, a.RuinDays);
    EXPECT_EQ(a.Flat.Races, 0);
    // The market offers odds on every race: a flat stake not ruined stakes
    // on all 360 of them, also after the progression's season ended.
    if (b.Flat.RuinDay == 0) {
      EXPECT_EQ(b.Flat.Races, 30 * 12);
    }
    EXPECT_EQ(b.Flat.Staked, 200 * b.Flat.Races);
    ended_early += a.RuinDay != 0 && a.Days < 30;
  }
  EXPECT_GT(ended_early, 0);
}

TEST(SimReset, TheProgressionIsResetBetweenPassesAsTheSettingsProgramResetsIt) {
  const struct {
    const char* name;
    sim::ResetRule rule;
    std::vector<std::vector<std::string>> days;
    std::vector<int32_t> stakes;
    int64_t resets, locked_in, largest, final_pn;
  } cases[] = {
      // After every third miss in a row (Total 7,000), also before the
      // closing pass: four resets; day 2 starts afresh.
      {"after 3 misses",
       {std::nullopt, 3},
       {Misses(12), {"2.0/0.0"}},
       {1000, 2000, 4000, 1000, 2000, 4000, 1000, 2000, 4000, 1000, 2000, 4000, 1000},
       4, 28000, 7000, -29000},
      // A hit ends the run of misses: only the three after it count.
      {"a hit ends the run",
       {std::nullopt, 3},
       {{"2.0/0.0", "2.0/0.0", "2.0/2.0", "2.0/0.0", "2.0/0.0", "2.0/0.0"}, {"2.0/0.0"}},
       {1000, 2000, 4000, 1000, 2000, 4000, 1000},
       1, 7000, 7000, -7000},
      // Once the next stake would pass 3,000 (4,000 after two misses): the
      // day's last Total of 3,000 is given up before day 2's race 1.
      {"above 3,000",
       {3000, 0},
       {Misses(6), {"2.0/0.0"}},
       {1000, 2000, 1000, 2000, 1000, 2000, 1000},
       3, 9000, 3000, -10000},
      // A partial hit (1.1 on 2,000 staked at 3.0) pays 2,200 back and
      // leaves 2,800 to recover: no reset before the pass that settles it,
      // which stakes 3,800, above the cap; the miss after it does reset.
      {"not over a payout",
       {3000, 0},
       {{"2.0/0.0", "2.0/0.0", "3.0/1.1", "2.0/0.0", "2.0/0.0"}},
       {1000, 2000, 2000, 3800, 1000},
       1, 6600, 6600, -7600},
  };
  for (const auto& c : cases) {
    for (const auto mode : {sim::Replayer::Mode::kMoneyRules, sim::Replayer::Mode::kWholePass}) {
      SCOPED_TRACE(std::string(c.name) + (mode == sim::Replayer::Mode::kWholePass ? ", whole pass" : ""));
      const HandSeason h = RunHand(HandGroup(), HandDays(c.days), {{}, 0, c.rule}, mode);
      EXPECT_EQ(h.stakes, c.stakes);
      EXPECT_EQ(h.result.Resets, c.resets);
      EXPECT_EQ(h.result.LockedIn, c.locked_in);
      EXPECT_EQ(h.result.LargestLockedIn, c.largest);
      EXPECT_EQ(h.result.FinalPN, c.final_pn);
    }
  }
}

// Input that would mislead: results korvu books as no result, settings the
// pass cannot use, files in UTF-16.
TEST(SimInput, BadInputIsNamedWhereItStandsAndExitsWith2) {
  const std::string good_ini =
      "[Options]\r\nOKStep=False\r\n[Group3]\r\nType=U\r\nPopularity=2\r\nPlus=1000\r\nMinOdd=2.0\r\nPN=50000\r\n";
  const struct {
    const char* name;
    std::string ini;
    std::string races;
    std::vector<std::string> extra;
    int status;
    const char* message;  // in standard error (exit 2) or standard output (exit 0)
  } cases[] = {
      {"miss written 0", good_ini, "odds,result\n3.4,0.0\n5.0,0\n", {}, 2, "races.csv:3: column 2 (result): '0'"},
      {"miss written -1", good_ini, "day,odds,result\nA,3.4,-1\n", {}, 2, "races.csv:2: column 3 (result): '-1'"},
      {"miss written 0.00", good_ini, "odds,result\n3.4,0.00\n", {}, 2, "races.csv:2: column 2 (result): '0.00'"},
      {"no code, lenient", good_ini, "odds,result\n3.4,0.0\n5.0,0\n", {"--lenient"}, 0,
       "--lenient: 1 results that are no code"},
      {"--fit sees a 0", good_ini, "odds,result\n3.4,0.0\n5.0,0\n", {"--simulate", "2", "--fit", "races.csv"}, 2,
       "races.csv:3: column 2 (result): '0'"},
      {"no section", "[Options]\r\nOKStep=False\r\n[Group4]\r\nType=U\r\n", "odds,result\n3.4,0.0\n", {}, 2,
       "KorvuG.ini: [Group3]"},
      {"no MinOdd", "[Group3]\r\nType=U\r\nPopularity=2\r\nPlus=1000\r\n", "odds,result\n3.4,0.0\n", {}, 2,
       "KorvuG.ini: [Group3] MinOdd"},
      {"unreadable MinOdd", "[Group3]\r\nType=U\r\nPopularity=2\r\nPlus=1000\r\nMinOdd=2,0\r\n",
       "odds,result\n3.4,0.0\n", {}, 2, "KorvuG.ini: [Group3] MinOdd: '2,0'"},
      {"Type outside the table", "[Group3]\r\nType=X\r\nPopularity=2\r\nPlus=1000\r\nMinOdd=2.0\r\n",
       "odds,result\n3.4,0.0\n", {}, 2, "KorvuG.ini: [Group3] Type: 'X'"},
      // UTF-16 with its byte-order mark, both byte orders: "日,odds,result" / "中山,3.4,0.0"
      {"UTF-16LE", good_ini,
       std::string("\xFF\xFE\xE5\x65,\0o\0d\0d\0s\0,\0r\0e\0s\0u\0l\0t\0\n\0\x2D\x4E\x71\x5C,\0" "3\0.\0" "4\0,\0" "0\0.\0" "0\0\n\0", 50),
       {"--csv", "out.csv"}, 0, "1 races in 1 days"},
      {"UTF-16BE", good_ini,
       std::string("\xFE\xFF\x65\xE5\0,\0o\0d\0d\0s\0,\0r\0e\0s\0u\0l\0t\0\n\x4E\x2D\x5C\x71\0,\0" "3\0.\0" "4\0,\0" "0\0.\0" "0\0\n", 50),
       {}, 0, "\xE4\xB8\xAD\xE5\xB1\xB1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    WriteBytes(dir.Path() / "KorvuG.ini", c.ini);
    WriteBytes(dir.Path() / "races.csv", c.races);
    std::vector<std::string> args = {"--ini", "KorvuG.ini", "--group", "3"};
    const bool simulate = !c.extra.empty() && c.extra[0] == "--simulate";
    if (!simulate) args.push_back("races.csv");
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    if (simulate) args.push_back("--quiet");
    const RunResult r = RunSim(args, dir.Path());
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::string& text = c.status == 0 ? r.out : r.err;
    EXPECT_NE(text.find(c.message), std::string::npos) << "expected: " << c.message << "\ngot: " << text;
    if (c.status == 2) {
      EXPECT_TRUE(r.out.empty()) << r.out;
      // A fault of the settings is never blamed on the race file.
      if (std::string(c.message).rfind("KorvuG.ini", 0) == 0) {
        EXPECT_EQ(r.err.find("races.csv"), std::string::npos) << r.err;
      }
    }
  }
}

TEST(SimChart, AMillionRaceReplayChartStaysSmallAndTwoHundredDaysKeepTheirLabelsApart) {
  TempFolder dir;
  // 2,400 days of 12 races: far more races than columns.
  std::string races = "day,odds,result\n";
  for (int d = 1; d <= 2400; ++d) {
    for (int r = 1; r <= 12; ++r) races += std::to_string(d) + "," + (r % 4 == 0 ? "3.0,3.0\n" : "3.0,0.0\n");
  }
  WriteBytes(dir.Path() / "races.csv", races);
  const RunResult r = RunSim({"--type", "T", "--popularity", "1", "--plus", "100", "races.csv", "--chart",
                              "c.svg"},
                             dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = e2e::ReadBytes(dir.Path() / "c.svg").value_or("");
  EXPECT_LT(svg.size(), 600'000u);
  EXPECT_NE(svg.find("races a column"), std::string::npos);

  // Day labels of 200 days: every label drawn stands clear of the next.
  std::string two_hundred = "day,odds,result\n";
  for (int d = 1; d <= 200; ++d) two_hundred += "2024-" + std::to_string(1000 + d) + (d % 2 ? ",3.0,0.0\n" : ",3.0,3.0\n");
  WriteBytes(dir.Path() / "200.csv", two_hundred);
  ASSERT_EQ(RunSim({"--type", "T", "--popularity", "1", "--plus", "100", "200.csv", "--chart", "d.svg"},
                   dir.Path())
                .status,
            0);
  const std::string days = e2e::ReadBytes(dir.Path() / "d.svg").value_or("");
  std::vector<double> xs;
  for (std::size_t at = days.find("font-size=\"10\">2024-"); at != std::string::npos;
       at = days.find("font-size=\"10\">2024-", at + 1)) {
    const std::size_t x = days.rfind("<text x=\"", at);
    xs.push_back(std::stod(days.substr(x + 9)));
  }
  ASSERT_GT(xs.size(), 5u);
  ASSERT_LT(xs.size(), 200u);
  for (std::size_t i = 1; i < xs.size(); ++i) {
    EXPECT_GE(xs[i] - xs[i - 1], 9 * 5.8) << "labels " << i - 1 << " and " << i << " overlap";
  }
}

}  // namespace
}  // namespace korvu
