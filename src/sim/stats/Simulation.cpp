#include "sim/stats/Simulation.h"

#include <algorithm>
#include <mutex>

namespace korvu::sim {

SimulationResult Simulate(const GroupSettings& settings, const RaceModel& model,
                          const SimulationPlan& plan, std::atomic<int64_t>* progress,
                          const std::atomic<bool>* cancel) {
  SimulationResult result;
  const bool sketched = plan.Seasons > plan.ExactLimit;
  const int64_t whole = !sketched ? plan.Seasons : plan.KeepsSample ? plan.ExactLimit : 0;
  result.Seasons.resize(static_cast<std::size_t>(whole));
  if (sketched) result.Sketch.emplace(plan.Bankrolls);
  const int64_t kept = std::min(plan.KeptPaths, plan.Seasons);
  result.Paths.resize(static_cast<std::size_t>(kept));
  std::mutex mutex;  // for the first refusal and the merged sketch

  RunOnThreads(plan.Threads, plan.Seasons, [&](SeasonQueue& queue) {
    const Replayer::StartCache start_cache;  // every season starts from the same settings
    std::optional<SeasonSketch> sketch;
    if (sketched) sketch.emplace(plan.Bankrolls);
    int64_t s = 0;
    while (queue.Next(&s)) {
      if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
        queue.Stop();
        break;
      }
      PassFailure refusal;
      std::vector<int64_t>* path = s < kept ? &result.Paths[static_cast<std::size_t>(s)] : nullptr;
      SeasonResult r = RunSeason(settings, model, plan, static_cast<uint64_t>(s), path, &refusal);
      if (r.RefusalKind != Refusal::kNone) {
        std::lock_guard<std::mutex> lock(mutex);
        if (result.FirstRefusalSeason < 0 || s < result.FirstRefusalSeason) {
          result.FirstRefusalSeason = s;
          result.FirstRefusal = refusal;
        }
      }
      if (sketch) sketch->Add(r);
      if (s < whole) result.Seasons[static_cast<std::size_t>(s)] = std::move(r);
      if (progress != nullptr) progress->fetch_add(1, std::memory_order_relaxed);
    }
    if (sketch) {
      std::lock_guard<std::mutex> lock(mutex);
      result.Sketch->Merge(*sketch);
    }
  });
  result.Cancelled = cancel != nullptr && cancel->load();
  return result;
}

}  // namespace korvu::sim
