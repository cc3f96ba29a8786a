// Where the history window's chart of a group's balance puts things, for
// every toolkit alike: the plot area inside the chart's rectangle (room at
// the left for the labels, above for the title), one point per balance from
// the left edge to the right (a single one in the middle), the highest
// balance at the top and the lowest at the bottom, each labelled with its
// value, and the level of zero when the balance crosses it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/FormLayout.h"

namespace korvu {

struct ChartPoint {
  int x = 0, y = 0;
};

struct BalanceChartLayout {
  LayoutRect plot;                    // the axes run along its left and bottom edges
  std::vector<ChartPoint> points;     // one per balance, in order
  struct Label {
    std::string text;                 // the balance with its digits grouped
    int y = 0;                        // the level it stands for
  };
  std::vector<Label> labels;          // the highest, then the lowest (once when equal)
  std::optional<int> zero_y;          // when the balances lie on both sides of 0
};

// The chart of balances drawn in the rectangle at (x, y), w by h pixels, on
// a screen of dpi dots per inch: the room for the labels and the title, and
// the margins, are those of 96 dpi scaled (ScaledLength).
BalanceChartLayout LayOutBalanceChart(const std::vector<long long>& balances, int x, int y, int w,
                                      int h, int dpi = kTableDpi);

}  // namespace korvu
