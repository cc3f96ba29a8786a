// The simulator's statistics against values worked out by hand: the Wilson
// interval, the mean and ratio intervals at a chosen z, the tail weight that
// says when a sample cannot support an interval (from the values and from a
// sketch of them), the profit of a turnover under a return rate known
// exactly or estimated, and what the market model knows of its return; the
// exponential and logarithm the odds are drawn with, against the C
// library's extended-precision ones.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sim/engine/Market.h"
#include "sim/engine/Random.h"
#include "sim/stats/SeasonSketch.h"
#include "sim/stats/Expectation.h"
#include "sim/stats/Stats.h"

namespace korvu::sim {
namespace {

TEST(SimStats, WilsonMeanAndRatioIntervalsAreTheTextbookOnes) {
  const Interval w = Wilson(5, 100);
  EXPECT_DOUBLE_EQ(w.Value, 0.05);
  EXPECT_NEAR(w.Low, 0.0215433615, 1e-9);
  EXPECT_NEAR(w.High, 0.1117519653, 1e-9);
  const Interval none = Wilson(0, 10);
  EXPECT_EQ(none.Low, 0);
  EXPECT_NEAR(none.High, 1.96 * 1.96 / (10 + 1.96 * 1.96), 1e-12);

  // 1, 2, 3, 4: mean 2.5, standard error sqrt(5/3/4).
  const Interval m = MeanInterval({1, 2, 3, 4});
  EXPECT_DOUBLE_EQ(m.Value, 2.5);
  EXPECT_NEAR(m.Low, 1.2348254402, 1e-9);
  EXPECT_NEAR(m.High, 3.7651745598, 1e-9);
  EXPECT_NEAR(MeanInterval({1, 2, 3, 4}, kZ975).Low, 1.0531825213, 1e-9);

  // (1 + 2 + 3) / (2 + 2 + 2) = 1; residuals -1, 0, 1.
  const Interval r = RatioInterval({1, 2, 3}, {2, 2, 2});
  EXPECT_DOUBLE_EQ(r.Value, 1);
  EXPECT_NEAR(r.Low, 0.4341967362, 1e-9);
  EXPECT_NEAR(r.High, 1.5658032638, 1e-9);
  EXPECT_EQ(r.Tail.Top, 1);
  EXPECT_DOUBLE_EQ(r.Tail.Share, 0.5);  // one of two equal squares: not more than half
  EXPECT_TRUE(r.Reliable());
}

TEST(SimStats, TheLargestOnePercentCarryingMoreThanHalfTheSpreadMakesAnIntervalUnreliable) {
  EXPECT_EQ(TailCount(1), 1);
  EXPECT_EQ(TailCount(100), 1);
  EXPECT_EQ(TailCount(101), 2);
  EXPECT_EQ(TailCount(2000), 20);

  // 1, 2, 3, 4 around 2.5: squares 2.25, 0.25, 0.25, 2.25; the largest
  // carries 2.25 / 5.
  const TailWeight even = TailWeightOf({1, 2, 3, 4});
  EXPECT_EQ(even.Top, 1);
  EXPECT_DOUBLE_EQ(even.Share, 0.45);
  EXPECT_FALSE(even.Heavy());

  // 99 seasons of 0 and one of 100: mean 1, squares 99 x 1 and 99^2.
  std::vector<double> one_big(99, 0.0);
  one_big.push_back(100);
  const TailWeight heavy = TailWeightOf(one_big);
  EXPECT_DOUBLE_EQ(heavy.Share, 9801.0 / 9900.0);
  EXPECT_TRUE(heavy.Heavy());
  EXPECT_FALSE(MeanInterval(one_big).Reliable());

  // 200 values: the largest two deviations, one at each end.
  std::vector<double> two_ends(198, 10.0);
  two_ends.push_back(-990);
  two_ends.push_back(1010);
  const TailWeight ends = TailWeightOf(two_ends);  // mean 10: squares 1000^2 twice
  EXPECT_EQ(ends.Top, 2);
  EXPECT_DOUBLE_EQ(ends.Share, 1.0);
  EXPECT_EQ(TailWeightOf({}).Share, 0);
  EXPECT_EQ(TailWeightOf({7, 7, 7}).Share, 0);  // no spread at all
  EXPECT_TRUE(TailWeightOf({7}).Heavy());       // one season supports no interval
}

TEST(SimStats, ASketchGivesTheTailAndTheMeansOfItsValues) {
  // Values below 4,096 have buckets of their own: the sketch is exact.
  std::vector<double> values(198, 10.0);
  values.push_back(-990);
  values.push_back(1010);
  ValueSketch sketch;
  PairSums sums;
  for (double v : values) {
    sketch.Add(int64_t(v));
    sums.Add(0, int64_t(v));
  }
  EXPECT_EQ(double(MeanY(sums)), 10.0);
  EXPECT_EQ(double(SquaresY(sums)), 2e6);
  EXPECT_EQ(double(sketch.LargestSquares(10, 2)), 2e6);
  EXPECT_EQ(double(sketch.LargestSquares(10, 3)), 2e6);  // the third is at the mean
  const TailWeight t = TailOfSketch(sketch, MeanY(sums), SquaresY(sums));
  EXPECT_EQ(t.Top, 2);
  EXPECT_DOUBLE_EQ(t.Share, TailWeightOf(values).Share);
  const Interval y = MeanOfY(sums);
  const Interval exact = MeanInterval(values);
  EXPECT_DOUBLE_EQ(y.Value, exact.Value);
  EXPECT_NEAR(y.Low, exact.Low, 1e-9);
  EXPECT_NEAR(y.High, exact.High, 1e-9);
}

TEST(SimStats, ProfitOfTurnoverTakesTheEndsOverTheReturnAndTheTurnover) {
  Interval turnover;
  turnover.Value = 100;
  turnover.Low = 90;
  turnover.High = 110;
  turnover.Tail.Share = 0.7;
  Interval exact;
  exact.Value = exact.Low = exact.High = 0.8;
  const Interval known = ProfitOfTurnover(exact, turnover);
  EXPECT_NEAR(known.Value, -20, 1e-12);
  EXPECT_NEAR(known.Low, -22, 1e-12);
  EXPECT_NEAR(known.High, -18, 1e-12);
  EXPECT_FALSE(known.Reliable());  // the turnover's tail goes with it

  Interval fitted;
  fitted.Value = 0.8;
  fitted.Low = 0.7;
  fitted.High = 0.9;
  const Interval estimated = ProfitOfTurnover(fitted, turnover);
  EXPECT_NEAR(estimated.Value, -20, 1e-12);
  EXPECT_NEAR(estimated.Low, -33, 1e-12);  // 0.7 - 1 at 110
  EXPECT_NEAR(estimated.High, -9, 1e-12);  // 0.9 - 1 at 90

  fitted.Low = 0.9;
  fitted.Value = 1.05;
  fitted.High = 1.2;  // a return above 1: the profit grows with the turnover
  const Interval above = ProfitOfTurnover(fitted, turnover);
  EXPECT_NEAR(above.Low, -11, 1e-12);
  EXPECT_NEAR(above.High, 22, 1e-12);
}

TEST(SimStats, TheMarketModelKnowsItsReturnExactlyOrWithTheFitsError) {
  RaceModel market;
  market.Kind = RaceModel::Kind::kMarket;
  market.ReturnRate = 0.8;
  const auto exact = UnitReturn(market);
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->Low, 0.8);
  EXPECT_EQ(exact->High, 0.8);
  market.ReturnRateError = 0.05;
  const auto fitted = UnitReturn(market);
  EXPECT_NEAR(fitted->Low, 0.8 - 2.2414 * 0.05, 1e-12);
  EXPECT_NEAR(fitted->High, 0.8 + 2.2414 * 0.05, 1e-12);
  RaceModel constant;
  constant.Kind = RaceModel::Kind::kHitRate;
  EXPECT_FALSE(UnitReturn(constant).has_value());
  RaceModel bootstrap;
  bootstrap.Kind = RaceModel::Kind::kBootstrap;
  EXPECT_FALSE(UnitReturn(bootstrap).has_value());

