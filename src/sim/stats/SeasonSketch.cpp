/*
 * Condenses seasons into summaries that can be filled one season at a time and merged.
 * SeasonSketch::Add spreads a result over value histograms, integer sums of pairs, ruin-day
 * counters and the flat stake's sums; Merge joins two sketches field by field. The functions at
 * the end read the figures back: means and ratios from the sums, ranks and tails from the buckets.
 * Sketches to be merged must be built with the same bankrolls in the same order, since those
 * entries are matched by index.
 */
#include "sim/stats/SeasonSketch.h"

#include <algorithm>
#include <cmath>

namespace korvu::sim {
namespace {

// The literal 12 in the functions below is this power of two, so they must change together.
// kSubBits must not exceed it, or the shifts by e - kSubBits would turn negative.
constexpr uint64_t kExact = uint64_t(ValueSketch::kExactBelow);  // 2^12
constexpr int kSubBits = 11;                                       // 2,048 buckets a power of two
constexpr uint64_t kSub = uint64_t(1) << kSubBits;

// The builtin is undefined for 0; the only caller passes kExact or more.
int TopBit(uint64_t u) { return 63 - __builtin_clzll(u); }

// The bucket of a magnitude, in the order of the magnitudes.
int64_t MagnitudeKey(uint64_t u) {
  if (u < kExact) return int64_t(u);
  const int e = TopBit(u);  // at least 12
  // The 11 bits after the leading one choose the bucket. For 10000, e is 13, the shift by 2 gives
  // 2500 and the mask leaves 452, so the key is 4096 + 2048 + 452 = 6596, shared by 10000 to
  // 10003.
  const uint64_t sub = (u >> (e - kSubBits)) & (kSub - 1);
  return int64_t(kExact + uint64_t(e - 12) * kSub + sub);
}

// The middle of a magnitude bucket.
uint64_t MagnitudeMiddle(int64_t key) {
  if (uint64_t(key) < kExact) return uint64_t(key);
  const uint64_t k = uint64_t(key) - kExact;
  const int e = 12 + int(k / kSub);
  // Adding kSub restores the leading bit that the mask removed. Key 6596 gives back low = 2500 <<
  // 2 = 10000 and width 4, hence the middle 10001. The middle is within 1/4096 of any value in its
  // bucket.
  const uint64_t low = (kSub + k % kSub) << (e - kSubBits);
  const uint64_t width = uint64_t(1) << (e - kSubBits);
  return low + (width - 1) / 2;
}

// Negated as unsigned, because the smallest int64_t has no positive counterpart.
uint64_t Magnitude(int64_t v) { return v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v); }

// Negative values get keys below 0 that fall as the magnitude grows, so key order is value order.
// AtRank and LargestSquares rely on this when they walk the buckets.
int64_t KeyOf(int64_t v) { return v < 0 ? -1 - MagnitudeKey(Magnitude(v)) : MagnitudeKey(uint64_t(v)); }

int64_t MiddleOf(int64_t key) {
  if (key >= 0) return int64_t(MagnitudeMiddle(key));
  return int64_t(uint64_t(0) - MagnitudeMiddle(-1 - key));
}

long double Ld(Int128 v) { return static_cast<long double>(v); }

}  // namespace

void ValueSketch::Add(int64_t value) {
  // Before the first value the bounds mean nothing, so they are set rather than compared.
  if (count_ == 0) min_ = max_ = value;
  min_ = std::min(min_, value);
  max_ = std::max(max_, value);
  ++count_;
  ++buckets_[KeyOf(value)];
}

void ValueSketch::Merge(const ValueSketch& other) {
  // An empty sketch has no bounds to offer; comparing with them could widen ours wrongly.
  if (other.count_ == 0) return;
  if (count_ == 0) {
    *this = other;
    return;
  }
  min_ = std::min(min_, other.min_);
  max_ = std::max(max_, other.max_);
  count_ += other.count_;
  for (const auto& [key, n] : other.buckets_) buckets_[key] += n;
}

// Ranks start at 1 for the smallest value. Both ends are exact; ranks between them give the middle
// of the bucket where the running count reaches k.
int64_t ValueSketch::AtRank(int64_t k) const {
  if (k <= 1) return min_;
  if (k >= count_) return max_;
  int64_t seen = 0;
  for (const auto& [key, n] : buckets_) {
    seen += n;
    // A bucket's middle can lie outside the values seen: if the smallest is 10003, its bucket's
    // middle of 10001 is raised to it.
    if (seen >= k) return std::clamp(MiddleOf(key), min_, max_);
  }
  return max_;
}

