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

// When the ruins of a bankroll came: among the seasons it ruined, the day
// on which the fall first passed it (nearest rank).
struct RuinDayFigures {
  int64_t seasons = 0;  // the seasons it ruined
  int earliest = 0, p10 = 0, median = 0, p90 = 0, latest = 0;
};

// The same races at a flat stake (FlatSeason), from exact counts and sums.
struct FlatFigures {
  int64_t seasons = 0;           // the seasons counted
  std::vector<int64_t> above;    // per bankroll: seasons whose fall passed it
  int64_t ahead = 0;             // seasons that end above their start
  int64_t ruined = 0;            // at the stop limit
  int64_t races = 0, hits = 0;   // races staked on, and hit, over every season
  int64_t worst_fall = 0;
  bool derived = false;          // the profit from the turnover under the model's R
  Interval profit;               // per season
  Interval turnover;             // staked per season (derived only)
};

// A reset rule's figures: resets per season and the loss they locked in.
struct ResetFigures {
  Spread resets, locked_in;      // per season, best to worst (fewest first)
  Interval resets_mean, locked_in_mean;  // per season
  int64_t total = 0;             // resets over every season
  double locked_in_sum = 0;      // the loss they locked in, over every season
  int64_t largest = 0;           // the largest loss one reset locked in
  int64_t seasons = 0;           // seasons with at least one reset
};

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
  std::vector<RuinDayFigures> ruin_days;  // per bankroll
  ResetFigures resets;
  FlatFigures flat;
};

// bankrolls: counted in above; unit_return: the model's (UnitReturn).
SeasonFigures FiguresOf(const std::vector<SeasonResult>& seasons, const std::vector<int64_t>& bankrolls,
                        const std::optional<Interval>& unit_return);
// The bankrolls counted are the sketch's own.
SeasonFigures FiguresOf(const SeasonSketch& sketch, const std::optional<Interval>& unit_return);

}  // namespace korvu::sim
