// A sweep: the same seasons run under every combination of some settings.
//
// Each axis is one setting (plus, min-odd, popularity or type) with a list
// of values: "500,1000,2000", a range of integers "1..5", or a range with a
// step "1.5:3.0:0.5" (both ends included). Every combination runs the same
// seasons, drawn from the same random streams (the seed and the season's
// index alone), so that the differences between the rows come from the
// settings, not from luck. A combination is summed up in a handful of
// figures; the rows are sorted by the one the user chose, best first.
// popularity and type parse here, but the command line refuses more than
// one value of them: no odds model tells those settings apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/engine/Replayer.h"
#include "sim/engine/Season.h"
#include "sim/stats/SeasonSketch.h"
#include "sim/stats/Stats.h"

namespace korvu::sim {

struct SweepAxis {
  std::string Key;                  // plus, min-odd, popularity or type
  std::vector<std::string> Values;  // as the settings take them (UTF-8; type a code)
};

// Parses KEY=VALUES. Raises UsageError naming the option and the fault.
SweepAxis ParseSweepAxis(const std::string& text);

// Every combination, one value per axis, the last axis varying fastest.
std::vector<std::vector<std::string>> SweepCombinations(const std::vector<SweepAxis>& axes);

// The settings with one combination's values put in (type as Shift-JIS).
GroupSettings WithCombination(const GroupSettings& settings, const std::vector<SweepAxis>& axes,
                              const std::vector<std::string>& values);

enum class SweepMeasure { kRuin, kMedian, kDrawdown, kProfit };
// "ruin", "median", "p99-drawdown" or "profit"; raises UsageError.
SweepMeasure ParseSweepMeasure(const std::string& text);
const char* SweepMeasureName(SweepMeasure measure);

struct SweepRow {
  std::vector<std::string> Values;  // one per axis
  int64_t Seasons = 0;
  std::optional<Interval> Ruin;  // the share of seasons whose fall passed the bankroll
  double MedianFinal = 0;        // nearest rank
  double P99Drawdown = 0;        // 99% of seasons fall less from a peak
  Interval Profit;               // expected profit per season (see Expectation.h)
  int64_t Refused = 0;           // seasons a refused pass stopped
};

// The figures of one combination's seasons; bankroll: for the ruin figure;
// unit_return: the model's (UnitReturn), as a simulation's report takes it.
SweepRow SummarizeSeasons(const std::vector<SeasonResult>& seasons, std::optional<int64_t> bankroll,
                          const std::optional<Interval>& unit_return = std::nullopt);
// The same from a sketch of the seasons whose first bankroll is bankroll.
SweepRow SummarizeSketch(const SeasonSketch& sketch, std::optional<int64_t> bankroll,
                         const std::optional<Interval>& unit_return = std::nullopt);

// The value that orders the rows: lower is better.
double SweepKey(const SweepRow& row, SweepMeasure measure);

// Sorts best first (ties keep the combinations' order).
void SortSweepRows(std::vector<SweepRow>* rows, SweepMeasure measure);

}  // namespace korvu::sim
