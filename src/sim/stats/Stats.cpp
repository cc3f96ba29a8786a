/*
 * Computes intervals, tail weights and rank figures from plain numbers, keeping no state between
 * calls. The mean and ratio intervals end by handing their values or residuals to TailWeightOf,
 * whose Share decides whether they count as reliable. Quantiles and spreads are worked out once,
 * over a callback from rank to value; the vector forms only wrap a lookup and rely on the caller's
 * sorting.
 */
#include "sim/stats/Stats.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace korvu::sim {
namespace {

constexpr double kZ = kZ95;

// The value of rank k (1-based, nearest rank) of n for p.
std::size_t NearestRank(std::size_t n, double p) {
  // Taking off 1e-9 keeps a product that floating point puts a hair above a whole number from
  // moving up a rank. For n = 5 and p = 0.5, 2.5 becomes rank 3.
  const double k = std::ceil(p * static_cast<double>(n) - 1e-9);
  return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(1.0, k)), 1, n);
}

}  // namespace

Interval Wilson(int64_t count, int64_t n) {
  Interval i;
  if (n <= 0) return i;
  const double nn = static_cast<double>(n), k = static_cast<double>(count);
  const double p = k / nn;
  const double z2 = kZ * kZ;
  const double centre = (k + z2 / 2) / (nn + z2);
  const double half = kZ * std::sqrt(k * (nn - k) / nn + z2 / 4) / (nn + z2);
  i.Value = p;
  i.Low = std::max(0.0, centre - half);
  i.High = std::min(1.0, centre + half);
  // At count 0 centre and half are equal on paper (for n = 100 both are about 0.0185, so High is
  // about 0.037), but rounding can leave a remainder; the end is therefore set exactly.
  if (count == 0) i.Low = 0;
  if (count == n) i.High = 1;
  return i;
}

int64_t TailCount(int64_t n) { return std::max<int64_t>(1, (n + 99) / 100); }

TailWeight TailWeightOf(const std::vector<double>& values) {
  TailWeight t;
  if (values.empty()) return t;
  if (values.size() == 1) {  // one value carries everything: no interval from it
    t.Top = 1;
    t.Share = 1;
    return t;
  }
  double sum = 0;
  for (double v : values) sum += v;
  const double mean = sum / static_cast<double>(values.size());
  std::vector<double> squares;
  squares.reserve(values.size());
  double all = 0;
  for (double v : values) {
    squares.push_back((v - mean) * (v - mean));
    all += squares.back();
  }
  t.Top = TailCount(int64_t(values.size()));
  // The largest, summed from the largest down: the same sum on every
  // platform, whatever order the partition leaves them in.
  const auto top_end = squares.begin() + t.Top;
  // Top is at least 1, so top_end - 1 is a valid position. Partitioning first leaves only the top
  // part to sort.
  std::nth_element(squares.begin(), top_end - 1, squares.end(), std::greater<double>());
  std::sort(squares.begin(), top_end, std::greater<double>());
  double top = 0;
  for (int64_t k = 0; k < t.Top; ++k) top += squares[static_cast<std::size_t>(k)];
  t.Share = all > 0 ? std::min(1.0, top / all) : 0;
  return t;
}

Interval MeanInterval(const std::vector<double>& values, double z) {
  Interval i;
  if (values.empty()) return i;
  const double n = static_cast<double>(values.size());
  double sum = 0;
  for (double v : values) sum += v;
  const double mean = sum / n;
  double ss = 0;
  for (double v : values) ss += (v - mean) * (v - mean);
  // A lone value gets zero width, but its tail has Share 1, so the interval is not Reliable.
  const double se = values.size() > 1 ? std::sqrt(ss / (n - 1) / n) : 0;
  i.Value = mean;
  i.Low = mean - z * se;
  i.High = mean + z * se;
  i.Tail = TailWeightOf(values);
  return i;
}

Interval RatioInterval(const std::vector<double>& numerators,
                       const std::vector<double>& denominators, double z) {
  Interval i;
  const std::size_t count = numerators.size();
  double a = 0, b = 0;
  for (std::size_t k = 0; k < count; ++k) {
    a += numerators[k];
    b += denominators[k];
  }
  if (count == 0 || b == 0) return i;
  const double r = a / b;
  const double n = static_cast<double>(count);
  double ss = 0;
  std::vector<double> residuals(count);
  for (std::size_t k = 0; k < count; ++k) {
    // The residuals add up to zero by the choice of r, so ss needs no mean taken off. Numerators 1
    // and 3 over denominators 2 and 2 give r = 1, residuals -1 and 1, and se = 0.5.
    const double e = numerators[k] - r * denominators[k];
    residuals[k] = e;
    ss += e * e;
  }
  const double mean_b = b / n;
  const double se = count > 1 ? std::sqrt(ss / (n - 1) / n) / mean_b : 0;
  i.Value = r;
  i.Low = r - z * se;
  i.High = r + z * se;
  i.Tail = TailWeightOf(residuals);
  return i;
}

Interval ProfitOfTurnover(const Interval& unit_return, const Interval& turnover) {
  Interval i;
  i.Value = (unit_return.Value - 1) * turnover.Value;
  // When unit_return - 1 is negative, the larger turnover gives the lower profit, so all four
  // corners are tried: 0.9 to 1.1 with 100 to 200 gives -20 to 20.
  const double corners[4] = {(unit_return.Low - 1) * turnover.Low, (unit_return.Low - 1) * turnover.High,
                             (unit_return.High - 1) * turnover.Low, (unit_return.High - 1) * turnover.High};
  i.Low = *std::min_element(corners, corners + 4);
  i.High = *std::max_element(corners, corners + 4);
  i.Tail = turnover.Tail;
  return i;
}

QuantileEstimate QuantileInterval(const std::vector<double>& sorted, double p) {
  return QuantileAtRanks(int64_t(sorted.size()), p,
                         [&](int64_t k) { return sorted[static_cast<std::size_t>(k - 1)]; });
}

QuantileEstimate QuantileAtRanks(int64_t count, double p, const std::function<double(int64_t)>& at) {
  QuantileEstimate q;
  const std::size_t n = static_cast<std::size_t>(count);
  q.Value = at(int64_t(NearestRank(n, p)));
  const double nn = static_cast<double>(n);
  const double half = kZ * std::sqrt(nn * p * (1 - p));
  const double lo = std::floor(nn * p - half);
  // For 1,000 values and p = 0.99, half is about 6.17 and the ranks are 983 and 998. For 100
  // values hi is 102, past the sample, so High stays unset.
  const double hi = std::ceil(nn * p + half) + 1;
  q.Low = at(static_cast<int64_t>(std::clamp(lo, 1.0, nn)));
  if (hi <= nn) q.High = at(static_cast<int64_t>(hi));
  return q;
}

Spread SpreadOf(const std::vector<double>& v) {
  return SpreadAtRanks(int64_t(v.size()), [&](int64_t k) { return v[static_cast<std::size_t>(k - 1)]; });
}

Spread SpreadAtRanks(int64_t count, const std::function<double(int64_t)>& at) {
  Spread s;
  if (count <= 0) return s;
  const std::size_t n = static_cast<std::size_t>(count);
  // Ranks round up, so small samples repeat values: 3 values use ranks 2, 3 and 3.
  s.P50 = at(int64_t(NearestRank(n, 0.50)));
  s.P90 = at(int64_t(NearestRank(n, 0.90)));
  s.P99 = at(int64_t(NearestRank(n, 0.99)));
  s.Worst = at(count);
  return s;
}

}  // namespace korvu::sim
