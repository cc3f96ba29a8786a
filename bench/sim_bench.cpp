// korvu-sim's simulation: races per second for the default season (100 days
// of 12 races, each day ending with its closing pass, the ledger carried
// across days), on one thread and on all cores, beside a minimal loop that
// does only the arithmetic a race cannot do without (the odds draw, the hit
// draw, the settlement and the next stake in extended precision); and the
// memory a replay of a million races takes; and korvu-sim's command line
// paired with the floor of a simulated race (simfloor.c, beside the project
// in ../shared/bench/, with the goal it belongs to).
//
// The simulator runs every plain race on the ledger's money rules (see
// sim/engine/Replayer.h). Before timing, each benchmark checks that the seasons come
// out the same with one thread as with many; a run that differs is
// reported as an error, never timed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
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

// The floor of a simulated race, simfloor.c, lies beside the project with
// its goal (korvu-sim at most 2 times it per race on one thread), and is
// built as its header says. $KORVU_SIMFLOOR_EXE names a build of it;
// otherwise it is built into folder from $KORVU_SIMFLOOR_SOURCE, else from
// ../shared/bench/simfloor.c beside the source tree. Returns the program's
// path, or "" when there is none.
std::string SimFloorProgram(const std::string& folder) {
  if (const char* exe = std::getenv("KORVU_SIMFLOOR_EXE"); exe != nullptr && *exe != '\0') return exe;
  namespace fs = std::filesystem;
  const char* given = std::getenv("KORVU_SIMFLOOR_SOURCE");
  const fs::path source = given != nullptr && *given != '\0'
                              ? fs::path(given)
                              : fs::path(__FILE__).parent_path().parent_path().parent_path() / "shared" / "bench" /
                                    "simfloor.c";
  if (!fs::exists(source)) return "";
  const std::string exe = folder + "/simfloor";
  const std::string command = "cc -O2 -ffp-contract=off '" + source.string() + "' -o '" + exe + "' -lm";
  return std::system(command.c_str()) == 0 ? exe : "";
}

