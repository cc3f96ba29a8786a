#include "ui/envset/RiskChart.h"

#include <algorithm>
#include <cmath>

#include "base/Convert.h"

namespace korvu {

namespace {
// Room for the percentages at the left, the title above and the bankrolls
// below; a margin at the right; the marker text's baseline from the bottom
// and from the top of the plot; at 96 dpi.
constexpr int kLeft = 44, kRight = 14, kTop = 24, kBottom = 20;
constexpr int kMarkerAboveBottom = 6, kMarkerBelowTop = 12;
}  // namespace

RiskChartLayout LayOutRiskChart(const std::vector<RuinPoint>& curve, int64_t bankroll, int x,
                                int y, int w, int h, int dpi) {
  const int room_left = ScaledLength(kLeft, dpi), room_right = ScaledLength(kRight, dpi);
  const int room_top = ScaledLength(kTop, dpi), room_bottom = ScaledLength(kBottom, dpi);
  const int min_tick_gap = ScaledLength(RiskChartLayout::kMinTickGap, dpi);
  RiskChartLayout chart;
  chart.plot = {x + room_left, y + room_top, std::max(0, w - room_left - room_right),
                std::max(0, h - room_top - room_bottom)};
  const int left = chart.plot.left, right = chart.plot.left + chart.plot.width;
  const int top = chart.plot.top, bottom = chart.plot.top + chart.plot.height;
  const auto y_of = [&](double share) {
    const double s = std::clamp(share, 0.0, 1.0);
    return bottom - static_cast<int>(std::lround(s * (bottom - top)));
  };
  chart.percent_ticks = {{"100%", top}, {"50%", y_of(0.5)}, {"0%", bottom}};
  chart.five_percent_y = y_of(0.05);

  std::vector<const RuinPoint*> points;
  for (const RuinPoint& p : curve) {
    if (p.Bankroll > 0) points.push_back(&p);
  }
  if (points.empty()) return chart;
  double lo = std::log10(static_cast<double>(points.front()->Bankroll));
  double hi = std::log10(static_cast<double>(points.back()->Bankroll));
  if (bankroll > 0) {
    lo = std::min(lo, std::log10(static_cast<double>(bankroll)));
    hi = std::max(hi, std::log10(static_cast<double>(bankroll)));
  }
  const auto x_of = [&](double value) {
    if (hi <= lo) return (left + right) / 2;
    return left + static_cast<int>(std::lround((std::log10(value) - lo) / (hi - lo) * (right - left)));
  };
  for (const RuinPoint* p : points) {
    const int px = x_of(static_cast<double>(p->Bankroll));
    chart.ruin.push_back({px, y_of(p->Ruin.Value)});
    chart.low.push_back({px, y_of(p->Ruin.Low)});
    chart.high.push_back({px, y_of(p->Ruin.High)});
  }
  // A tick at every power of ten on the axis; one too close to the last
  // one kept is left out. With none on the axis, its two ends.
  std::vector<int64_t> powers;
  for (int64_t power = 1; power <= 1'000'000'000'000LL; power *= 10) {
    const double l = std::log10(static_cast<double>(power));
    if (l >= lo - 1e-9 && l <= hi + 1e-9) powers.push_back(power);
  }
  if (powers.empty()) {
    powers.push_back(points.front()->Bankroll);
    if (points.back()->Bankroll != points.front()->Bankroll) powers.push_back(points.back()->Bankroll);
  }
  for (int64_t power : powers) {
    const int at = x_of(static_cast<double>(power));
    if (!chart.bankroll_ticks.empty() &&
        at - chart.bankroll_ticks.back().at < min_tick_gap) {
      continue;
    }
    chart.bankroll_ticks.push_back({GroupedDigits(power), at});
  }
  if (bankroll > 0) {
    chart.marker_x = x_of(static_cast<double>(bankroll));
    chart.marker_text = GroupedDigits(bankroll);
    // The curve's level at the marker: the nearest point's at or left of
    // it (the first point's when it lies left of them all).
    double ruin = points.front()->Ruin.Value;
    for (const RuinPoint* p : points) {
      if (p->Bankroll <= bankroll) ruin = p->Ruin.Value;
    }
    chart.marker_text_y = ruin >= 0.5 ? bottom - ScaledLength(kMarkerAboveBottom, dpi)
                                      : top + ScaledLength(kMarkerBelowTop, dpi);
  }
  return chart;
}

}  // namespace korvu
