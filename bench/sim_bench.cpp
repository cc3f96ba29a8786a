// korvu-sim's simulation: the time for a million simulated races (83,334 days
// of 12 races, each day ending with its closing pass), on one core and on all
// cores. Every race is one whole pass (load, settle, stake, commit) on the
// in-memory settings file, so the figure is the pass's own cost in memory.
//
// Before timing, each benchmark checks that the days it simulates come out
// the same with one thread as with many; a run that fails or differs is
// reported as an error, never timed.
#include <benchmark/benchmark.h>

#include <thread>

#include "base/RunState.h"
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

SimulationPlan Plan(int64_t days, int threads) {
  SimulationPlan plan;
  plan.Days = days;
  plan.RacesPerDay = 12;
  plan.HitRate = 0.2;
  plan.Odds = {OddsDistribution::Kind::kLognormal, 2.0, 0.5};
  plan.Seed = 7;
  plan.Threads = threads;
  return plan;
}

bool SameDays(const SimulationResult& a, const SimulationResult& b) {
  if (a.Failed || b.Failed || a.Days.size() != b.Days.size()) return false;
  for (std::size_t i = 0; i < a.Days.size(); ++i) {
    if (a.Days[i].LowestPN != b.Days[i].LowestPN ||
        a.Days[i].LargestStake != b.Days[i].LargestStake ||
        a.Days[i].FinalPN != b.Days[i].FinalPN) {
      return false;
    }
  }
  return true;
}

void BM_SimulateMillionRaces(benchmark::State& state) {
  const int threads = state.range(0) == 0
                          ? static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))
                          : static_cast<int>(state.range(0));
  const GroupSettings settings = Group();
  if (!SameDays(Simulate(settings, Plan(500, 1), nullptr),
                Simulate(settings, Plan(500, threads), nullptr))) {
    state.SkipWithError("the days differ between one thread and many");
    return;
  }
  constexpr int64_t kDays = 83334;  // 1,000,008 races
  for (auto _ : state) {
    const SimulationResult result = Simulate(settings, Plan(kDays, threads), nullptr);
    if (result.Failed) {
      state.SkipWithError("a simulated pass failed");
      return;
    }
    benchmark::DoNotOptimize(result.Days.data());
  }
  state.counters["threads"] = threads;
  state.counters["races"] = benchmark::Counter(static_cast<double>(kDays * 12),
                                               benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SimulateMillionRaces)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)  // all cores
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// One simulated day (12 passes and the closing pass) on one core.
void BM_SimulateOneDay(benchmark::State& state) {
  const GroupSettings settings = Group();
  const SimulationPlan plan = Plan(1, 1);
  uint64_t day = 0;
  std::vector<RaceOutcome> outcomes;
  for (auto _ : state) {
    const std::vector<Race> races = DrawDay(plan, day++);
    Replayer replayer(settings);
    outcomes.clear();
    PassFailure failure;
    if (!replayer.RunDay(races.data(), 12, &outcomes, &failure)) {
      state.SkipWithError("a simulated pass failed");
      return;
    }
    benchmark::DoNotOptimize(outcomes.data());
  }
}
BENCHMARK(BM_SimulateOneDay)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvu::sim

BENCHMARK_MAIN();
