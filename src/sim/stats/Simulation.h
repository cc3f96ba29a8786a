// A simulation: many seasons (sim/engine/Seasons.h) and what is kept of them.
//
// The memory does not grow with the seasons beyond a bound: up to
// ExactLimit seasons every season's figures are kept (exact percentiles);
// beyond it only the first ExactLimit seasons are kept (a sample, for the
// charts) and every season goes into a SeasonSketch (exact counts and sums,
// percentiles within the sketch's stated error). Either way the result is
// the same for any number of threads.
//
// SimulateEach runs one plan for many settings (a sweep's combinations) on
// one set of threads: the threads take the seasons of every combination
// from one queue, combination after combination, so that none waits at the
// end of a combination for the others to finish theirs, and only the few
// combinations under way at a moment hold their seasons in memory. Each
// combination's result is exactly what Simulate gives for it alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sim/engine/Seasons.h"
#include "sim/stats/SeasonSketch.h"

namespace korvu::sim {

struct SimulationResult {
  // By index: every season, or the first ExactLimit when there is a Sketch.
  std::vector<SeasonResult> Seasons;
  std::optional<SeasonSketch> Sketch;  // every season, when more than ExactLimit
  // The balance at the end of each day of the first KeptPaths seasons (a
  // season that ended stays at its final balance).
  std::vector<std::vector<int64_t>> Paths;
  // The first refused pass in season order, with its message.
  std::optional<PassFailure> FirstRefusal;
  int64_t FirstRefusalSeason = -1;
  bool Cancelled = false;  // stopped early: the figures are of no use
};

// Runs the simulation. progress (may be null) counts finished seasons;
// cancel (may be null), once set, stops it early with Cancelled set.
SimulationResult Simulate(const GroupSettings& settings, const RaceModel& model,
                          const SimulationPlan& plan, std::atomic<int64_t>* progress,
                          const std::atomic<bool>* cancel = nullptr);

// One of the settings SimulateEach runs, with its race model (both owned by
// the caller).
struct SimulationCase {
  const GroupSettings* Settings = nullptr;
  const RaceModel* Model = nullptr;
};

// Runs plan for every case. finished(i, result) is called once for case i,
// as soon as its last season is in, on whichever thread finished it (so
// calls for different cases may run at the same time; result may be moved
// from); with cancel set, the cases not done are finished with Cancelled
// set once the threads have stopped. progress (may be null) counts finished
// seasons over all the cases.
void SimulateEach(const std::vector<SimulationCase>& cases, const SimulationPlan& plan,
                  std::atomic<int64_t>* progress,
                  const std::function<void(std::size_t, SimulationResult&)>& finished,
                  const std::atomic<bool>* cancel = nullptr);

}  // namespace korvu::sim
