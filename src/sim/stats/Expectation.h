// What a bettor may expect of a season: the profit per season and per race,
// and the return per unit staked, each with a 95% interval that either
// holds or says that it cannot be trusted.
//
// Under a model that knows what every unit staked returns on average (the
// market model: R, see UnitReturn), the expected profit is (R - 1) times
// the expected turnover, whatever the progression stakes. The figures are
// then derived from the seasons' turnover, whose distribution is far
// better behaved than the profit's (a profit is the turnover's loss plus a
// hit's or a miss's luck on the largest stakes), and a fitted R carries its
// own uncertainty into the profit's interval. Otherwise (the constant model,
// the bootstrap) the seasons' profits and returns are measured directly.
// Money that moved beside the settled stakes and their payouts (a stake that
// a refused pass left unsettled) is added to the derived profit as booked.
//
// A progression's stakes can have so heavy a tail that a few seasons carry
// most of a sum; a sample of such seasons cannot support a normal interval,
// and its figure's Interval is not Reliable() (see TailWeight).
#pragma once

#include <optional>
#include <vector>

#include "sim/engine/Market.h"
#include "sim/engine/Season.h"
#include "sim/stats/SeasonSketch.h"
#include "sim/stats/Stats.h"

namespace korvu::sim {

// What every unit staked returns on average whatever the stakes, when the
// model knows it: the market model's return rate, exact (Low == High) or,
// fitted from a file, with its 97.5% interval (so that with a 97.5%
// interval of the turnover the profit's holds at least 95%). None for the
// constant model and the bootstrap, where a progression's stakes get back
// something else than a flat stake.
std::optional<Interval> UnitReturn(const RaceModel& model);

// The 95% interval of a file's return per unit staked: mean +- 1.96
// standard errors, never below 0.
Interval FileReturnInterval(const FileReturn& back);

struct Expectation {
  bool Derived = false;  // from the turnover under the model's R
  Interval Profit;       // per season
  Interval PerRace;      // profit per race
  Interval Measured;     // the seasons' own return: paid back over staked
  Interval Turnover;     // staked per season (Derived only)
};

// unit_return: the model's (UnitReturn), or none.
Expectation ExpectationOf(const std::vector<SeasonResult>& seasons, const std::optional<Interval>& unit_return);
Expectation ExpectationOf(const SeasonSketch& sketch, const std::optional<Interval>& unit_return);

}  // namespace korvu::sim