long double ValueSketch::LargestSquares(long double centre, int64_t count) const {
  // The largest deviations lie at the two ends: take whole buckets from the
  // end whose next value is further from the centre.
  long double sum = 0;
  auto low = buckets_.begin();
  auto high = buckets_.rbegin();
  int64_t low_left = low == buckets_.end() ? 0 : low->second;
  int64_t high_left = high == buckets_.rend() ? 0 : high->second;
  int64_t taken = 0;
  // Once both ends stand on the same last bucket, the same end is chosen for all of it, so taken
  // reaches count_ and the loop stops before either iterator is read past its end.
  while (taken < count && taken < count_) {
    const long double lv = std::clamp<int64_t>(MiddleOf(low->first), min_, max_);
    const long double hv = std::clamp<int64_t>(MiddleOf(high->first), min_, max_);
    const bool from_high = (hv - centre) >= (centre - lv);
    const long double d = from_high ? hv - centre : lv - centre;
    int64_t& left = from_high ? high_left : low_left;
    // The last bucket may be taken in part, so that exactly count values are summed.
    const int64_t n = std::min(left, count - taken);
    sum += d * d * static_cast<long double>(n);
    taken += n;
    left -= n;
    if (left == 0) {
      if (from_high) {
        if (++high != buckets_.rend()) high_left = high->second;
      } else {
        if (++low != buckets_.end()) low_left = low->second;
      }
    }
  }
  return sum;
}

void PairSums::Add(int64_t x, int64_t y) {
  ++N;
  X += x;
  Y += y;
  // Widened before multiplying: the square of a figure of 2^33 is 2^66, too large for 64 bits.
  XX += Int128(x) * x;
  YY += Int128(y) * y;
  XY += Int128(x) * y;
}

void PairSums::Merge(const PairSums& o) {
  N += o.N;
  X += o.X;
  Y += o.Y;
  XX += o.XX;
  YY += o.YY;
  XY += o.XY;
}

void DayCounts::Add(int day) {
  // Day 0 stands for a season without ruin. Real days start at 1 and are kept at index day - 1.
  if (day < 1) return;
  if (Counts.size() < std::size_t(day)) Counts.resize(std::size_t(day), 0);
  ++Counts[std::size_t(day) - 1];
  ++Total;
}

void DayCounts::Merge(const DayCounts& o) {
  if (Counts.size() < o.Counts.size()) Counts.resize(o.Counts.size(), 0);
  for (std::size_t d = 0; d < o.Counts.size(); ++d) Counts[d] += o.Counts[d];
  Total += o.Total;
}

int DayCounts::AtRank(int64_t k) const {
  int64_t seen = 0;
  for (std::size_t d = 0; d < Counts.size(); ++d) {
    seen += Counts[d];
    // Days without a ruin are passed over, even for a rank below 1. Counts of 0, 2, 0, 1 give day
    // 2 for ranks 1 and 2, and day 4 for rank 3.
    if (seen >= k && Counts[d] > 0) return int(d) + 1;
  }
  return int(Counts.size());
}

void FlatSums::Add(const FlatSeason& f, const std::vector<int64_t>& bankrolls) {
  ++Seasons;
  // A flat season's Final is measured from 0, so it is the profit itself, and goes into
  // ProfitStaked as such.
  Ahead += f.Final > 0;
  Ruined += f.RuinDay != 0;
  Races += f.Races;
  Hits += f.Hits;
  WorstFall = std::max(WorstFall, f.Fall);
  for (std::size_t b = 0; b < FallsAbove.size() && b < bankrolls.size(); ++b) FallsAbove[b] += f.Ruins(bankrolls[b]);
  ProfitStaked.Add(f.Final, f.Staked);
}

void FlatSums::Merge(const FlatSums& o) {
  Seasons += o.Seasons;
  Ahead += o.Ahead;
  Ruined += o.Ruined;
  Races += o.Races;
  Hits += o.Hits;
  WorstFall = std::max(WorstFall, o.WorstFall);
  for (std::size_t b = 0; b < FallsAbove.size() && b < o.FallsAbove.size(); ++b) FallsAbove[b] += o.FallsAbove[b];
  ProfitStaked.Merge(o.ProfitStaked);
}

