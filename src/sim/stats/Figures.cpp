#include "sim/stats/Figures.h"

#include <algorithm>
#include <cmath>

namespace korvu::sim {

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
    ++f.by_kind[int(s.RefusalKind)];
    f.beyond += s.StakeBeyondRange;
    f.paid_outside += s.PaidOutside;
    f.paid_outside_amount += double(s.PaidOutsideAmount);
  }
  f.expect = ExpectationOf(seasons, unit_return);
  const auto spread = [](std::vector<double> v, bool lower_is_worse) {
    std::sort(v.begin(), v.end());
    if (lower_is_worse) std::reverse(v.begin(), v.end());
    return SpreadOf(v);
  };
  f.finals = spread(finals, true);
  f.drawdowns = spread(drawdowns, false);
  f.stakes = spread(stakes, false);
  f.misses = spread(misses, false);
  std::sort(falls.begin(), falls.end());
  f.falls = SpreadOf(falls);
  f.worst_fall = falls.back();
  for (int64_t b : bankrolls) {
    f.above.push_back(int64_t(falls.size()) -
                      (std::upper_bound(falls.begin(), falls.end(), double(b)) - falls.begin()));
  }
  f.bankroll[0] = QuantileInterval(falls, 0.95);
  f.bankroll[1] = QuantileInterval(falls, 0.99);
  return f;
}

SeasonFigures FiguresOf(const SeasonSketch& sketch, const std::optional<Interval>& unit_return) {
  SeasonFigures f;
  f.finals = SpreadOfSketch(sketch.Finals, true);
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
  return f;
}

}  // namespace korvu::sim
