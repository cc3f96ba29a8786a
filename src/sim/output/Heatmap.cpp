/*
 * Draws a parameter sweep as an SVG grid over its first two axes, each cell coloured by a measure
 * of one row. A row's value is read with HeatValue, matched by ClassOf to a class of the fixed
 * scale that HeatScale returns, and filled in that class's colour; the legend is drawn from the
 * same scale, so the two agree. SweepHeatmap measures its texts first, because the canvas takes
 * its size when it is constructed, and only then draws. The scales are function-local statics, so
 * the class pointers handed around stay valid.
 */
#include "sim/output/Heatmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

#include "sim/common/SimText.h"
#include "sim/output/Chart.h"

namespace korvu::sim {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Green (better) to red (worse), eight and ten steps.
const char* const kGreenToRed8[] = {"#1a9850", "#66bd63", "#a6d96a", "#d9ef8b",
                                    "#fee08b", "#fdae61", "#f46d43", "#d73027"};
const char* const kRedToGreen10[] = {"#a50026", "#d73027", "#f46d43", "#fdae61", "#fee08b",
                                     "#d9ef8b", "#a6d96a", "#66bd63", "#1a9850", "#006837"};

// The cast drops any fraction and is undefined for infinity, so the scales below pass only their
// finite edges and word the open-ended classes separately.
std::string Amount(double v) { return Grouped(static_cast<int64_t>(v)); }

// A value as an attribute: every digit a double holds, infinity as inf
// (which not every C library's printf writes so).
std::string Exact(double v) {
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

std::vector<HeatClass> RuinScale() {
  const double edges[] = {0, 0.01, 0.05, 0.10, 0.25, 0.50, 0.75, 0.90, 1.0};
  std::vector<HeatClass> scale;
  for (int i = 0; i < 8; ++i) {
    // Rounds instead of truncating, since 100 * p can land just under a whole number. The second
    // class, 0.01 to 0.05, reads "1% to 5%".
    const auto pct = [](double p) { return std::to_string(int(std::lround(100 * p))) + "%"; };
    scale.push_back({edges[i], edges[i + 1], kGreenToRed8[i], pct(edges[i]) + " to " + pct(edges[i + 1])});
  }
  return scale;
}

// Money on either side of 0, in decades from 10,000 to 10,000,000; higher
// is better.
std::vector<HeatClass> MoneyScale() {
  // Eleven edges bound ten classes, matching the ten fills. They run from lowest to highest, so
  // red comes first here, while the ruin and drawdown scales start with green.
  const double edges[] = {-kInf, -1e7, -1e6, -1e5, -1e4, 0, 1e4, 1e5, 1e6, 1e7, kInf};
  std::vector<HeatClass> scale;
  for (int i = 0; i < 10; ++i) {
    const std::string label = i == 0   ? "< " + Amount(edges[1])
                              : i == 9 ? "\xE2\x89\xA5 " + Amount(edges[9])  // ≥
                                       : Amount(edges[i]) + " to " + Amount(edges[i + 1]);
    scale.push_back({edges[i], edges[i + 1], kRedToGreen10[i], label});
  }
  return scale;
}

// Money from 0 up, in decades from 10,000 to 1,000,000,000, and beyond
// the 32-bit range; lower is better.
std::vector<HeatClass> DrawdownScale() {
  const double edges[] = {0, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, kInf};
  std::vector<HeatClass> scale;
  for (int i = 0; i < 7; ++i) {
    const std::string label =
        i == 6 ? "\xE2\x89\xA5 " + Amount(edges[6]) : Amount(edges[i]) + " to " + Amount(edges[i + 1]);
    scale.push_back({edges[i], edges[i + 1], kGreenToRed8[i], label});
  }
  // A class of zero width: the one before it ends short of infinity, so an infinite drawdown is
  // matched only by ClassOf's test for equality with From.
  scale.push_back({kInf, kInf, kGreenToRed8[7], "\xE7\xAF\x84\xE5\x9B\xB2\xE5\xA4\x96 beyond the 32-bit range"});
  return scale;
}

// Finds the class of a value, or null for NaN, which fails every comparison. A value on an edge
// belongs to the class that starts there: a ruin of 0.05 is "5% to 10%", not "1% to 5%".
const HeatClass* ClassOf(SweepMeasure measure, double value) {
  const std::vector<HeatClass>& scale = HeatScale(measure);
  for (const HeatClass& c : scale) {
    if ((value >= c.From && value < c.To) || value == c.From) return &c;
  }
  // The top end of the ruin scale, and values below the first class.
  if (!std::isnan(value) && value >= scale.back().To) return &scale.back();
  // A negative drawdown, for instance, takes the first class.
  if (!std::isnan(value) && value < scale.front().From) return &scale.front();
  return nullptr;
}

// Dark text on light fills, white on dark ones.
const char* TextOn(const std::string& fill) {
  // Skips the "#" and reads six hex digits, so a fill must be written as #rrggbb. For example
  // #d9ef8b has a luminance of about 0.87 and gets dark text, #1a9850 about 0.42 and gets white.
  const long rgb = std::strtol(fill.c_str() + 1, nullptr, 16);
  const double luminance =
      (0.299 * double((rgb >> 16) & 0xFF) + 0.587 * double((rgb >> 8) & 0xFF) + 0.114 * double(rgb & 0xFF)) / 255;
  return luminance > 0.6 ? "#222222" : "#ffffff";
}

std::string MeasureTitle(SweepMeasure measure, const std::optional<int64_t>& bankroll) {
  switch (measure) {
    case SweepMeasure::kRuin:  // 破産確率 資金
      return "\xE7\xA0\xB4\xE7\x94\xA3\xE7\xA2\xBA\xE7\x8E\x87 probability of ruin" +
             (bankroll ? ", \xE8\xB3\x87\xE9\x87\x91 bankroll " + Grouped(*bankroll) : std::string());
    case SweepMeasure::kMedian:  // 最終残高の中央値
      return "\xE6\x9C\x80\xE7\xB5\x82\xE6\xAE\x8B\xE9\xAB\x98\xE3\x81\xAE\xE4\xB8\xAD\xE5\xA4\xAE\xE5\x80\xA4 "
             "median final balance";
    case SweepMeasure::kDrawdown:  // ドローダウン
      return "p99 \xE3\x83\x89\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3 p99 drawdown";
    case SweepMeasure::kProfit:  // 期待損益
      return "\xE6\x9C\x9F\xE5\xBE\x85\xE6\x90\x8D\xE7\x9B\x8A expected profit per season";
  }
  return "";
}

}  // namespace

// The scales are built once, on the first call. Median balance and expected profit share the money
// scale, so their colours can be compared.
const std::vector<HeatClass>& HeatScale(SweepMeasure measure) {
  static const std::vector<HeatClass> ruin = RuinScale(), money = MoneyScale(), drawdown = DrawdownScale();
  switch (measure) {
    case SweepMeasure::kRuin: return ruin;
    case SweepMeasure::kDrawdown: return drawdown;
    case SweepMeasure::kMedian:
    case SweepMeasure::kProfit: return money;
  }
  return money;
}

double HeatValue(const SweepRow& row, SweepMeasure measure) {
  switch (measure) {
    // A row without a ruin estimate yields NaN, which ClassOf maps to no class and the heatmap
    // paints grey.
    case SweepMeasure::kRuin: return row.Ruin ? row.Ruin->Value : std::numeric_limits<double>::quiet_NaN();
    case SweepMeasure::kMedian: return row.MedianFinal;
    case SweepMeasure::kDrawdown: return row.P99Drawdown;
    case SweepMeasure::kProfit: return row.Profit.Value;
  }
  return 0;
}

// Needs at least two axes, and two values in each row; at() throws otherwise. CellTexts runs
// parallel to Rows and may be shorter, which leaves the remaining cells without text.
std::string SweepHeatmap(const HeatmapInput& input) {
  using Style = SvgCanvas::Style;
  const auto style = [](double size, const char* fill, const char* anchor, std::string extra = "") {
    Style s;
    s.Size = size;
    s.Fill = fill;
    s.Anchor = anchor;
    s.Extra = std::move(extra);
    return s;
  };
  const SweepAxis& x = input.Axes.at(0);
  const SweepAxis& y = input.Axes.at(1);
  // The first row of each pair of values is the best (rows come best first).
  std::map<std::pair<std::string, std::string>, std::size_t> best;
  for (std::size_t r = 0; r < input.Rows.size(); ++r) {
    // emplace leaves an existing key alone, so the earliest row of a pair wins: if rows 0 and 3
    // share both values, the cell shows row 0. This relies on the order of the rows; assigning
    // with [] would keep the last one.
    best.emplace(std::make_pair(input.Rows[r].Values.at(0), input.Rows[r].Values.at(1)), r);
  }
  const auto cell_text = [&](std::size_t r) { return r < input.CellTexts.size() ? input.CellTexts[r] : ""; };

  // Cells wide enough for their texts, and room at the left for the
  // second setting's name and values.
  double cw = 84;
  // A text 100 wide makes the column 114, and the drawn cell 112 after its 2 px gap, leaving 6 px
  // on either side.
  for (const auto& [key, r] : best) cw = std::max(cw, TextWidth(cell_text(r), 11) + 14);
  for (const std::string& v : x.Values) cw = std::max(cw, TextWidth(v, 12) + 10);
  const double ch = 34;
  double values_w = 0;
  for (const std::string& v : y.Values) values_w = std::max(values_w, TextWidth(v, 12));
  const double key_w = TextWidth(y.Key, 13);
  // From the left: margin, axis name, gap, row values, gap. With a name 60 wide and values 40 wide
  // the grid starts at 138; the values end at 130 and begin no further left than 90, clear of the
  // name, which ends at 76.
  const double left = 16 + key_w + 14 + values_w + 8, top = 100;
  const double grid_w = cw * double(x.Values.size()), grid_h = ch * double(y.Values.size());
  const std::vector<HeatClass>& scale = HeatScale(input.Measure);
  double legend_w = 0;
  // 26 is the 20 px colour swatch plus a 6 px gap, the same offset the labels are drawn at below.
  for (const HeatClass& c : scale) legend_w = std::max(legend_w, 26 + TextWidth(c.Label, 11));
  const std::string legend_title = "\xE5\x87\xA1\xE4\xBE\x8B legend";  // 凡例
  legend_w = std::max(legend_w, TextWidth(legend_title, 12, true));
  const double legend_x = left + grid_w + 36, row_h = 20;
  const double legend_h = 22 + row_h * double(scale.size());
  const std::string title_line = input.Title, measure_line = MeasureTitle(input.Measure, input.Bankroll);
  // 固定の尺度: どのスイープでも同じ値は同じ色
  const std::string scale_line =
      "\xE5\x9B\xBA\xE5\xAE\x9A\xE3\x81\xAE\xE5\xB0\xBA\xE5\xBA\xA6: \xE3\x81\xA9\xE3\x81\xAE\xE3\x82\xB9\xE3\x82\xA4"
      "\xE3\x83\xBC\xE3\x83\x97\xE3\x81\xA7\xE3\x82\x82\xE5\x90\x8C\xE3\x81\x98\xE5\x80\xA4\xE3\x81\xAF\xE5\x90\x8C"
      "\xE3\x81\x98\xE8\x89\xB2 fixed scale: the same colour for the same value in every sweep; green better, red worse";
  const bool more_axes = input.Axes.size() > 2;
  const std::string best_line =
      "\xE5\x90\x84\xE3\x82\xBB\xE3\x83\xAB each cell: the best of the combinations with its " + x.Key + " and " +
      y.Key;  // 各セル
  double width = std::max(legend_x + legend_w + 20, left + grid_w + 30);
  for (const std::string* t : {&title_line, &measure_line, &scale_line}) {
    // The size and weight must match those used for drawing below: 16 bold for the title, 12
    // regular for the other two lines.
    width = std::max(width, 16 + TextWidth(*t, t == &title_line ? 16 : 12, t == &title_line) + 20);
  }
  std::vector<std::string> notes = input.Notes;
  // With only two axes no further setting varies within a cell, so the line is left out.
  if (more_axes) notes.insert(notes.begin(), best_line);
  for (const std::string& note : notes) width = std::max(width, 16 + TextWidth(note, 12) + 20);
  // The 60 px under the grid hold the column values and the axis name. Three rows beside the eight
  // ruin classes: the grid needs 102 + 60 = 162, the legend 22 + 160 = 182, so the notes start at
  // 100 + 182 + 10 = 292.
  const double notes_top = top + std::max(grid_h + 60, legend_h) + 10;
  const double height = notes_top + 18 * double(notes.size()) + 10;
  width = std::ceil(width);
  SvgCanvas svg(width, std::ceil(height));
  Style title_style = style(16, "#222222", "start");
  title_style.Bold = true;
  svg.Text(16, 28, title_line, title_style);
  svg.Text(16, 50, measure_line, style(12, "#333333", "start"));
  svg.Text(16, 68, scale_line, style(12, "#555555", "start"));

  for (std::size_t j = 0; j < y.Values.size(); ++j) {
    const double cy = top + ch * double(j);
    svg.Text(left - 8, cy + ch / 2 + 4, y.Values[j], style(12, "#333333", "end"));
    for (std::size_t i = 0; i < x.Values.size(); ++i) {
      const auto it = best.find({x.Values[i], y.Values[j]});
      // A pair of values that no row has stays blank, unlike a cell whose value is NaN, which is
      // drawn in grey.
      if (it == best.end()) continue;
      const double v = HeatValue(input.Rows[it->second], input.Measure);
      const HeatClass* c = ClassOf(input.Measure, v);
      const std::string fill = c != nullptr ? c->Fill : "#bdbdbd";
      const double cx = left + cw * double(i);
      // The cell is 2 px smaller than its pitch, which leaves the gaps between cells. The colour
      // gives only the class, so the attribute carries the full value.
      svg.Rect(cx, cy, cw - 2, ch - 2, fill, "class=\"cell\" data-value=\"" + Exact(v) + "\"");
      // Centred on the drawn rectangle, whose width is cw - 2, hence the 1 px shift to the left.
      svg.Text(cx + cw / 2 - 1, cy + ch / 2 + 4, cell_text(it->second),
               style(11, TextOn(fill), "middle", "class=\"cell-text\""));
    }
  }
  for (std::size_t i = 0; i < x.Values.size(); ++i) {
    svg.Text(left + cw * double(i) + cw / 2, top + grid_h + 16, x.Values[i], style(12, "#333333", "middle"));
  }
  svg.Text(left + grid_w / 2, top + grid_h + 40, x.Key, style(13, "#222222", "middle"));
  svg.Text(16, top + grid_h / 2 + 4, y.Key, style(13, "#222222", "start"));
  for (std::size_t k = 0; k < notes.size(); ++k) {
    svg.Text(16, notes_top + 12 + 18 * double(k), notes[k], style(12, "#555555", "start", "class=\"note\""));
  }

  // The legend: every class of the scale, lowest values at the top.
  Style legend_style = style(12, "#222222", "start");
  // Bold, as it was when its width was measured for legend_w.
  legend_style.Bold = true;
  svg.Text(legend_x, top + 4, legend_title, legend_style);
  for (std::size_t k = 0; k < scale.size(); ++k) {
    const HeatClass& c = scale[k];
    const double ly = top + 22 + row_h * double(k);
    // ly is the label's baseline; the swatch reaches from 11 px above it to 3 px below, so the two
    // line up. The bounds of open-ended classes are written as inf or -inf.
    svg.Rect(legend_x, ly - 11, 20, 14, c.Fill,
             "class=\"legend\" data-from=\"" + Exact(c.From) + "\" data-to=\"" + Exact(c.To) + "\"");
    svg.Text(legend_x + 26, ly, c.Label, style(11, "#333333", "start"));
  }
  return svg.Finish();
}

}  // namespace korvu::sim
