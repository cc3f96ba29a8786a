// The history chart's layout: the points run from the plot's left edge to
// its right, the highest balance at the top and the lowest at the bottom,
// the labels name them, and zero is marked only when the balance crosses it.
// On a screen of more dots per inch the room for the labels grows with the
// scale.
#include "ui/envset/BalanceChart.h"

#include <gtest/gtest.h>

namespace korvu {
namespace {

TEST(BalanceChartTest, PointsSpanThePlotFromTheHighestToTheLowestBalance) {
  const BalanceChartLayout chart = LayOutBalanceChart({50000, 49600, -1200, 62000}, 10, 10, 740, 170);
  const LayoutRect& p = chart.plot;
  ASSERT_EQ(chart.points.size(), 4u);
  EXPECT_EQ(chart.points.front().x, p.left);
  EXPECT_EQ(chart.points.back().x, p.left + p.width);
  EXPECT_LT(chart.points[0].x, chart.points[1].x);
  EXPECT_EQ(chart.points[3].y, p.top);               // 62,000, the highest
  EXPECT_EQ(chart.points[2].y, p.top + p.height);    // -1,200, the lowest
  EXPECT_GT(chart.points[1].y, chart.points[0].y);   // lower balance, lower on the chart
  ASSERT_EQ(chart.labels.size(), 2u);
  EXPECT_EQ(chart.labels[0].text, "62,000");
  EXPECT_EQ(chart.labels[1].text, "-1,200");
  ASSERT_TRUE(chart.zero_y.has_value());
  EXPECT_GT(*chart.zero_y, p.top);
  EXPECT_LT(*chart.zero_y, chart.points[2].y);
  // Inside the chart's rectangle, with room for the labels at the left.
  EXPECT_GE(p.left, 10 + 60);
  EXPECT_LE(p.left + p.width, 10 + 740);
  EXPECT_LE(p.top + p.height, 10 + 170);
}

TEST(BalanceChartTest, OneBalanceOrOneLevelAndNoneAtAll) {
  const BalanceChartLayout one = LayOutBalanceChart({30000}, 0, 0, 400, 100);
  ASSERT_EQ(one.points.size(), 1u);
  EXPECT_EQ(one.points[0].x, one.plot.left + one.plot.width / 2);
  ASSERT_EQ(one.labels.size(), 1u);
  EXPECT_EQ(one.labels[0].text, "30,000");
  EXPECT_FALSE(one.zero_y.has_value());

  const BalanceChartLayout flat = LayOutBalanceChart({500, 500, 500}, 0, 0, 400, 100);
  EXPECT_EQ(flat.labels.size(), 1u);
  EXPECT_EQ(flat.points[0].y, flat.points[2].y);

  EXPECT_TRUE(LayOutBalanceChart({}, 0, 0, 400, 100).points.empty());
}

TEST(BalanceChartTest, TheRoomForTheLabelsGrowsWithTheScreensDotsPerInch) {
  const BalanceChartLayout at96 = LayOutBalanceChart({50000, -1200}, 10, 10, 740, 170);
  for (const int dpi : {96, 120, 144, 192}) {
    SCOPED_TRACE(dpi);
    const LayoutRect area = Scaled(LayoutRect{10, 10, 740, 170}, dpi);
    const BalanceChartLayout chart =
        LayOutBalanceChart({50000, -1200}, area.left, area.top, area.width, area.height, dpi);
    const LayoutRect& p = chart.plot;
    EXPECT_EQ(p.left - area.left, ScaledLength(at96.plot.left - 10, dpi));
    EXPECT_EQ(p.top - area.top, ScaledLength(at96.plot.top - 10, dpi));
    EXPECT_EQ(area.left + area.width - (p.left + p.width),
              ScaledLength(10 + 740 - (at96.plot.left + at96.plot.width), dpi));
    EXPECT_EQ(area.top + area.height - (p.top + p.height),
              ScaledLength(10 + 170 - (at96.plot.top + at96.plot.height), dpi));
    ASSERT_EQ(chart.points.size(), 2u);
    EXPECT_EQ(chart.points[1].x, p.left + p.width);
    EXPECT_EQ(chart.points[1].y, p.top + p.height);
  }
}

}  // namespace
}  // namespace korvu
