// A bounded summary of many seasons' figures, for simulations too large to
// keep every season.
//
//   ValueSketch: counts of whole numbers in buckets. A value of magnitude
//     below 4,096 has a bucket of its own; above, each power of two is cut
//     into 2,048 buckets, so a bucket spans at most 1/2,048 of its lower
//     end. The counts are exact, so the rank of every value is known
//     exactly; a quantile is given as the middle of the bucket that holds
//     the value of that rank: within 1/4,096 of the exact value (and exact
//     below 4,096). The least and the largest value are kept exactly. The
//     memory is bounded by the number of buckets (about 210,000 at most),
//     whatever the number of values.
//   SeasonSketch: the seasons' counts (ruins, refusals, ruins at given
//     bankrolls), exact integer sums for the means and their errors, and a
//     ValueSketch for each figure given as percentiles. A season that asked
//     for a stake beyond the 32-bit range is counted apart (Beyond): its
//     fall, drawdown and largest stake lie above every value of their
//     sketches. Beside them, per bankroll, the exact count of ruins on each
//     day; the resets of a reset rule; and the flat stake's seasons
//     (FlatSums). Merging sketches
//     gives the same sketch in any order, so the result does not depend on
//     the threads.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sim/engine/Season.h"
#include "sim/stats/Stats.h"

namespace korvu::sim {

__extension__ typedef __int128 Int128;

class ValueSketch {
 public:
  static constexpr int64_t kExactBelow = 4096;  // error at most |value| / kExactBelow above
  void Add(int64_t value);
  void Merge(const ValueSketch& other);
  int64_t Count() const { return count_; }
  int64_t Min() const { return min_; }
  int64_t Max() const { return max_; }
  // The value of rank k from the least (1 to Count()), within the error.
  int64_t AtRank(int64_t k) const;
  // The sum of the count largest squared deviations from centre, the values
  // taken as their buckets' middles (within the error).
  long double LargestSquares(long double centre, int64_t count) const;
  std::size_t Buckets() const { return buckets_.size(); }

 private:
  std::map<int64_t, int64_t> buckets_;  // key (in the order of the values) -> count
  int64_t count_ = 0, min_ = 0, max_ = 0;
};

// Exact sums of x, y, x*x, y*y and x*y over seasons.
struct PairSums {
  int64_t N = 0;
  Int128 X = 0, Y = 0, XX = 0, YY = 0, XY = 0;
  void Add(int64_t x, int64_t y);
  void Merge(const PairSums& other);
};

// Counts of whole days from 1, for a distribution of days.
struct DayCounts {
  std::vector<int64_t> Counts;  // Counts[d - 1]: on day d
  int64_t Total = 0;
  void Add(int day);
  void Merge(const DayCounts& other);
  int AtRank(int64_t k) const;  // the day of rank k from the earliest (1 to Total)
};

// The flat stake's seasons (FlatSeason) in exact counts and sums.
struct FlatSums {
  explicit FlatSums(std::size_t bankrolls = 0) : FallsAbove(bankrolls, 0) {}
  // bankrolls: the ones FallsAbove counts, in its order.
  void Add(const FlatSeason& flat, const std::vector<int64_t>& bankrolls);
  void Merge(const FlatSums& other);
  int64_t Seasons = 0, Ahead = 0, Ruined = 0, Races = 0, Hits = 0;
  int64_t WorstFall = 0;
  std::vector<int64_t> FallsAbove;  // per bankroll: seasons whose fall passed it
  PairSums ProfitStaked;            // x: profit, y: staked
};

struct SeasonSketch {
  explicit SeasonSketch(std::vector<int64_t> bankrolls = {});
  void Add(const SeasonResult& season);
  void Merge(const SeasonSketch& other);

  int64_t Seasons = 0, Ruined = 0, Refused = 0;
  int64_t Ahead = 0;                 // seasons that end above their start
  int64_t Staked = 0, Hits = 0;      // races staked on, and hit, over every season
  int64_t StartPN = 0;               // every season's start
  int64_t Beyond = 0;                // seasons with a stake beyond the 32-bit range
  int64_t PaidOutside = 0;           // seasons with a hit korvu refused to book
  Int128 PaidOutsideAmount = 0;
  int64_t ByKind[4] = {0, 0, 0, 0};  // by Refusal
  std::vector<int64_t> Bankrolls;
  std::vector<int64_t> FallsAbove;   // per bankroll: seasons whose fall passed it
  ValueSketch Finals, Drawdowns, Falls, Stakes, Misses;
  ValueSketch Turnovers, Paybacks;  // the amounts staked and paid back of each season
  PairSums ProfitRaces;      // x: profit, y: races
  PairSums ReturnedStaked;   // x: paid back, y: staked
  PairSums StakedRaces;      // x: staked, y: races
  std::vector<DayCounts> RuinDays;  // per bankroll: the days its ruins came on
  // A reset rule's resets per season and the loss they locked in.
  ValueSketch Resets, LockedIns;
  PairSums ResetsLocked;     // x: resets, y: locked in
  int64_t LargestLockedIn = 0;
  int64_t SeasonsReset = 0;  // seasons with at least one reset
  FlatSums Flat;
};

// The statistics of Stats.h from a sketch's sums; their Tail is left empty
// (see TailOfSketch).
Interval MeanOfSums(const PairSums& sums, double z = kZ95);   // of x
Interval MeanOfY(const PairSums& sums, double z = kZ95);      // of y
Interval RatioOfSums(const PairSums& sums, double z = kZ95);  // sum x / sum y
// TailWeight of the values of a sketch around their mean, whose sum of
// squared deviations is squares.
TailWeight TailOfSketch(const ValueSketch& values, long double mean, long double squares);
// The mean of x or y of the sums and the sum of their squared deviations.
long double MeanX(const PairSums& sums);
long double MeanY(const PairSums& sums);
long double SquaresX(const PairSums& sums);
long double SquaresY(const PairSums& sums);
// best_to_worst as SpreadOf: lower_is_worse orders the values from the largest.
// beyond: values above all of the sketch's (+infinity), for a figure where
// higher is worse.
Spread SpreadOfSketch(const ValueSketch& values, bool lower_is_worse, int64_t beyond = 0);
QuantileEstimate QuantileOfSketch(const ValueSketch& values, double p, int64_t beyond = 0);

}  // namespace korvu::sim
