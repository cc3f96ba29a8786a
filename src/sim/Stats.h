// The statistics of a simulation's seasons, each with its uncertainty.
//
//   Wilson: the Wilson score interval of a binomial proportion (95%), for
//     the probability of ruin; it stays inside [0, 1] and is sound for
//     counts near 0 or n.
//   MeanInterval: a mean +- 1.96 standard errors (95%).
//   RatioInterval: a ratio of sums (profit per race, return per unit
//     staked) with the delta method's standard error over seasons.
//   QuantileInterval: the p-quantile of a sample (nearest rank) with a
//     distribution-free 95% interval from order statistics: the ranks
//     n p -+ 1.96 sqrt(n p (1 - p)); an end beyond the sample is open.
//   Percentiles: median, p90, p99 and the worst of a sample (nearest rank).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace korvu::sim {

struct Interval {
  double Value = 0, Low = 0, High = 0;
};

Interval Wilson(int64_t count, int64_t n);

Interval MeanInterval(const std::vector<double>& values);

// sum(numerators) / sum(denominators).
Interval RatioInterval(const std::vector<double>& numerators,
                       const std::vector<double>& denominators);

struct QuantileEstimate {
  double Value = 0, Low = 0;
  std::optional<double> High;  // none: above the largest value seen
};
// sorted ascending, not empty; p in (0, 1).
QuantileEstimate QuantileInterval(const std::vector<double>& sorted, double p);
// The same for a sample of n values known by the value at each rank (from 1,
// ascending).
QuantileEstimate QuantileAtRanks(int64_t n, double p, const std::function<double(int64_t)>& at);

// For a sample sorted from best to worst: the values at 50%, 90% and 99%
// of the way (nearest rank), and the last.
struct Spread {
  double P50 = 0, P90 = 0, P99 = 0, Worst = 0;
};
Spread SpreadOf(const std::vector<double>& best_to_worst);
// The same for n values known by the value at each rank (from 1, best first).
Spread SpreadAtRanks(int64_t n, const std::function<double(int64_t)>& at);

}  // namespace korvu::sim
