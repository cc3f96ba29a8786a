// The heatmap of a sweep: one measure over the first two swept settings.
//
// Its colours are on a fixed scale for each measure, stated in its legend,
// so that the same value has the same colour in every sweep: the
// probability of ruin in classes from 0% to 100%, the median final balance
// and the expected profit in classes of money on either side of 0, the
// p99 drawdown in classes of money from 0 up to beyond the 32-bit range.
// Green is better, red worse. Each cell shows its value as the table
// writes it; where more settings vary than the two drawn, a cell shows the
// best of the combinations that share its two values (the rows come best
// first).
//
// Every cell carries its value (data-value) and every legend entry its
// range (data-from, data-to), so that a reader can check one against the
// other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/stats/Sweep.h"

namespace korvu::sim {

struct HeatmapInput {
  std::string Title;
  std::vector<SweepAxis> Axes;          // at least two; the first two are drawn
  std::vector<SweepRow> Rows;           // sorted best first
  std::vector<std::string> CellTexts;   // one per row: its measure as the table writes it
  SweepMeasure Measure = SweepMeasure::kRuin;
  std::optional<int64_t> Bankroll;      // the ruin figure's
  std::vector<std::string> Notes;       // lines under the map (what a mark in a cell means)
};

std::string SweepHeatmap(const HeatmapInput& input);

// One class of a measure's scale: the values in [From, To) (the last class
// of the ruin scale includes 1), its fill and its label.
struct HeatClass {
  double From = 0, To = 0;
  std::string Fill;
  std::string Label;
};
// The fixed scale of a measure, lowest values first, as the legend lists
// it; the classes follow each other without a gap.
const std::vector<HeatClass>& HeatScale(SweepMeasure measure);
// The value of a row that the heatmap colours (a share for the ruin,
// +infinity for a drawdown beyond the 32-bit range).
double HeatValue(const SweepRow& row, SweepMeasure measure);

}  // namespace korvu::sim
