// Seasons of random races through the pass's own money rules.
//
// Season s draws its races from its own random stream, made from the seed
// and s alone, day after day (DrawSeason), and runs them through a
// SeasonRunner: the ledger carried across days, a ruin at the stop limit and
// a refused pass each ending only that season. So a season's result depends
// on neither the number of threads nor the order in which seasons are run,
// and a season can be drawn again on its own (for --dump-season).
//
// RunOnThreads hands the seasons' indexes out to threads; what is kept of
// each season is the caller's (sim/stats/Simulation.h keeps them, or their
// sketch).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sim/engine/Market.h"
#include "sim/engine/Season.h"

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
  // The same races at a flat stake beside the progression (0: none; see
  // Season.h), and the reset rule the seasons run under (none by default).
  int32_t FlatStake = 0;
  ResetRule Reset;
};

// The races of season s, day by day.
std::vector<std::vector<Race>> DrawSeason(const RaceModel& model, const SimulationPlan& plan,
                                          uint64_t season);

// Runs season s; path (may be null) gets its day-end balances. With a flat
// stake the season's races are drawn to the last day, also after the
// progression's season ended, for the flat stake alone.
SeasonResult RunSeason(const GroupSettings& settings, const RaceModel& model,
                       const SimulationPlan& plan, uint64_t season, std::vector<int64_t>* path,
                       PassFailure* refusal);

// The seasons' indexes, 0 to count - 1, each taken once by whichever
// thread asks first. Stop() makes every later Next() return false.
class SeasonQueue {
 public:
  explicit SeasonQueue(int64_t count) : count_(count) {}
  bool Next(int64_t* season) {
    *season = next_.fetch_add(1);
    return *season < count_;
  }
  void Stop() { next_.store(count_); }

 private:
  const int64_t count_;
  std::atomic<int64_t> next_{0};
};

// Calls work on up to threads threads (this one among them; fewer when the
// system gives no more, which changes nothing but the time), each taking
// seasons from one queue of count seasons until it is empty. A failure on
// any thread (out of memory) stops the queue and is raised here once every
// thread has ended.
void RunOnThreads(int threads, int64_t count, const std::function<void(SeasonQueue&)>& work);

}  // namespace korvu::sim
