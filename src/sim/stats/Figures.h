// The figures of a simulation's seasons, as korvu-sim's report and the
// settings program's risk view give them: spreads best to worst, the
// bankrolls that 5% and 1% of seasons pass, the counts, and what a season
// may be expected to bring (Expectation.h). From every season's result or
// from their sketch, which give the same figures within the sketch's error.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/engine/Season.h"
#include "sim/stats/Expectation.h"
#include "sim/stats/SeasonSketch.h"
#include "sim/stats/Stats.h"

namespace korvu::sim {

struct SeasonFigures {
  Spread finals, drawdowns, falls, stakes, misses;  // best to worst
  QuantileEstimate bankroll[2];  // the fall passed by 5% and by 1% of seasons
  double worst_fall = 0;          // +infinity: beyond the 32-bit range
  std::vector<int64_t> above;    // per bankroll: seasons whose fall passed it
  Expectation expect;  // profit, per race, the measured return
  int64_t ruined = 0, refused = 0, by_kind[4] = {0, 0, 0, 0};
  int64_t ahead = 0;             // seasons that end above their start
  int64_t staked = 0, hits = 0;  // races staked on, and hit, over every season
  int64_t beyond = 0;            // seasons that asked for a stake beyond the 32-bit range
  int64_t paid_outside = 0;      // seasons with a hit korvu refused to book
  double paid_outside_amount = 0;
};

// bankrolls: counted in above; unit_return: the model's (UnitReturn).
SeasonFigures FiguresOf(const std::vector<SeasonResult>& seasons, const std::vector<int64_t>& bankrolls,
                        const std::optional<Interval>& unit_return);
// The bankrolls counted are the sketch's own.
SeasonFigures FiguresOf(const SeasonSketch& sketch, const std::optional<Interval>& unit_return);

}  // namespace korvu::sim
