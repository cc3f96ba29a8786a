// Where the risk page's chart of ruin against the bankroll puts things, for
// every toolkit alike: the plot area inside the chart's rectangle (room at
// the left for the percentages, above for the title, below for the
// bankrolls), the bankroll on a logarithmic axis from the left edge to the
// right and the probability of ruin from 0% at the bottom to 100% at the
// top; the curve and the two ends of its 95% interval as lines of points;
// ticks at the powers of ten of the bankroll and at 0%, 50% and 100%; the
// level of 5%; and the bankroll asked about (the group's balance, or the
// one typed) marked where it lies, the axis reaching far enough to hold it,
// its value written beside it on the side of the plot that the curve
// leaves free there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "envset/Risk.h"
#include "ui/FormLayout.h"
#include "ui/envset/BalanceChart.h"

namespace korvu {

struct RiskChartLayout {
  LayoutRect plot;                     // the axes run along its left and bottom edges
  std::vector<ChartPoint> ruin;        // the curve, bankrolls rising
  std::vector<ChartPoint> low, high;   // the ends of its 95% interval, point by point
  struct Tick {
    std::string text;                  // a bankroll with its digits grouped, or a percentage
    int at = 0;                        // x of a bankroll, y of a percentage
  };
  std::vector<Tick> bankroll_ticks;    // left to right, never closer than kMinTickGap (scaled)
  std::vector<Tick> percent_ticks;     // 100%, 50%, 0%
  int five_percent_y = 0;
  std::optional<int> marker_x;         // the bankroll asked about
  std::string marker_text;             // its value, digits grouped
  // The baseline of its text: near the bottom where the curve passes the
  // marker high, near the top where it passes it low, clear of the curve.
  int marker_text_y = 0;
  static constexpr int kMinTickGap = 72;  // at 96 dpi
};

// The chart of curve (bankrolls rising; points with no positive bankroll
// are left out) with bankroll marked, drawn in the rectangle at (x, y), w by
// h pixels, on a screen of dpi dots per inch: the room for the texts, the
// margin, the least gap between ticks and the marker text's distance from
// the plot's edge are those of 96 dpi scaled (ScaledLength). An empty curve
// gives the plot area and nothing in it.
RiskChartLayout LayOutRiskChart(const std::vector<RuinPoint>& curve, int64_t bankroll, int x,
                                int y, int w, int h, int dpi = kTableDpi);

}  // namespace korvu