  // A file's payout per unit staked: hits at 3.0 and 5.0 of four races,
  // mean 2, standard error sqrt(((1 + 4 + 9 + 4) / 3) / 4).
  std::vector<Race> races(4);
  const char* results[] = {"3.0", "0.0", "5.0", "0.0"};
  for (int k = 0; k < 4; ++k) {
    races[std::size_t(k)].Odds = "3.0";
    races[std::size_t(k)].Result = results[k];
  }
  const FileReturn back = ReturnOfRaces(races);
  EXPECT_DOUBLE_EQ(back.Mean, 2);
  EXPECT_NEAR(back.StdError, std::sqrt(6.0 / 4.0), 1e-12);
  EXPECT_NEAR(FileReturnInterval(back).High, 2 + 1.96 * std::sqrt(1.5), 1e-12);
}

// Units in the last place of got from the exact value, taken as the long
// double one (64 bits against the double's 53).
double Ulps(double got, long double exact) {
  const double near = static_cast<double>(exact);
  const double ulp = std::nextafter(std::fabs(near), HUGE_VAL) - std::fabs(near);
  return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / ulp);
}

TEST(SimStats, ThePortableExponentialAndLogarithmAreWithinTwoUnitsInTheLastPlace) {
  // Every branch: the table's ends, halfway points of the reduction, large
  // and small results, subnormal inputs and outputs, and the edges.
  const double exps[] = {0, 1e-300, -1e-17, 0.5 * 0.6931471805599453 / 32, 0.6931471805599453, 1, -1, 2.5,
                         -7.25, 20.7, 100, -100, 700, 709.6, -700, -708.3, -720, -744};
  for (double x : exps) {
    const double got = PortableExp(x);
    const long double exact = std::exp(static_cast<long double>(x));
    if (static_cast<double>(exact) < std::numeric_limits<double>::min()) {
      // A subnormal result has fewer bits: within one of its own units.
      EXPECT_LE(std::fabs(got - static_cast<double>(exact)), std::numeric_limits<double>::denorm_min() * 1.0) << x;
    } else {
      EXPECT_LE(Ulps(got, exact), 1.5) << x;
    }
  }
  const double logs[] = {1e-320, 1e-310, 1e-300, 1e-10, 0.001, 0.25, 0.5, 0.70710678118654746, 0.7071067811865476,
                         0.9, 0.999, 1.001, 1.1, 1.4142135623730950, 1.4142135623730951, 2, 3, 10, 1e10, 1e300};
  for (double x : logs) EXPECT_LE(Ulps(PortableLog(x), std::log(static_cast<long double>(x))), 2.0) << x;
  EXPECT_EQ(PortableExp(0), 1.0);
  EXPECT_EQ(PortableLog(1), 0.0);
  EXPECT_EQ(PortableExp(710), HUGE_VAL);
  EXPECT_EQ(PortableExp(-746), 0.0);
  EXPECT_EQ(PortableExp(-HUGE_VAL), 0.0);
  EXPECT_TRUE(std::isnan(PortableExp(std::nan(""))));
  EXPECT_EQ(PortableLog(0), -HUGE_VAL);
  EXPECT_EQ(PortableLog(-1), -HUGE_VAL);
  EXPECT_EQ(PortableLog(HUGE_VAL), HUGE_VAL);

  // And over many draws of the kind the market makes.
  RandomStream random(3, 1);
  double worst_exp = 0, worst_log = 0;
  for (int i = 0; i < 200000; ++i) {
    const double x = 12 * random.Uniform() - 6;
    worst_exp = std::max(worst_exp, Ulps(PortableExp(x), std::exp(static_cast<long double>(x))));
    const double y = random.Uniform();
    if (y > 0) worst_log = std::max(worst_log, Ulps(PortableLog(y), std::log(static_cast<long double>(y))));
  }
  EXPECT_LE(worst_exp, 1.5);
  EXPECT_LE(worst_log, 2.0);
}

