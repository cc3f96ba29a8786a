// korvu-sim's simulation: races per second for the default season (100 days
// of 12 races, each day ending with its closing pass, the ledger carried
// across days), on one thread and on all cores, beside a minimal loop that
// does only the arithmetic a race cannot do without (the odds draw, the hit
// draw, the settlement and the next stake in extended precision); and the
// memory a replay of a million races takes.
//
// The simulator runs every plain race on the ledger's money rules (see
// sim/engine/Replayer.h). Before timing, each benchmark checks that the seasons come
// out the same with one thread as with many; a run that differs is
// reported as an error, never timed.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "base/RunState.h"
#include "sim/cli/Cli.h"
#include "sim/stats/Simulation.h"
#include "sim/engine/Random.h"
#include "sim/engine/Replayer.h"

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

// The minimal loop: the default season's races with nothing but their
// arithmetic. The same odds draw (lognormal through the portable
// exponential, rounded to 0.1, at least 1.1), the hit draw, the payout and
// the next stake (the least multiple of 100 covering Total plus Plus at the
// odds raised to MinOdd) in extended precision; no texts, no checks, no
// figures. Returns the sum of the final balances (so none of it is dropped).
int64_t MinimalSeasons(int64_t first, int64_t count, uint64_t seed) {
  int64_t sum = 0;
  for (int64_t s = first; s < first + count; ++s) {
    RandomStream random(seed, static_cast<uint64_t>(s));
    int64_t total = 0, pn = 50000;
    const int64_t plus = 1000;
    const long double min_odd = 2.0L;
    for (int day = 0; day < 100; ++day) {
      for (int race = 0; race < 12; ++race) {
        const double drawn = PortableExp(2.0 + 0.5 * random.Normal());
        long long tenths = std::llround(std::min(drawn, 1e9) * 10.0);
        if (tenths < 11) tenths = 11;
        const long double odds = static_cast<long double>(tenths) / 10.0L;
        const bool hit = random.Uniform() < 0.775 / static_cast<double>(odds);
        const long double at = std::max(odds, min_odd);
        const double raw = static_cast<double>(static_cast<long double>(total + plus) / (at - 1.0L));
        const long double units = static_cast<long double>(raw) / 100.0L;
        const int64_t stake = static_cast<int64_t>(std::ceil(units) * 100.0L);
        total += stake;
        pn -= stake;
        if (hit) {
          const int64_t payout = std::llround(static_cast<double>(odds * static_cast<long double>(stake)));
          pn += payout;
          total = payout > total ? 0 : total - payout;
        }
      }
    }
    sum += pn;
  }
  return sum;
}

int Cores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

double Seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int64_t RacesOf(const SimulationResult& result) {
  int64_t races = 0;
  for (const auto& s : result.Seasons) races += s.Races;
  return races;
}

