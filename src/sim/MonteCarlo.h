// Seasons of random races through the pass's own money rules.
//
// Season s draws its races from its own random stream, made from the seed
// and s alone, day after day (DrawSeason), and runs them through a
// SeasonRunner: the ledger carried across days, a ruin at the stop limit and
// a refused pass each ending only that season. So the result depends on
// neither the number of threads nor the order in which seasons are run, and
// a season can be drawn again on its own (for --dump-season).
//
// The memory does not grow with the seasons beyond a bound: up to
// ExactLimit seasons every season's figures are kept (exact percentiles);
// beyond it only the first ExactLimit seasons are kept (a sample, for the
// charts) and every season goes into a SeasonSketch (exact counts and sums,
// percentiles within the sketch's stated error).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/Market.h"
#include "sim/Season.h"
#include "sim/SeasonSketch.h"

namespace korvu::sim {

struct SimulationPlan {
  int64_t Seasons = 0;
  int Days = 100;         // race days per season
  int RacesPerDay = 12;   // for the market and constant models
  std::optional<int64_t> StopAt;
  uint64_t Seed = 1;
  int Threads = 1;
  int64_t KeptPaths = 0;  // seasons (from 0) whose day-end balances are kept
  Replayer::Mode Mode = Replayer::Mode::kMoneyRules;
  int64_t ExactLimit = 1'000'000;  // seasons kept whole
  std::vector<int64_t> Bankrolls;  // counted in the sketch: seasons whose fall passes each
  bool KeepsSample = true;         // beyond ExactLimit, keep the first seasons (for the charts)
};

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
};

// The races of season s, day by day.
std::vector<std::vector<Race>> DrawSeason(const RaceModel& model, const SimulationPlan& plan,
                                          uint64_t season);

// Runs season s; path (may be null) gets its day-end balances.
SeasonResult RunSeason(const GroupSettings& settings, const RaceModel& model,
                       const SimulationPlan& plan, uint64_t season, std::vector<int64_t>* path,
                       PassFailure* refusal);

// Runs the simulation. progress (may be null) counts finished seasons.
SimulationResult Simulate(const GroupSettings& settings, const RaceModel& model,
                          const SimulationPlan& plan, std::atomic<int64_t>* progress);

}  // namespace korvu::sim
