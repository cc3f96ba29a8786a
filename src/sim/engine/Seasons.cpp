/*
 * Draws a season's races from a stream built from the plan's seed and the season's index, runs
 * them, and spreads work over threads. DrawSeason and RunSeason make the same DrawDay calls in the
 * same order, so both see the same races. RunOnThreads hands the work nothing but a queue of
 * indexes.
 */
#include "sim/engine/Seasons.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <mutex>
#include <thread>

namespace korvu::sim {

std::vector<std::vector<Race>> DrawSeason(const RaceModel& model, const SimulationPlan& plan,
                                          uint64_t season) {
  RandomStream random(plan.Seed, season);
  std::vector<std::vector<Race>> days(static_cast<std::size_t>(plan.Days));
  for (auto& day : days) DrawDay(model, plan.RacesPerDay, random, &day);
  return days;
}

SeasonResult RunSeason(const GroupSettings& settings, const RaceModel& model,
                       const SimulationPlan& plan, uint64_t season, std::vector<int64_t>* path,
                       PassFailure* refusal) {
  RandomStream random(plan.Seed, season);
  SeasonRunner runner(settings, plan.StopAt, {}, plan.Mode,
                      SeasonOptions{plan.Bankrolls, plan.FlatStake, plan.Reset});
  std::vector<Race> day;
  bool runs = true;  // the progression's season
  for (int d = 0; d < plan.Days && runner.Runs(); ++d) {
    // The day is drawn whole before it is run, as DrawSeason draws it.
    DrawDay(model, plan.RacesPerDay, random, &day);
    const bool go_on = runner.RunDay(day.data(), static_cast<int>(day.size()));
    if (path != nullptr && runs) path->push_back(runner.Result().FinalPN);
    runs = go_on;
  }
  // Days after the progression ended repeat its last balance: with 100 days and an end on day 3,
  // entries 4 to 100 equal the third.
  if (path != nullptr) path->resize(static_cast<std::size_t>(plan.Days), runner.Result().FinalPN);
  SeasonResult result = runner.Result();
  result.Stream = season;
  if (refusal != nullptr && result.RefusalKind != Refusal::kNone) {
    *refusal = runner.Failure();
    refusal->Input = nullptr;  // the day's races are gone
  }
  return result;
}

void RunOnThreads(int threads, int64_t count, const std::function<void(SeasonQueue&)>& work) {
  SeasonQueue queue(count);
  std::exception_ptr error;
  std::mutex error_mutex;
  const auto guarded = [&] {
    try {
      work(queue);
    } catch (...) {
      // Several threads can fail at once; the first exception is the one kept.
      std::lock_guard<std::mutex> lock(error_mutex);
      if (!error) error = std::current_exception();
      queue.Stop();
    }
  };
  // The calling thread is one of the n, so n - 1 are started: 8 threads for 3 seasons give 3.
  const int n = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(threads, count)));
  std::vector<std::thread> pool;
  try {
    for (int t = 1; t < n; ++t) pool.emplace_back(guarded);
  } catch (const std::system_error&) {
    // Fewer threads than asked: the seasons, and so the figures, are the same.
  }
  // guarded lets no exception out, so the joins are reached; destroying an unjoined thread would
  // end the program.
  guarded();
  for (std::thread& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace korvu::sim