// The batched draws are the very numbers of the calls one by one, whatever
// the batch's length, with or without a spare normal left from before, and
// leave the stream where those calls leave it.
TEST(SimStats, NormalsDrawnInABatchAreTheCallsOneByOne) {
  RandomStream one_by_one(9, 4), batched(9, 4);
  int draws = 0;
  for (int round = 0; round < 400; ++round) {
    const int n = 1 + round % RandomStream::kMaxDrawsAtOnce;
    double normals[RandomStream::kMaxDrawsAtOnce], uniforms[RandomStream::kMaxDrawsAtOnce];
    batched.NormalsThenUniforms(n, normals, uniforms);
    for (int i = 0; i < n; ++i, ++draws) {
      ASSERT_EQ(normals[i], one_by_one.Normal()) << "round " << round << ", draw " << i;
      ASSERT_EQ(uniforms[i], one_by_one.Uniform()) << "round " << round << ", draw " << i;
    }
    // Odd rounds end with a spare; every third a lone call in between.
    if (round % 3 == 0) ASSERT_EQ(batched.Normal(), one_by_one.Normal()) << "round " << round;
  }
  EXPECT_EQ(batched.Next(), one_by_one.Next());
  EXPECT_EQ(draws, 400 / 16 * (16 * 17 / 2));
}

}  // namespace
}  // namespace korvu::sim
