/*
 * Replays random seasons through the pass's money rules and gathers their figures. Simulate starts
 * workers that claim season numbers from one atomic counter; each claimed season goes through
 * RunSeason, which draws a day, runs it and stops early once the runner says so. Results land in
 * slots indexed by season, and in a sketch per worker that is merged at the end. DrawSeason
 * repeats the draws alone, so its calls to DrawDay must stay in step with those in RunSeason.
 */
#include "sim/MonteCarlo.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <mutex>
#include <thread>

namespace korvu::sim {

// Draws all plan.Days days, also those that RunSeason would not reach after a ruin or a refusal.
// The days up to that point are the same in both, since both start a stream from the same seed and
// season and call DrawDay once per day.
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
  SeasonRunner runner(settings, plan.StopAt, {}, plan.Mode);
  std::vector<Race> day;
  int d = 0;
  for (; d < plan.Days; ++d) {
    // The day is drawn whole before it is run, as DrawSeason draws it.
    DrawDay(model, plan.RacesPerDay, random, &day);
    const bool go_on = runner.RunDay(day.data(), static_cast<int>(day.size()));
    if (path != nullptr) path->push_back(runner.Result().FinalPN);
    if (!go_on) break;
  }
  // A season that stops on day 3 of 10 has pushed three balances; the resize adds seven copies of
  // the final one, so that all kept paths have equal length.
  if (path != nullptr) path->resize(static_cast<std::size_t>(plan.Days), runner.Result().FinalPN);
  SeasonResult result = runner.Result();
  result.Stream = season;
  if (refusal != nullptr && result.RefusalKind != Refusal::kNone) {
    *refusal = runner.Failure();
    refusal->Input = nullptr;  // the day's races are gone
  }
  return result;
}

SimulationResult Simulate(const GroupSettings& settings, const RaceModel& model,
                          const SimulationPlan& plan, std::atomic<int64_t>* progress) {
  SimulationResult result;
  // A count equal to ExactLimit is still exact. With a limit of 1,000,000, one season more
  // switches to the sketch, and whole becomes 1,000,000, or 0 without KeepsSample.
  const bool sketched = plan.Seasons > plan.ExactLimit;
  const int64_t whole = !sketched ? plan.Seasons : plan.KeepsSample ? plan.ExactLimit : 0;
  result.Seasons.resize(static_cast<std::size_t>(whole));
  if (sketched) result.Sketch.emplace(plan.Bankrolls);
  const int64_t kept = std::min(plan.KeptPaths, plan.Seasons);
  result.Paths.resize(static_cast<std::size_t>(kept));
  // Each fetch_add hands out a season number once, so two workers do not write the same element of
  // Seasons or Paths. Both vectors get their size before the threads start and need no lock.
  std::atomic<int64_t> next{0};
  std::mutex refusal_mutex;

  std::mutex sketch_mutex;

  const auto work = [&] {
    const Replayer::StartCache start_cache;  // every season starts from the same settings
    std::optional<SeasonSketch> sketch;
    if (sketched) sketch.emplace(plan.Bankrolls);
    for (;;) {
      const int64_t s = next.fetch_add(1);
      if (s >= plan.Seasons) break;
      PassFailure refusal;
      std::vector<int64_t>* path = s < kept ? &result.Paths[static_cast<std::size_t>(s)] : nullptr;
      SeasonResult r = RunSeason(settings, model, plan, static_cast<uint64_t>(s), path, &refusal);
      if (r.RefusalKind != Refusal::kNone) {
        std::lock_guard<std::mutex> lock(refusal_mutex);
        // The lowest season wins, not the first to arrive, so the reported refusal does not depend
        // on thread timing.
        if (result.FirstRefusalSeason < 0 || s < result.FirstRefusalSeason) {
          result.FirstRefusalSeason = s;
          result.FirstRefusal = refusal;
        }
      }
      // Must come before the move into Seasons, which may empty r.
      if (sketch) sketch->Add(r);
      if (s < whole) result.Seasons[static_cast<std::size_t>(s)] = std::move(r);
      if (progress != nullptr) progress->fetch_add(1, std::memory_order_relaxed);
    }
    if (sketch) {
      std::lock_guard<std::mutex> lock(sketch_mutex);
      result.Sketch->Merge(*sketch);
    }
  };

  // A failure on any thread (out of memory) stops every thread and is
  // raised here, after all have ended.
  std::exception_ptr error;
  std::mutex error_mutex;
  const auto guarded = [&] {
    try {
      work();
    } catch (...) {
      std::lock_guard<std::mutex> lock(error_mutex);
      if (!error) error = std::current_exception();
      // Pushes the counter to the end, so the other workers finish their current season and then
      // leave the loop.
      next.store(plan.Seasons);
    }
  };
  // At least one and no more than there are seasons: 8 threads for 3 seasons gives 3. The calling
  // thread is one of them, so the pool starts one fewer.
  const int threads =
      static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(plan.Threads, plan.Seasons)));
  std::vector<std::thread> pool;
  try {
    for (int t = 1; t < threads; ++t) pool.emplace_back(guarded);
  } catch (const std::system_error&) {
    // Fewer threads than asked: the seasons, and so the figures, are the same.
  }
  guarded();
  for (std::thread& t : pool) t.join();
  if (error) std::rethrow_exception(error);
  return result;
}

}  // namespace korvu::sim