// The sizes come from the member because the parameter has been moved from, so Bankrolls must stay
// declared ahead of the members sized by it.
SeasonSketch::SeasonSketch(std::vector<int64_t> bankrolls)
    : Bankrolls(std::move(bankrolls)),
      FallsAbove(Bankrolls.size(), 0),
      RuinDays(Bankrolls.size()),
      Flat(Bankrolls.size()) {}

void SeasonSketch::Add(const SeasonResult& s) {
  ++Seasons;
  // One start is kept for the whole sketch, so its seasons must share it; the profit's tail is
  // derived from Finals with it.
  StartPN = s.StartPN;
  Ruined += s.RuinDay != 0;
  Ahead += s.FinalPN > s.StartPN;
  Staked += s.Staked;
  Hits += s.Hits;
  Refused += s.RefusalKind != Refusal::kNone;
  ++ByKind[int(s.RefusalKind)];
  PaidOutside += s.PaidOutside;
  PaidOutsideAmount += s.PaidOutsideAmount;
  for (std::size_t b = 0; b < Bankrolls.size(); ++b) FallsAbove[b] += s.Ruins(Bankrolls[b]);
  Finals.Add(s.FinalPN);
  // Such a season has no usable drawdown, fall or stake to store; it is only counted, and the
  // readers below rank it as infinity.
  if (s.StakeBeyondRange) {
    ++Beyond;
  } else {
    Drawdowns.Add(s.Drawdown);
    Falls.Add(s.Fall);
    Stakes.Add(s.LargestStake);
  }
  Misses.Add(s.LongestMisses);
  Turnovers.Add(s.StakedAmount);
  Paybacks.Add(s.Returned);
  ProfitRaces.Add(s.Profit(), s.Races);
  ReturnedStaked.Add(s.Returned, s.StakedAmount);
  StakedRaces.Add(s.StakedAmount, s.Races);
  for (std::size_t b = 0; b < RuinDays.size() && b < s.RuinDays.size(); ++b) RuinDays[b].Add(s.RuinDays[b]);
  Resets.Add(s.Resets);
  LockedIns.Add(s.LockedIn);
  ResetsLocked.Add(s.Resets, s.LockedIn);
  LargestLockedIn = std::max(LargestLockedIn, s.LargestLockedIn);
  SeasonsReset += s.Resets > 0;
  Flat.Add(s.Flat, Bankrolls);
}

void SeasonSketch::Merge(const SeasonSketch& o) {
  // An empty sketch must not overwrite the start with its unset one.
  if (o.Seasons > 0) StartPN = o.StartPN;
  Seasons += o.Seasons;
  Ruined += o.Ruined;
  Ahead += o.Ahead;
  Staked += o.Staked;
  Hits += o.Hits;
  Refused += o.Refused;
  Beyond += o.Beyond;
  PaidOutside += o.PaidOutside;
  PaidOutsideAmount += o.PaidOutsideAmount;
  for (int k = 0; k < 4; ++k) ByKind[k] += o.ByKind[k];
  for (std::size_t b = 0; b < FallsAbove.size() && b < o.FallsAbove.size(); ++b) FallsAbove[b] += o.FallsAbove[b];
  Finals.Merge(o.Finals);
  Drawdowns.Merge(o.Drawdowns);
  Falls.Merge(o.Falls);
  Stakes.Merge(o.Stakes);
  Misses.Merge(o.Misses);
  Turnovers.Merge(o.Turnovers);
  Paybacks.Merge(o.Paybacks);
  ProfitRaces.Merge(o.ProfitRaces);
  ReturnedStaked.Merge(o.ReturnedStaked);
  StakedRaces.Merge(o.StakedRaces);
  for (std::size_t b = 0; b < RuinDays.size() && b < o.RuinDays.size(); ++b) RuinDays[b].Merge(o.RuinDays[b]);
  Resets.Merge(o.Resets);
  LockedIns.Merge(o.LockedIns);
  ResetsLocked.Merge(o.ResetsLocked);
  LargestLockedIn = std::max(LargestLockedIn, o.LargestLockedIn);
  SeasonsReset += o.SeasonsReset;
  Flat.Merge(o.Flat);
}

