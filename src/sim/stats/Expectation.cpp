#include "sim/stats/Expectation.h"

#include <algorithm>

namespace korvu::sim {

std::optional<Interval> UnitReturn(const RaceModel& model) {
  if (model.Kind != RaceModel::Kind::kMarket) return std::nullopt;
  Interval r;
  r.Value = model.ReturnRate;
  r.Low = std::max(0.0, model.ReturnRate - kZ975 * model.ReturnRateError);
  r.High = model.ReturnRate + kZ975 * model.ReturnRateError;
  return r;
}

Interval FileReturnInterval(const FileReturn& back) {
  Interval i;
  i.Value = back.Mean;
  i.Low = std::max(0.0, back.Mean - kZ95 * back.StdError);
  i.High = back.Mean + kZ95 * back.StdError;
  return i;
}

namespace {

// The heavier of two tails.
TailWeight Heavier(const TailWeight& a, const TailWeight& b) { return a.Share >= b.Share ? a : b; }

// An estimated R widens the turnover's interval to 97.5%, so that the two
// together hold at least 95%.
double TurnoverZ(const Interval& unit_return) {
  return unit_return.High > unit_return.Low ? kZ975 : kZ95;
}

// The interval moved by shift.
Interval Shifted(Interval i, double shift) {
  i.Value += shift;
  i.Low += shift;
  i.High += shift;
  return i;
}

}  // namespace

Expectation ExpectationOf(const std::vector<SeasonResult>& seasons, const std::optional<Interval>& unit_return) {
  Expectation e;
  std::vector<double> profits, races, returned, staked;
  profits.reserve(seasons.size());
  races.reserve(seasons.size());
  returned.reserve(seasons.size());
  staked.reserve(seasons.size());
  // What moved the balance beside the settled stakes and their payouts (a
  // stake a refusal left unsettled): booked as it stands, it returns nothing.
  double beside = 0;
  for (const SeasonResult& s : seasons) {
    beside += double(s.Profit() - (s.Returned - s.StakedAmount));
    profits.push_back(double(s.Profit()));
    races.push_back(double(s.Races));
    returned.push_back(double(s.Returned));
    staked.push_back(double(s.StakedAmount));
  }
  // The measured return rests on what the seasons staked and got back: the
  // heavier tail of the two (as a sketch of the seasons tells it).
  e.Measured = RatioInterval(returned, staked);
  e.Measured.Tail = Heavier(TailWeightOf(staked), TailWeightOf(returned));
  if (unit_return) {
    e.Derived = true;
    const double z = TurnoverZ(*unit_return);
    const double n = double(std::max<std::size_t>(1, seasons.size()));
    double races_sum = 0;
    for (double r : races) races_sum += r;
    e.Turnover = MeanInterval(staked, z);
    e.Profit = Shifted(ProfitOfTurnover(*unit_return, e.Turnover), beside / n);
    e.PerRace = Shifted(ProfitOfTurnover(*unit_return, RatioInterval(staked, races, z)),
                        races_sum > 0 ? beside / races_sum : 0);
    // The per-race figure rests on the same turnover.
    e.PerRace.Tail = Heavier(e.PerRace.Tail, e.Turnover.Tail);
  } else {
    e.Profit = MeanInterval(profits);
    e.PerRace = RatioInterval(profits, races);
    e.PerRace.Tail = Heavier(e.PerRace.Tail, e.Profit.Tail);
  }
  return e;
}

Expectation ExpectationOf(const SeasonSketch& sketch, const std::optional<Interval>& unit_return) {
  Expectation e;
  const PairSums& rs = sketch.ReturnedStaked;
  const TailWeight turnover_tail = TailOfSketch(sketch.Turnovers, MeanY(rs), SquaresY(rs));
  const TailWeight payback_tail = TailOfSketch(sketch.Paybacks, MeanX(rs), SquaresX(rs));
  e.Measured = RatioOfSums(rs);
  e.Measured.Tail = Heavier(turnover_tail, payback_tail);
  if (unit_return) {
    e.Derived = true;
    const double z = TurnoverZ(*unit_return);
    const PairSums& pr = sketch.ProfitRaces;
    const long double n = static_cast<long double>(std::max<int64_t>(1, rs.N));
    const long double beside = static_cast<long double>(pr.X - rs.X + rs.Y);  // see above
    e.Turnover = MeanOfY(rs, z);
    e.Turnover.Tail = turnover_tail;
    e.Profit = Shifted(ProfitOfTurnover(*unit_return, e.Turnover), double(beside / n));
    e.PerRace = Shifted(ProfitOfTurnover(*unit_return, RatioOfSums(sketch.StakedRaces, z)),
                        pr.Y != 0 ? double(beside / static_cast<long double>(pr.Y)) : 0);
    e.PerRace.Tail = turnover_tail;
  } else {
    const PairSums& pr = sketch.ProfitRaces;
    e.Profit = MeanOfSums(pr);
    // The profits differ from the final balances by the start alone.
    e.Profit.Tail = TailOfSketch(sketch.Finals, MeanX(pr) + sketch.StartPN, SquaresX(pr));
    e.PerRace = RatioOfSums(pr);
    e.PerRace.Tail = e.Profit.Tail;
  }
  return e;
}

}  // namespace korvu::sim
