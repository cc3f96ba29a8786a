/*
 * Turns balances into pixel positions for a chart. Values are stretched linearly so that the
 * lowest and highest touch the plot's edges, and points are spread evenly across its width.
 * Without balances only the plot area is filled in.
 */
#include "ui/envset/BalanceChart.h"

#include <algorithm>

#include "base/Convert.h"

namespace korvu {

namespace {
// Room for the labels at the left and the title above; a margin elsewhere;
// at 96 dpi.
constexpr int kLeft = 96, kRight = 12, kTop = 30, kBottom = 12;
}  // namespace

BalanceChartLayout LayOutBalanceChart(const std::vector<long long>& balances, int x, int y, int w,
                                      int h, int dpi) {
  const int room_left = ScaledLength(kLeft, dpi), room_right = ScaledLength(kRight, dpi);
  const int room_top = ScaledLength(kTop, dpi), room_bottom = ScaledLength(kBottom, dpi);
  BalanceChartLayout chart;
  chart.plot = {x + room_left, y + room_top, std::max(0, w - room_left - room_right),
                std::max(0, h - room_top - room_bottom)};
  if (balances.empty()) return chart;
  const auto [lo_it, hi_it] = std::minmax_element(balances.begin(), balances.end());
  const double lo = static_cast<double>(*lo_it), hi = static_cast<double>(*hi_it);
  // Equal balances would make the span 0; with 1 the division holds and every point lies on the
  // bottom edge.
  const double span = hi > lo ? hi - lo : 1.0;
  const int left = chart.plot.left, right = chart.plot.left + chart.plot.width;
  const int top = chart.plot.top, bottom = chart.plot.top + chart.plot.height;
  const auto y_of = [&](double v) {
    // Pixel rows grow downwards. For balances from 100 to 300 and a plot from 30 to 230, 150 gives
    // 230 - 50 = 180.
    return bottom - static_cast<int>((v - lo) / span * (bottom - top) + 0.5);
  };
  for (std::size_t i = 0; i < balances.size(); ++i) {
    // A single balance would divide by size - 1 = 0.
    const int px = balances.size() == 1
                       ? (left + right) / 2
                       : left + static_cast<int>(static_cast<double>(i) * (right - left) /
                                                     static_cast<double>(balances.size() - 1) +
                                                 0.5);
    chart.points.push_back({px, y_of(static_cast<double>(balances[i]))});
  }
  chart.labels.push_back({GroupedDigits(*hi_it), y_of(hi)});
  if (hi != lo) chart.labels.push_back({GroupedDigits(*lo_it), y_of(lo)});
  if (lo < 0 && hi > 0) chart.zero_y = y_of(0);
  return chart;
}

}  // namespace korvu