long double MeanX(const PairSums& s) { return s.N > 0 ? Ld(s.X) / static_cast<long double>(s.N) : 0; }
long double MeanY(const PairSums& s) { return s.N > 0 ? Ld(s.Y) / static_cast<long double>(s.N) : 0; }
// n * sum(x^2) - sum(x)^2 is exact for the figures summed here (whole units
// of at most 2^33 over at most 2^24 seasons).
long double SquaresX(const PairSums& s) {
  // At those limits each product is at most 2^24 * 2^24 * 2^66 = 2^114, within Int128. Subtracting
  // as integers keeps the small difference that rounding would lose.
  return s.N > 0 ? std::max(0.0L, Ld(Int128(s.N) * s.XX - s.X * s.X) / static_cast<long double>(s.N)) : 0;
}
long double SquaresY(const PairSums& s) {
  return s.N > 0 ? std::max(0.0L, Ld(Int128(s.N) * s.YY - s.Y * s.Y) / static_cast<long double>(s.N)) : 0;
}

namespace {

Interval MeanOf(int64_t count, long double mean, long double ss, double z) {
  Interval i;
  if (count <= 0) return i;
  const long double n = static_cast<long double>(count);
  // ss / (n - 1) is the sample variance and the further / n makes it the mean's. Values 1, 2, 3
  // have ss 2 and an error of 0.577. A single season gives an interval of no width.
  const long double se = count > 1 ? std::sqrt(ss / (n - 1) / n) : 0;
  i.Value = double(mean);
  i.Low = double(mean - z * se);
  i.High = double(mean + z * se);
  return i;
}

}  // namespace

Interval MeanOfSums(const PairSums& s, double z) { return MeanOf(s.N, MeanX(s), SquaresX(s), z); }

Interval MeanOfY(const PairSums& s, double z) { return MeanOf(s.N, MeanY(s), SquaresY(s), z); }

Interval RatioOfSums(const PairSums& s, double z) {
  Interval i;
  // Without seasons, or with nothing to divide by, the default interval is returned.
  if (s.N <= 0 || s.Y == 0) return i;
  const long double n = static_cast<long double>(s.N);
  const long double r = Ld(s.X) / Ld(s.Y);
  // sum((x - r y)^2)
  const long double ss = Ld(s.XX) - 2 * r * Ld(s.XY) + r * r * Ld(s.YY);
  const long double mean_y = Ld(s.Y) / n;
  // The error of the residuals' mean, divided by mean_y to become the ratio's. Pairs (1, 2) and
  // (3, 2) give r = 1, ss = 10 - 16 + 8 = 2 and an error of 1 / 2 = 0.5.
  const long double se = s.N > 1 ? std::sqrt(std::max(0.0L, ss) / (n - 1) / n) / mean_y : 0;
  i.Value = double(r);
  i.Low = double(r - z * se);
  i.High = double(r + z * se);
  return i;
}

TailWeight TailOfSketch(const ValueSketch& values, long double mean, long double squares) {
  TailWeight t;
  if (values.Count() == 0) return t;
  t.Top = TailCount(values.Count());
  const long double top = values.LargestSquares(mean, t.Top);
  // The top squares come from bucket middles but the total is exact, so their quotient can
  // slightly exceed 1 and is capped. No spread at all gives a share of 0.
  t.Share = squares > 0 ? double(std::min(1.0L, top / squares)) : 0;
  return t;
}

Spread SpreadOfSketch(const ValueSketch& values, bool lower_is_worse, int64_t beyond) {
  const int64_t n = values.Count();
  if (lower_is_worse) {
    // Rank 1 is the best, here the largest value, so ranks are mirrored: k = 1 reads rank n. The
    // beyond count plays no part in this direction.
    return SpreadAtRanks(n, [&](int64_t k) { return double(values.AtRank(n - k + 1)); });
  }
  return SpreadAtRanks(n + beyond, [&](int64_t k) { return k > n ? HUGE_VAL : double(values.AtRank(k)); });
}

QuantileEstimate QuantileOfSketch(const ValueSketch& values, double p, int64_t beyond) {
  const int64_t n = values.Count();
  // With 98 stored values and 2 beyond, ranks 99 and 100 read as infinity, so a high quantile can
  // itself be infinite.
  return QuantileAtRanks(n + beyond, p, [&](int64_t k) { return k > n ? HUGE_VAL : double(values.AtRank(k)); });
}

}  // namespace korvu::sim