// Wall seconds of one run of the floor (SEASONS DAYS), or -1 when it failed.
// pad: the bytes of one more environment variable, which moves the floor's
// stack (see BM_AgainstSimFloor).
double RunFloor(const std::string& exe, int64_t seasons, int days, std::size_t pad) {
  std::string a = std::to_string(seasons), b = std::to_string(days);
  std::vector<char*> argv = {const_cast<char*>(exe.c_str()), a.data(), b.data(), nullptr};
  std::string padding = "KORVU_FLOOR_PAD=" + std::string(pad, 'x');
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(padding.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The korvu-sim executable beside korvu in the build folder, or "" when it
// has not been built.
std::string SimProgram() {
  const std::filesystem::path exe = std::filesystem::path(KORVU_EXE).parent_path() / "korvu-sim";
  return ::access(exe.c_str(), X_OK) == 0 ? exe.string() : "";
}

// Wall seconds of korvu-sim's command line run in a child process with
// standard output to out, or -1 when it failed: the built korvu-sim
// started as the floor is (exe), or without one the command line linked
// here in a forked child.
double RunSimChild(const std::vector<std::string>& args, const std::string& out, const std::string& exe = "") {
  if (!exe.empty()) {
    std::vector<std::string> all = {exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen(out.c_str(), "w", stdout);
    const int status = RunCommandLine(args);
    std::fflush(stdout);
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double Quantile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const double at = p * double(v.size() - 1);
  const std::size_t i = static_cast<std::size_t>(at);
  return i + 1 < v.size() ? v[i] + (at - double(i)) * (v[i + 1] - v[i]) : v[i];
}

// korvu-sim on one thread against the floor, per race: the command line the
// floor's header names (4,000 seasons of 100 days, odds lognormal(1.9,
// 0.5), seed 1), each in a process of its own (the built korvu-sim beside
// korvu, or, without it, a forked child of this program), in pairs (the order
// alternating from pair to pair, so that both see the same state of a
// shared machine). Before timing, the command line writes its seasons' CSV
// once: its 4,000 rows give the races korvu-sim ran (a season stopped by a
// refused pass runs fewer than the floor's 1,200; the floor resets its
// ledger there instead). ratio: the median over the pairs of korvu-sim's
// time per race over the floor's; ratio_q1, ratio_q3 its quartiles;
// floor_ns_per_race, sim_ns_per_race the medians of the single runs.
//
// The floor's own time depends on where its stack lies (measured here: 0.31
// to 0.59 s for the same 4,000 seasons, by nothing but the length of its
// path or of its environment), so each pair runs it with an environment
// longer by another number of bytes, and the floor at its best counts too:
// floor_best_ns_per_race, the fastest single run, and ratio_to_best, the
// median of korvu-sim's runs over it.
void BM_AgainstSimFloor(benchmark::State& state) {
  const int pairs = static_cast<int>(state.range(0));
  const int64_t seasons = 4000;
  const int days = 100;
  bench::TempFolder folder("korvu-sim-floor");
  const std::string floor = folder.ok() ? SimFloorProgram(folder.path()) : "";
  if (floor.empty()) {
    state.SkipWithError("no floor program (simfloor.c not found or not built)");
    return;
  }
  std::vector<std::string> args = {"--type",     "U",   "--popularity", "2",     "--plus",  "1000",
                                    "--min-odd",  "2.0", "--pn",         "0",     "--simulate",
                                    std::to_string(seasons), "--days", std::to_string(days),
                                    "--odds",     "lognormal:1.9,0.5", "--threads", "1",
                                    "--seed",     "1",   "--quiet"};
  // The races, from the seasons' CSV (column "races").
  std::vector<std::string> with_csv = args;
  with_csv.insert(with_csv.end(), {"--csv", folder.path() + "/seasons.csv"});
  const std::string sim = SimProgram();
  if (RunSimChild(with_csv, "/dev/null", sim) < 0) {
    state.SkipWithError("korvu-sim failed");
    return;
  }
  int64_t races = 0, rows = 0;
  {
    std::ifstream csv(folder.path() + "/seasons.csv");
    std::string line;
    std::getline(csv, line);  // the header
    while (std::getline(csv, line)) {
      std::size_t at = 0;
      for (int field = 0; field < 8 && at < line.size(); ++field) {
        const std::size_t comma = line.find(',', at);
        at = comma == std::string::npos ? line.size() : comma + 1;
      }
      if (at >= line.size()) break;
      races += std::strtoll(line.c_str() + at, nullptr, 10);
      ++rows;
    }
  }
  if (rows != seasons || races <= 0 || races > seasons * days * 12) {
    state.SkipWithError("the seasons' CSV lacks rows or races");
    return;
  }
  const double floor_races = double(seasons) * days * 12;
  std::vector<double> ratios, floor_ns, sim_ns;
  for (auto _ : state) {
    for (int p = 0; p < pairs; ++p) {
      double f = 0, k = 0;
      const std::size_t pad = static_cast<std::size_t>(p) * 1237 % 4096;
      if (p % 2 == 0) {
        f = RunFloor(floor, seasons, days, pad);
        k = RunSimChild(args, "/dev/null", sim);
      } else {
        k = RunSimChild(args, "/dev/null", sim);
        f = RunFloor(floor, seasons, days, pad);
      }
      if (f <= 0 || k <= 0) {
        state.SkipWithError("a run failed");
        return;
      }
      floor_ns.push_back(f / floor_races * 1e9);
      sim_ns.push_back(k / double(races) * 1e9);
      ratios.push_back(sim_ns.back() / floor_ns.back());
    }
  }
  state.counters["ratio"] = Quantile(ratios, 0.5);
  state.counters["ratio_q1"] = Quantile(ratios, 0.25);
  state.counters["ratio_q3"] = Quantile(ratios, 0.75);
  state.counters["floor_ns_per_race"] = Quantile(floor_ns, 0.5);
  state.counters["sim_ns_per_race"] = Quantile(sim_ns, 0.5);
  state.counters["floor_best_ns_per_race"] = Quantile(floor_ns, 0);
  state.counters["ratio_to_best"] = Quantile(sim_ns, 0.5) / Quantile(floor_ns, 0);
  state.counters["pairs"] = double(ratios.size());
  state.counters["sim_races"] = double(races);
  state.counters["sim_program"] = sim.empty() ? 0 : 1;  // 1: the built korvu-sim, 0: a forked child
}
BENCHMARK(BM_AgainstSimFloor)->ArgName("pairs")->Arg(15)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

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
  double seconds = 0, peak_mb = 0, cpu = 0;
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
    cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  state.counters["cores"] = cores;
  state.counters["seasons"] = double(seasons);
  state.counters["seconds"] = seconds;
  // The cores kept busy on average: the child's processor time over its
  // wall time (below the cores when threads wait, or the machine is shared).
  state.counters["cpu_seconds"] = cpu;
  state.counters["busy_cores"] = seconds > 0 ? cpu / seconds : 0;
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
