#include "sim/stats/Simulation.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace korvu::sim {
namespace {

// What is kept of the seasons a plan runs, for one case.
struct Shape {
  bool sketched;  // beyond ExactLimit: every season goes into a sketch
  int64_t whole;  // seasons kept whole (every one, or the first ExactLimit, or none)
  int64_t kept;   // seasons whose balance paths are kept
};

Shape ShapeOf(const SimulationPlan& plan) {
  Shape shape;
  shape.sketched = plan.Seasons > plan.ExactLimit;
  shape.whole = !shape.sketched ? plan.Seasons : plan.KeepsSample ? plan.ExactLimit : 0;
  shape.kept = std::min(plan.KeptPaths, plan.Seasons);
  return shape;
}

// A result with room for every season kept whole and every path.
SimulationResult EmptyResult(const SimulationPlan& plan, const Shape& shape) {
  SimulationResult result;
  result.Seasons.resize(static_cast<std::size_t>(shape.whole));
  if (shape.sketched) result.Sketch.emplace(plan.Bankrolls);
  result.Paths.resize(static_cast<std::size_t>(shape.kept));
  return result;
}

// A case under way: its result, and the seasons not yet handed back to it.
// The seasons kept whole and the paths are written in place by the thread
// that ran them (each index by one thread); the rest under the mutex.
struct CaseRun {
  std::mutex mutex;
  int64_t left;
  SimulationResult result;
};

// What one thread has run of one case since it last handed its seasons back.
struct ThreadPart {
  std::size_t index = 0;
  CaseRun* run = nullptr;
  int64_t seasons = 0;
  std::optional<SeasonSketch> sketch;
  std::optional<PassFailure> refusal;
  int64_t refusal_season = -1;
};

}  // namespace

SimulationResult Simulate(const GroupSettings& settings, const RaceModel& model,
                          const SimulationPlan& plan, std::atomic<int64_t>* progress,
                          const std::atomic<bool>* cancel) {
  SimulationResult out;
  SimulateEach({SimulationCase{&settings, &model}}, plan, progress,
               [&](std::size_t, SimulationResult& result) { out = std::move(result); }, cancel);
  return out;
}

void SimulateEach(const std::vector<SimulationCase>& cases, const SimulationPlan& plan,
                  std::atomic<int64_t>* progress,
                  const std::function<void(std::size_t, SimulationResult&)>& finished,
                  const std::atomic<bool>* cancel) {
  const Shape shape = ShapeOf(plan);
  const int64_t per_case = plan.Seasons;
  if (per_case <= 0 || cases.empty()) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SimulationResult result = EmptyResult(plan, shape);
      result.Cancelled = cancel != nullptr && cancel->load();
      finished(i, result);
    }
    return;
  }
  // The cases under way, made by the first thread that takes one of their
  // seasons and dropped once finished.
  std::vector<std::unique_ptr<CaseRun>> runs(cases.size());
  std::vector<bool> done(cases.size(), false);
  std::mutex runs_mutex;
  const auto run_of = [&](std::size_t i) {
    std::lock_guard<std::mutex> lock(runs_mutex);
    if (!runs[i]) {
      // Made whole before it is put in place: when the room for its seasons
      // cannot be had, no other thread finds it half made.
      auto run = std::make_unique<CaseRun>();
      run->left = per_case;
      run->result = EmptyResult(plan, shape);
      runs[i] = std::move(run);
    }
    return runs[i].get();
  };
  const auto finish = [&](std::size_t i, CaseRun* run) {
    run->result.Cancelled = cancel != nullptr && cancel->load();
    finished(i, run->result);
    std::lock_guard<std::mutex> lock(runs_mutex);
    done[i] = true;
    runs[i].reset();
  };
  // Hands a thread's seasons of its case back; the thread that hands back
  // the last of them finishes the case.
  const auto hand_back = [&](ThreadPart& part) {
    if (part.run == nullptr) return;
    bool last;
    {
      std::lock_guard<std::mutex> lock(part.run->mutex);
      SimulationResult& result = part.run->result;
      if (part.sketch) result.Sketch->Merge(*part.sketch);
      if (part.refusal && (result.FirstRefusalSeason < 0 || part.refusal_season < result.FirstRefusalSeason)) {
        result.FirstRefusalSeason = part.refusal_season;
        result.FirstRefusal = std::move(part.refusal);
      }
      part.run->left -= part.seasons;
      last = part.run->left == 0;
    }
    if (last) finish(part.index, part.run);
    part = ThreadPart{};
  };

  const int64_t count = per_case * static_cast<int64_t>(cases.size());
  RunOnThreads(plan.Threads, count, [&](SeasonQueue& queue) {
    const Replayer::StartCache start_cache;  // the seasons of a case start from the same settings
    ThreadPart part;
    int64_t g = 0;
    while (queue.Next(&g)) {
      if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
        queue.Stop();
        break;
      }
      const auto index = static_cast<std::size_t>(g / per_case);
      const int64_t s = g % per_case;
      if (part.run == nullptr || part.index != index) {
        hand_back(part);
        part.index = index;
        part.run = run_of(index);
        if (shape.sketched) part.sketch.emplace(plan.Bankrolls);
      }
      SimulationResult& result = part.run->result;
      PassFailure refusal;
      std::vector<int64_t>* path = s < shape.kept ? &result.Paths[static_cast<std::size_t>(s)] : nullptr;
      SeasonResult r = RunSeason(*cases[index].Settings, *cases[index].Model, plan, static_cast<uint64_t>(s),
                                 path, &refusal);
      if (r.RefusalKind != Refusal::kNone && (part.refusal_season < 0 || s < part.refusal_season)) {
        part.refusal_season = s;
        part.refusal = std::move(refusal);
      }
      if (part.sketch) part.sketch->Add(r);
      if (s < shape.whole) result.Seasons[static_cast<std::size_t>(s)] = std::move(r);
      ++part.seasons;
      if (progress != nullptr) progress->fetch_add(1, std::memory_order_relaxed);
    }
    hand_back(part);
  });
  // Stopped early: what was run of the cases not done.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (done[i]) continue;
    if (runs[i]) {
      finish(i, runs[i].get());
    } else {
      SimulationResult result = EmptyResult(plan, shape);
      result.Cancelled = true;
      finished(i, result);
    }
  }
}

}  // namespace korvu::sim
