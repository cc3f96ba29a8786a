// The risk chart's layout: the bankroll axis is logarithmic (equal steps for
// each power of ten), ruin runs from 0% at the bottom to 100% at the top,
// the 95% interval lies about the curve, the axis reaches out to hold the
// bankroll asked about, ticks never crowd, and the marker's value stands
// where the curve leaves room. On a screen of more dots per inch the room
// for the texts and the gaps grow with the scale.
#include "ui/envset/RiskChart.h"

#include <gtest/gtest.h>

namespace korvu {
namespace {

RuinPoint Point(int64_t bankroll, double ruin, double low, double high) {
  RuinPoint p;
  p.Bankroll = bankroll;
  p.Ruin.Value = ruin;
  p.Ruin.Low = low;
  p.Ruin.High = high;
  return p;
}

const std::vector<RuinPoint> kCurve = {Point(10'000, 0.9, 0.85, 0.95), Point(100'000, 0.5, 0.45, 0.55),
                                       Point(1'000'000, 0.0, 0.0, 0.02)};

TEST(RiskChartTest, TheBankrollAxisIsLogarithmicAndRuinRunsFromBottomToTop) {
  const RiskChartLayout chart = LayOutRiskChart(kCurve, 50'000, 360, 294, 412, 138);
  const LayoutRect& p = chart.plot;
  const int bottom = p.top + p.height, right = p.left + p.width;
  // Inside the rectangle, with room for the percentages at the left.
  EXPECT_GE(p.left, 360 + 30);
  EXPECT_LE(right, 360 + 412);
  EXPECT_LE(bottom, 294 + 138 - 14);
  ASSERT_EQ(chart.ruin.size(), 3u);
  EXPECT_EQ(chart.ruin[0].x, p.left);
  EXPECT_EQ(chart.ruin[2].x, right);
  EXPECT_NEAR(chart.ruin[1].x, (p.left + right) / 2.0, 1);  // 100,000 halfway between 10^4 and 10^6
  EXPECT_EQ(chart.ruin[2].y, bottom);                        // 0%
  EXPECT_NEAR(chart.ruin[1].y, (p.top + bottom) / 2.0, 1);   // 50%
  EXPECT_LT(chart.ruin[0].y, chart.ruin[1].y);               // 90% stands higher
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(chart.low[i].x, chart.ruin[i].x);
    EXPECT_GE(chart.low[i].y, chart.ruin[i].y);   // the lower end lower on the chart
    EXPECT_LE(chart.high[i].y, chart.ruin[i].y);
  }
  EXPECT_GT(chart.high[0].y, p.top);  // 95% is below the top
  ASSERT_EQ(chart.bankroll_ticks.size(), 3u);
  EXPECT_EQ(chart.bankroll_ticks[0].text, "10,000");
  EXPECT_EQ(chart.bankroll_ticks[1].text, "100,000");
  EXPECT_EQ(chart.bankroll_ticks[2].text, "1,000,000");
  EXPECT_EQ(chart.bankroll_ticks[1].at, chart.ruin[1].x);
  ASSERT_EQ(chart.percent_ticks.size(), 3u);
  EXPECT_EQ(chart.percent_ticks[0].at, p.top);
  EXPECT_EQ(chart.percent_ticks[2].at, bottom);
  EXPECT_NEAR(chart.five_percent_y, bottom - 0.05 * p.height, 1);
  // 50,000 lies between 10,000 and 100,000, nearer the latter (log scale).
  ASSERT_TRUE(chart.marker_x.has_value());
  EXPECT_GT(*chart.marker_x, (chart.ruin[0].x + chart.ruin[1].x) / 2);
  EXPECT_LT(*chart.marker_x, chart.ruin[1].x);
  EXPECT_EQ(chart.marker_text, "50,000");
  // The curve passes the marker high (90% at its left): its value goes below.
  EXPECT_GT(chart.marker_text_y, (p.top + bottom) / 2);
  EXPECT_LE(chart.marker_text_y, bottom);
}

TEST(RiskChartTest, TheAxisReachesTheBankrollAskedAboutAndTicksNeverCrowd) {
  // A bankroll beyond the curve: the axis runs on to it, the marker at its end.
  const RiskChartLayout beyond = LayOutRiskChart(kCurve, 100'000'000, 0, 0, 412, 138);
  ASSERT_TRUE(beyond.marker_x.has_value());
  EXPECT_EQ(*beyond.marker_x, beyond.plot.left + beyond.plot.width);
  EXPECT_LT(beyond.ruin.back().x, *beyond.marker_x);
  // Low ruin at the marker: its value goes near the top.
  EXPECT_LT(beyond.marker_text_y, beyond.plot.top + beyond.plot.height / 2);

  // Twelve powers of ten in a narrow chart: ticks stay apart.
  const RiskChartLayout wide = LayOutRiskChart(
      {Point(1, 1, 1, 1), Point(1'000'000'000'000LL, 0, 0, 0)}, 0, 0, 0, 300, 138);
  ASSERT_GE(wide.bankroll_ticks.size(), 2u);
  EXPECT_LT(wide.bankroll_ticks.size(), 13u);
  for (std::size_t i = 1; i < wide.bankroll_ticks.size(); ++i) {
    EXPECT_GE(wide.bankroll_ticks[i].at - wide.bankroll_ticks[i - 1].at, RiskChartLayout::kMinTickGap);
  }
  EXPECT_FALSE(wide.marker_x.has_value());  // no bankroll asked about

  // Within one power of ten: the ends are the ticks.
  const RiskChartLayout narrow =
      LayOutRiskChart({Point(20'000, 0.6, 0.5, 0.7), Point(80'000, 0.1, 0.05, 0.15)}, 0, 0, 0, 412, 138);
  ASSERT_EQ(narrow.bankroll_ticks.size(), 2u);
  EXPECT_EQ(narrow.bankroll_ticks[0].text, "20,000");
  EXPECT_EQ(narrow.bankroll_ticks[1].text, "80,000");
}

TEST(RiskChartTest, NoCurveGivesAnEmptyPlotAndPointsWithoutABankrollAreLeftOut) {
  const RiskChartLayout none = LayOutRiskChart({}, 50'000, 0, 0, 412, 138);
  EXPECT_TRUE(none.ruin.empty());
  EXPECT_TRUE(none.bankroll_ticks.empty());
  EXPECT_FALSE(none.marker_x.has_value());
  EXPECT_GT(none.plot.width, 0);

  const RiskChartLayout some =
      LayOutRiskChart({Point(0, 1, 1, 1), Point(10'000, 0.5, 0.4, 0.6)}, 10'000, 0, 0, 412, 138);
  ASSERT_EQ(some.ruin.size(), 1u);
  EXPECT_EQ(some.ruin[0].x, some.plot.left + some.plot.width / 2);
}

TEST(RiskChartTest, TheRoomForTheTextsGrowsWithTheScreensDotsPerInch) {
  const RiskChartLayout at96 = LayOutRiskChart(kCurve, 50'000, 360, 294, 412, 138);
  struct Case {
    int dpi, x, y, w, h;  // the chart's rectangle as the window scales it
  } cases[] = {{96, 360, 294, 412, 138}, {120, 450, 368, 515, 172}, {144, 540, 441, 618, 207},
               {192, 720, 588, 824, 276}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    const RiskChartLayout chart = LayOutRiskChart(kCurve, 50'000, c.x, c.y, c.w, c.h, c.dpi);
    const LayoutRect& p = chart.plot;
    // The margins are those of 96 dpi scaled.
    EXPECT_EQ(p.left - c.x, ScaledLength(at96.plot.left - 360, c.dpi));
    EXPECT_EQ(p.top - c.y, ScaledLength(at96.plot.top - 294, c.dpi));
    EXPECT_EQ(c.x + c.w - (p.left + p.width), ScaledLength(360 + 412 - (at96.plot.left + at96.plot.width), c.dpi));
    EXPECT_EQ(c.y + c.h - (p.top + p.height), ScaledLength(294 + 138 - (at96.plot.top + at96.plot.height), c.dpi));
    // The marker's text as far from the bottom as at 96 dpi, scaled.
    EXPECT_EQ(p.top + p.height - chart.marker_text_y,
              ScaledLength(at96.plot.top + at96.plot.height - at96.marker_text_y, c.dpi));
    // Twelve powers of ten: the ticks keep the scaled gap, and as many fit
    // as at 96 dpi in a chart as much wider.
    const std::vector<RuinPoint> powers = {Point(1, 1, 1, 1), Point(1'000'000'000'000LL, 0, 0, 0)};
    const RiskChartLayout wide = LayOutRiskChart(powers, 0, 0, 0, ScaledLength(300, c.dpi), c.h, c.dpi);
    ASSERT_GE(wide.bankroll_ticks.size(), 2u);
    for (std::size_t i = 1; i < wide.bankroll_ticks.size(); ++i) {
      EXPECT_GE(wide.bankroll_ticks[i].at - wide.bankroll_ticks[i - 1].at,
                ScaledLength(RiskChartLayout::kMinTickGap, c.dpi));
    }
    EXPECT_EQ(wide.bankroll_ticks.size(), LayOutRiskChart(powers, 0, 0, 0, 300, 138).bankroll_ticks.size());
  }
}

}  // namespace
}  // namespace korvu
