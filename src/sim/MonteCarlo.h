// Random days through the pass itself.
//
// Each simulated day starts from the group's settings as given and runs
// races_per_day races (and the closing pass) through Replayer. A race offers
// odds drawn from the odds distribution, rounded to 0.1 and never below 1.1
// (a race's odds always pay more than the stake back); it is a hit with
// probability hit_rate, paying at the odds it offered, and a miss otherwise.
//
// Day d draws from its own random stream, made from the seed and d alone, so
// the result depends on neither the number of threads nor the order in which
// the days are run.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/Replay.h"

namespace korvu::sim {

struct OddsDistribution {
  enum class Kind { kLognormal, kUniform } Kind = Kind::kLognormal;
  double A = 0, B = 0;  // lognormal: mu, sigma of the log; uniform: lowest, highest
};

struct SimulationPlan {
  int64_t Days = 0;
  int RacesPerDay = 12;
  double HitRate = 0;
  OddsDistribution Odds;
  uint64_t Seed = 1;
  int Threads = 1;
};

// What one day came to.
struct DayResult {
  int32_t LowestPN = 0;
  int32_t LargestStake = 0;
  int32_t FinalPN = 0;
};

struct SimulationResult {
  std::vector<DayResult> Days;  // by day index
  bool Failed = false;
  PassFailure Failure;          // of the first failing day, when Failed
  int64_t FailedDay = -1;
  std::vector<Race> FailedRaces;  // that day's races, which Failure points into
};

// A random stream: xoshiro256** seeded through SplitMix64.
class DayRandom {
 public:
  DayRandom(uint64_t seed, uint64_t day);
  uint64_t Next();
  double Uniform();  // in [0, 1)
  double Normal();   // standard normal

 private:
  uint64_t s_[4];
};

// The races of day d.
std::vector<Race> DrawDay(const SimulationPlan& plan, uint64_t day);

// Runs the simulation. progress (may be null) counts finished days.
SimulationResult Simulate(const GroupSettings& settings, const SimulationPlan& plan,
                          std::atomic<int64_t>* progress);

// Percentiles of the days (nearest rank). For the lowest balance lower is
// worse: its p90 is the balance that 90% of days stay at or above, and Worst
// the least; for the largest stake Worst is the greatest.
struct Spread {
  int32_t P50 = 0, P90 = 0, P99 = 0, Worst = 0;
};
Spread LowestBalanceSpread(const std::vector<DayResult>& days);
Spread LargestStakeSpread(const std::vector<DayResult>& days);

// Days whose lowest balance fell below start_pn - bankroll.
int64_t DaysBelow(const std::vector<DayResult>& days, int32_t start_pn, int64_t bankroll);

// The odds text of a drawn value: rounded to 0.1, at least 1.1.
std::string OddsText(double odds);

}  // namespace korvu::sim
