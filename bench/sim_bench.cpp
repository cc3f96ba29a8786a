// korvu-sim's simulation: seasons per second for the default season (100
// days of 12 races, each day ending with its closing pass, the ledger
// carried across days), on one thread and on all cores; and the memory a
// replay of a million races takes.
//
// Every race is one whole pass (load, settle, stake, commit) on the
// in-memory settings file. Before timing, each benchmark checks that the
// seasons come out the same with one thread as with many; a run that
// differs is reported as an error, never timed.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/RunState.h"
#include "sim/Cli.h"
#include "sim/MonteCarlo.h"
#include "sim/Replay.h"

namespace korvu::sim {
namespace {

GroupSettings Group() {
  GroupSettings s;
  s.Group = "3";
  s.Ledger.Active = "True";
  s.Ledger.Type = "U";
  s.Ledger.Popularity = 2;
  s.Ledger.Plus = 1000;
  s.Ledger.MinOdd = "2.0";
  s.Ledger.PN = 50000;
  return s;
}

RaceModel Market() {
  RaceModel model;
  model.Kind = RaceModel::Kind::kMarket;
  model.ReturnRate = 0.775;
  model.Odds = {OddsDistribution::Kind::kLognormal, 2.0, 0.5};
  return model;
}

SimulationPlan Plan(int64_t seasons, int threads) {
  SimulationPlan plan;
  plan.Seasons = seasons;
  plan.Days = 100;
  plan.RacesPerDay = 12;
  plan.Seed = 7;
  plan.Threads = threads;
  return plan;
}

bool SameSeasons(const SimulationResult& a, const SimulationResult& b) {
  if (a.Seasons.size() != b.Seasons.size()) return false;
  for (std::size_t i = 0; i < a.Seasons.size(); ++i) {
    const SeasonResult &x = a.Seasons[i], &y = b.Seasons[i];
    if (x.FinalPN != y.FinalPN || x.LowestPN != y.LowestPN || x.Drawdown != y.Drawdown ||
        x.LargestStake != y.LargestStake || x.RefusalKind != y.RefusalKind) {
      return false;
    }
  }
  return true;
}

void BM_Seasons(benchmark::State& state) {
  const int threads = state.range(0) == 0
                          ? static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))
                          : static_cast<int>(state.range(0));
  const GroupSettings settings = Group();
  const RaceModel model = Market();
  if (!SameSeasons(Simulate(settings, model, Plan(30, 1), nullptr),
                   Simulate(settings, model, Plan(30, threads), nullptr))) {
    state.SkipWithError("the seasons differ between one thread and many");
    return;
  }
  const int64_t seasons = threads == 1 ? 40 : 40 * threads;
  int64_t races = 0;
  for (auto _ : state) {
    const SimulationResult result = Simulate(settings, model, Plan(seasons, threads), nullptr);
    races = 0;
    for (const auto& s : result.Seasons) races += s.Races;
    benchmark::DoNotOptimize(result.Seasons.data());
  }
  state.counters["threads"] = threads;
  state.counters["seasons"] = benchmark::Counter(double(seasons), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["races"] = benchmark::Counter(double(races), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Seasons)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)  // all cores
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The peak memory of a replay of a million races (83,334 days of 12), with
// its table, CSV and chart, measured in a child process.
void BM_ReplayMillionRacesMemory(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("korvu-sim-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path races = dir / "races.csv";
  {
    std::ofstream out(races, std::ios::binary);
    out << "day,odds,result\n";
    // Odds 3.0, every third race a hit: the stakes stay small.
    for (int d = 0; d < 83334; ++d) {
      for (int r = 1; r <= 12; ++r) out << d + 1 << ",3.0," << (r % 3 == 0 ? "3.0" : "0.0") << '\n';
    }
  }
  double peak_mb = 0, svg_kb = 0;
  for (auto _ : state) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::freopen("/dev/null", "w", stdout);
      const int status = RunCommandLine({"--type", "U", "--popularity", "2", "--plus", "100",
                                         "--min-odd", "2.0", "--pn", "0", races.string(), "--csv",
                                         (dir / "out.csv").string(), "--chart", (dir / "c.svg").string()});
      ::_exit(status);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the replay failed");
      break;
    }
    peak_mb = double(usage.ru_maxrss) / 1024.0;
    svg_kb = double(fs::file_size(dir / "c.svg")) / 1024.0;
  }
  state.counters["peak_MB"] = peak_mb;
  state.counters["svg_KB"] = svg_kb;
  fs::remove_all(dir);
}
BENCHMARK(BM_ReplayMillionRacesMemory)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace korvu::sim

BENCHMARK_MAIN();