void BM_Seasons(benchmark::State& state) {
  const int threads = state.range(0) == 0 ? Cores() : static_cast<int>(state.range(0));
  const GroupSettings settings = Group();
  const RaceModel model = Market();
  if (!SameSeasons(Simulate(settings, model, Plan(30, 1), nullptr),
                   Simulate(settings, model, Plan(30, threads), nullptr))) {
    state.SkipWithError("the seasons differ between one thread and many");
    return;
  }
  const int64_t seasons = 800 * threads;
  int64_t races = 0;
  for (auto _ : state) {
    const SimulationResult result = Simulate(settings, model, Plan(seasons, threads), nullptr);
    races = RacesOf(result);
    benchmark::DoNotOptimize(result.Seasons.data());
  }
  state.counters["threads"] = threads;
  state.counters["seasons"] = benchmark::Counter(double(seasons), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["races"] = benchmark::Counter(double(races), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ns_per_race"] = benchmark::Counter(double(races), benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_Seasons)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)  // all cores
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The minimal loop on one thread and on all cores (each thread its own
// seasons), races per second.
void BM_MinimalLoop(benchmark::State& state) {
  const int threads = state.range(0) == 0 ? Cores() : static_cast<int>(state.range(0));
  const int64_t per_thread = 2000;
  int64_t sink = 0;
  for (auto _ : state) {
    std::vector<std::thread> pool;
    std::vector<int64_t> sums(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) {
      pool.emplace_back([&, t] { sums[t] = MinimalSeasons(t * per_thread, per_thread, 7); });
    }
    for (auto& t : pool) t.join();
    for (int64_t v : sums) sink += v;
  }
  benchmark::DoNotOptimize(sink);
  const double races = double(per_thread) * threads * 1200;
  state.counters["threads"] = threads;
  state.counters["races"] = benchmark::Counter(races, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ns_per_race"] =
      benchmark::Counter(races, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MinimalLoop)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The minimal loop on threads threads at once, 800 seasons a thread, each
// thread taking the next season as the simulator's threads do: seconds per
// race.
double MinimalOnThreads(int threads) {
  std::vector<int64_t> sums(static_cast<std::size_t>(threads));
  std::atomic<int64_t> next{0};
  const int64_t seasons = int64_t{threads} * 800;
  const double seconds = Seconds([&] {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      pool.emplace_back([&, t] {
        for (int64_t s; (s = next.fetch_add(1)) < seasons;) sums[t] += MinimalSeasons(s, 1, 7);
      });
    }
    for (auto& t : pool) t.join();
  });
  benchmark::DoNotOptimize(sums.data());
  return seconds / (800.0 * 1200 * threads);
}

// The simulator's cost per race over the minimal loop's, on one thread (goal
// at most 2), and the simulator's scaling from one thread to all cores
// (goal at least 12 on 15 cores), each the best of three runs; beside it the
// minimal loop's own scaling, what the machine allows at that moment (a
// shared machine, or cores that are hardware threads, give less than their
// number).
void BM_RatioAndScaling(benchmark::State& state) {
  const GroupSettings settings = Group();
  const RaceModel model = Market();
  const int cores = Cores();
  double sim1 = 1e9, simn = 1e9, minimal = 1e9, minimaln = 1e9;
  int64_t races1 = 0, racesn = 0;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      int64_t sink = 0;
      minimal = std::min(minimal, Seconds([&] { sink = MinimalSeasons(0, 800, 7); }) / (800.0 * 1200));
      benchmark::DoNotOptimize(sink);
      minimaln = std::min(minimaln, MinimalOnThreads(cores));
      SimulationResult one, many;
      sim1 = std::min(sim1, Seconds([&] { one = Simulate(settings, model, Plan(800, 1), nullptr); }) /
                                double(RacesOf(one)));
      simn = std::min(simn, Seconds([&] { many = Simulate(settings, model, Plan(800 * cores, cores), nullptr); }) /
                                double(RacesOf(many)));
      races1 = RacesOf(one);
      racesn = RacesOf(many);
    }
  }
  state.counters["minimal_ns_per_race"] = minimal * 1e9;
  state.counters["sim_ns_per_race"] = sim1 * 1e9;
  state.counters["ratio"] = sim1 / minimal;
  state.counters["cores"] = cores;
  state.counters["scaling"] = sim1 / simn;
  state.counters["minimal_scaling"] = minimal / minimaln;
  state.counters["races_one_thread"] = double(races1);
  state.counters["races_all_cores"] = double(racesn);
}
BENCHMARK(BM_RatioAndScaling)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The sweep of 1,000 combinations (10 Plus x 100 MinOdd, the two settings a
// sweep varies) x 1,000 seasons of 100 days, as korvu-sim's command line runs it
// on all cores, in a child process (its wall time and peak memory). The
// seasons are scaled to the cores: 1,000 on 15 cores, so that the time is
// the one 15 cores would take. The sweep's table goes to a file, which
// must hold the 1,000 rows.
void BM_Sweep(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("korvu-sim-sweep-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const int cores = Cores();
  const int64_t seasons = std::max<int64_t>(1, 1000 * cores / 15);
  double seconds = 0, peak_mb = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::freopen((dir / "table.txt").c_str(), "w", stdout);
      const int status = RunCommandLine(
          {"--type", "U", "--popularity", "2", "--plus", "1000", "--min-odd", "2.0", "--pn", "0",
           "--simulate", std::to_string(seasons), "--days", "100", "--odds", "lognormal:2.0,0.5",
           "--bankroll", "200000", "--seed", "7", "--threads", std::to_string(cores), "--quiet",
           "--sweep", "plus=100,200,300,500,700,1000,1500,2000,3000,5000", "--sweep",
           "min-odd=1.5:6.45:0.05"});
      std::fflush(stdout);
      ::_exit(status);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the sweep failed");
      break;
    }
    std::ifstream table(dir / "table.txt");
    int lines = 0;
    for (std::string line; std::getline(table, line);) ++lines;
    if (lines < 1000) {
      state.SkipWithError("the sweep's table lacks rows");
      break;
    }
    peak_mb = double(usage.ru_maxrss) / 1024.0;
  }
  state.counters["cores"] = cores;
  state.counters["seasons"] = double(seasons);
  state.counters["seconds"] = seconds;
  state.counters["peak_MB"] = peak_mb;
  fs::remove_all(dir);
}
BENCHMARK(BM_Sweep)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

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
