// The statistics of a simulation's seasons, each with its uncertainty.
//
//   Wilson: the Wilson score interval of a binomial proportion (95%), for
//     the probability of ruin; it stays inside [0, 1] and is sound for
//     counts near 0 or n.
//   MeanInterval: a mean +- 1.96 standard errors (95%).
//   RatioInterval: a ratio of sums (profit per race, return per unit
//     staked) with the delta method's standard error over seasons.
//   TailWeight: how much of a sample's spread its largest deviations
//     carry. A normal interval of a mean holds only when no few values
//     dominate; when the largest 1% of the deviations (at least one)
//     carry more than half of the sum of squared deviations, the sample
//     cannot support one, and the mean and ratio intervals say so
//     (Interval::Reliable).
//   ProfitOfTurnover: (R - 1) x the turnover, the profit of stakes that
//     each return R per unit on average, with the ends over both
//     intervals (R known exactly or estimated).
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

// The normal quantiles of a two-sided 95% and 97.5% interval; two 97.5%
// intervals hold together at least 95% of the time.
inline constexpr double kZ95 = 1.96;
inline constexpr double kZ975 = 2.2414;

struct TailWeight {
  int64_t Top = 0;   // the largest 1% of the sample (at least one value)
  double Share = 0;  // their share of the sum of squared deviations
  bool Heavy() const { return Share > 0.5; }
};
// Of values around their mean; a single value carries it all (Share 1), no
// spread at all gives Share 0.
TailWeight TailWeightOf(const std::vector<double>& values);
// The largest 1% of n values (at least one): the count TailWeight uses.
int64_t TailCount(int64_t n);

struct Interval {
  double Value = 0, Low = 0, High = 0;
  TailWeight Tail;  // of the values the interval rests on
  bool Reliable() const { return !Tail.Heavy(); }
};

Interval Wilson(int64_t count, int64_t n);

Interval MeanInterval(const std::vector<double>& values, double z = kZ95);

// sum(numerators) / sum(denominators); the tail is that of the residuals
// numerator - ratio x denominator.
Interval RatioInterval(const std::vector<double>& numerators,
                       const std::vector<double>& denominators, double z = kZ95);

// (unit_return - 1) x turnover: Value from the two values, Low and High the
// least and largest over the ends of both; the turnover's tail.
Interval ProfitOfTurnover(const Interval& unit_return, const Interval& turnover);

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
