#include "sim/MonteCarlo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

namespace korvu::sim {
namespace {

uint64_t SplitMix64(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

constexpr const char* kMiss = "0.0";
// Days are handed to the threads in blocks of this many.
constexpr int64_t kBlock = 16;

}  // namespace

DayRandom::DayRandom(uint64_t seed, uint64_t day) {
  // The day's stream depends on the seed and the day index only.
  uint64_t mix = seed;
  const uint64_t seed_hash = SplitMix64(&mix);
  uint64_t state = seed_hash ^ (day * 0xD1B54A32D192ED03ull);
  for (uint64_t& word : s_) word = SplitMix64(&state);
}

uint64_t DayRandom::Next() {
  const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

double DayRandom::Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

double DayRandom::Normal() {
  // Box-Muller, one value per pair of draws.
  const double u1 = 1.0 - Uniform();  // in (0, 1]
  const double u2 = Uniform();
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

std::string OddsText(double odds) {
  long tenths = std::lround(odds * 10.0);
  if (!(tenths >= 11)) tenths = 11;  // also for NaN
  if (tenths > 99999999) tenths = 99999999;
  char text[32];
  std::snprintf(text, sizeof text, "%ld.%ld", tenths / 10, tenths % 10);
  return text;
}

std::vector<Race> DrawDay(const SimulationPlan& plan, uint64_t day) {
  DayRandom random(plan.Seed, day);
  std::vector<Race> races(static_cast<std::size_t>(plan.RacesPerDay));
  for (Race& race : races) {
    double odds;
    if (plan.Odds.Kind == OddsDistribution::Kind::kLognormal) {
      odds = std::exp(plan.Odds.A + plan.Odds.B * random.Normal());
    } else {
      odds = plan.Odds.A + (plan.Odds.B - plan.Odds.A) * random.Uniform();
    }
    race.Odds = OddsText(odds);
    race.Result = random.Uniform() < plan.HitRate ? race.Odds : std::string(kMiss);
  }
  return races;
}

SimulationResult Simulate(const GroupSettings& settings, const SimulationPlan& plan,
                          std::atomic<int64_t>* progress) {
  SimulationResult result;
  result.Days.resize(static_cast<std::size_t>(plan.Days));
  std::atomic<int64_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex failure_mutex;

  const auto work = [&] {
    std::vector<RaceOutcome> outcomes;
    outcomes.reserve(static_cast<std::size_t>(plan.RacesPerDay));
    while (!stop.load(std::memory_order_relaxed)) {
      const int64_t begin = next.fetch_add(kBlock);
      if (begin >= plan.Days) break;
      const int64_t end = std::min(plan.Days, begin + kBlock);
      for (int64_t d = begin; d < end; ++d) {
        std::vector<Race> races = DrawDay(plan, static_cast<uint64_t>(d));
        Replayer replayer(settings);
        outcomes.clear();
        PassFailure failure;
        if (!replayer.RunDay(races.data(), plan.RacesPerDay, &outcomes, &failure)) {
          std::lock_guard<std::mutex> lock(failure_mutex);
          // The first failing day in day order, whatever thread found it.
          if (!result.Failed || d < result.FailedDay) {
            result.Failed = true;
            result.FailedDay = d;
            const std::ptrdiff_t index = failure.Input - races.data();
            result.FailedRaces = std::move(races);
            failure.Input = &result.FailedRaces[static_cast<std::size_t>(index)];
            result.Failure = failure;
          }
          stop = true;
          return;
        }
        const Summary s = Summarize(settings.Ledger.PN, outcomes);
        result.Days[static_cast<std::size_t>(d)] = {s.LowestPN, s.LargestStake, s.FinalPN};
      }
      if (progress != nullptr) progress->fetch_add(end - begin, std::memory_order_relaxed);
    }
  };

  const int threads = static_cast<int>(
      std::max<int64_t>(1, std::min<int64_t>(plan.Threads, (plan.Days + kBlock - 1) / kBlock)));
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  return result;
}

namespace {

// sorted from best to worst.
Spread SpreadOf(const std::vector<int32_t>& sorted) {
  Spread s;
  if (sorted.empty()) return s;
  const auto rank = [&](double p) {
    const std::size_t n = sorted.size();
    // The least k with k >= p% of n, computed in integers: no rounding at
    // the boundary.
    std::size_t k = (static_cast<std::size_t>(p) * n + 99) / 100;
    k = std::clamp<std::size_t>(k, 1, n);
    return sorted[k - 1];
  };
  s.P50 = rank(50);
  s.P90 = rank(90);
  s.P99 = rank(99);
  s.Worst = sorted.back();
  return s;
}

}  // namespace

Spread LowestBalanceSpread(const std::vector<DayResult>& days) {
  std::vector<int32_t> values;
  values.reserve(days.size());
  for (const DayResult& d : days) values.push_back(d.LowestPN);
  std::sort(values.begin(), values.end(), std::greater<>());
  return SpreadOf(values);
}

Spread LargestStakeSpread(const std::vector<DayResult>& days) {
  std::vector<int32_t> values;
  values.reserve(days.size());
  for (const DayResult& d : days) values.push_back(d.LargestStake);
  std::sort(values.begin(), values.end());
  return SpreadOf(values);
}

int64_t DaysBelow(const std::vector<DayResult>& days, int32_t start_pn, int64_t bankroll) {
  int64_t n = 0;
  for (const DayResult& d : days) n += int64_t{d.LowestPN} < int64_t{start_pn} - bankroll;
  return n;
}

}  // namespace korvu::sim
