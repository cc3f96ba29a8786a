/*
 * Turns simulated seasons into one SeasonFigures by two routes. The first takes the seasons
 * themselves, copies each measure into a vector, sorts it and reads the spreads and quantiles by
 * rank; the second reads the same figures from a SeasonSketch's buckets, sums and counters. Ruin
 * days and the flat stake are gathered into DayCounts and FlatSums on both routes, so RuinDaysOf
 * and FlatOf serve both. A figure added to one route needs its counterpart in the other.
 */
#include "sim/stats/Figures.h"

#include <algorithm>
#include <cmath>

namespace korvu::sim {
namespace {

RuinDayFigures RuinDaysOf(const DayCounts& days) {
  RuinDayFigures r;
  r.seasons = days.Total;
  // A bankroll that ruined no season keeps 0 for its days, which cannot be mistaken for a real
  // one: DayCounts numbers days from 1.
  if (days.Total == 0) return r;
  const auto at = [&](int64_t k) { return double(days.AtRank(k)); };
  r.earliest = days.AtRank(1);
  r.p10 = int(QuantileAtRanks(days.Total, 0.10, at).Value);
  r.median = int(QuantileAtRanks(days.Total, 0.50, at).Value);
  r.p90 = int(QuantileAtRanks(days.Total, 0.90, at).Value);
  r.latest = days.AtRank(days.Total);
  return r;
}

FlatFigures FlatOf(const FlatSums& sums, const std::optional<Interval>& unit_return) {
  FlatFigures f;
  f.seasons = sums.Seasons;
  f.above = sums.FallsAbove;
  f.ahead = sums.Ahead;
  f.ruined = sums.Ruined;
  f.races = sums.Races;
  f.hits = sums.Hits;
  f.worst_fall = sums.WorstFall;
  if (unit_return) {
    // As for the progression (Expectation.h): every unit staked returns R
    // on average, and a fitted R widens the turnover's interval to 97.5%.
    f.derived = true;
    // ProfitStaked holds the profit as X and the stake as Y, so MeanOfY gives the turnover and
    // MeanOfSums, which reads X, the measured profit in the other branch.
    f.turnover = MeanOfY(sums.ProfitStaked, unit_return->High > unit_return->Low ? kZ975 : kZ95);
    f.profit = ProfitOfTurnover(*unit_return, f.turnover);
  } else {
    f.profit = MeanOfSums(sums.ProfitStaked);
  }
  return f;
}

}  // namespace

SeasonFigures FiguresOf(const std::vector<SeasonResult>& seasons, const std::vector<int64_t>& bankrolls,
                        const std::optional<Interval>& unit_return) {
  SeasonFigures f;
  std::vector<double> finals, drawdowns, stakes, misses, falls;
  for (const SeasonResult& s : seasons) {
    finals.push_back(double(s.FinalPN));
    drawdowns.push_back(s.DrawdownFigure());
    stakes.push_back(s.StakeFigure());
    misses.push_back(s.LongestMisses);
    falls.push_back(s.FallFigure());
    f.ruined += s.RuinDay != 0;
    f.ahead += s.FinalPN > s.StartPN;
    f.staked += s.Staked;
    f.hits += s.Hits;
    f.refused += s.RefusalKind != Refusal::kNone;
    // The kind is used as an index into four slots, kNone included, so the kinds must number 0 to
    // 3. A new kind needs a wider array here and in the sketch, and longer loops over ByKind.
    ++f.by_kind[int(s.RefusalKind)];
    f.beyond += s.StakeBeyondRange;
    f.paid_outside += s.PaidOutside;
    f.paid_outside_amount += double(s.PaidOutsideAmount);
  }
  f.expect = ExpectationOf(seasons, unit_return);
  // Takes the vector by value, so the caller's copy keeps its order. Ranks must run best to worst:
  // ascending where a high value is bad, reversed for the final balances.
  const auto spread = [](std::vector<double> v, bool lower_is_worse) {
    std::sort(v.begin(), v.end());
    if (lower_is_worse) std::reverse(v.begin(), v.end());
    return SpreadOf(v);
  };
  f.finals = spread(finals, true);
  f.drawdowns = spread(drawdowns, false);
  f.stakes = spread(stakes, false);
  f.misses = spread(misses, false);
  // Sorted in place, unlike the others, because the worst fall, the counts per bankroll and the
  // two quantiles below all read the sorted vector.
  std::sort(falls.begin(), falls.end());
  f.falls = SpreadOf(falls);
  // The last of the ascending falls; this needs at least one season.
  f.worst_fall = falls.back();
  for (int64_t b : bankrolls) {
    // A fall equal to the bankroll does not pass it. With falls 100, 200, 200, 300 and a bankroll
    // of 200, upper_bound stops at index 3, which leaves 4 - 3 = 1 season.
    f.above.push_back(int64_t(falls.size()) -
                      (std::upper_bound(falls.begin(), falls.end(), double(b)) - falls.begin()));
  }
  f.bankroll[0] = QuantileInterval(falls, 0.95);
  f.bankroll[1] = QuantileInterval(falls, 0.99);

  std::vector<DayCounts> days(bankrolls.size());
  FlatSums flat(bankrolls.size());
  std::vector<double> resets, locked;
  for (const SeasonResult& s : seasons) {
    // Entries are matched to bankrolls by position, and a season may carry fewer of them. Add
    // ignores day 0, so only ruined seasons are counted.
    for (std::size_t b = 0; b < days.size() && b < s.RuinDays.size(); ++b) days[b].Add(s.RuinDays[b]);
    flat.Add(s.Flat, bankrolls);
    resets.push_back(double(s.Resets));
    locked.push_back(double(s.LockedIn));
    f.resets.total += s.Resets;
    f.resets.locked_in_sum += double(s.LockedIn);
    f.resets.largest = std::max(f.resets.largest, s.LargestLockedIn);
    f.resets.seasons += s.Resets > 0;
  }
  for (const DayCounts& d : days) f.ruin_days.push_back(RuinDaysOf(d));
  f.flat = FlatOf(flat, unit_return);
  f.resets.resets_mean = MeanInterval(resets);
  f.resets.locked_in_mean = MeanInterval(locked);
  std::sort(resets.begin(), resets.end());
  std::sort(locked.begin(), locked.end());
  f.resets.resets = SpreadOf(resets);
  f.resets.locked_in = SpreadOf(locked);
  return f;
}

SeasonFigures FiguresOf(const SeasonSketch& sketch, const std::optional<Interval>& unit_return) {
  SeasonFigures f;
  f.finals = SpreadOfSketch(sketch.Finals, true);
  // Seasons beyond the range are missing from Drawdowns, Falls and Stakes, so Beyond is passed to
  // put them back at the worst end as infinity. Finals and Misses hold every season and need no
  // such correction.
  f.drawdowns = SpreadOfSketch(sketch.Drawdowns, false, sketch.Beyond);
  f.falls = SpreadOfSketch(sketch.Falls, false, sketch.Beyond);
  f.stakes = SpreadOfSketch(sketch.Stakes, false, sketch.Beyond);
  f.misses = SpreadOfSketch(sketch.Misses, false);
  f.bankroll[0] = QuantileOfSketch(sketch.Falls, 0.95, sketch.Beyond);
  f.bankroll[1] = QuantileOfSketch(sketch.Falls, 0.99, sketch.Beyond);
  f.worst_fall = sketch.Beyond > 0 ? HUGE_VAL : double(sketch.Falls.Max());
  f.beyond = sketch.Beyond;
  f.paid_outside = sketch.PaidOutside;
  f.paid_outside_amount = double(sketch.PaidOutsideAmount);
  f.above = sketch.FallsAbove;
  f.expect = ExpectationOf(sketch, unit_return);
  f.ruined = sketch.Ruined;
  f.ahead = sketch.Ahead;
  f.staked = sketch.Staked;
  f.hits = sketch.Hits;
  f.refused = sketch.Refused;
  for (int k = 0; k < 4; ++k) f.by_kind[k] = sketch.ByKind[k];
  for (const DayCounts& d : sketch.RuinDays) f.ruin_days.push_back(RuinDaysOf(d));
  f.flat = FlatOf(sketch.Flat, unit_return);
  f.resets.resets = SpreadOfSketch(sketch.Resets, false);
  f.resets.locked_in = SpreadOfSketch(sketch.LockedIns, false);
  // Resets are the X of this pair and the locked-in losses the Y.
  f.resets.resets_mean = MeanOfSums(sketch.ResetsLocked);
  f.resets.locked_in_mean = MeanOfY(sketch.ResetsLocked);
  f.resets.total = int64_t(sketch.ResetsLocked.X);
  f.resets.locked_in_sum = double(static_cast<long double>(sketch.ResetsLocked.Y));
  f.resets.largest = sketch.LargestLockedIn;
  f.resets.seasons = sketch.SeasonsReset;
  return f;
}

}  // namespace korvu::sim
