// SVG charts of a replay and of a simulation.
//
// Plain SVG 1.1 with no script or external reference, so any browser or
// renderer opens it; labels in Japanese and English, placed so that no two
// overlap (a label that would cross another moves to a free row). Texts
// passed in are UTF-8.
//
// A replay chart keeps at most about 2,000 columns whatever the number of
// races: beyond that, neighbouring races share a column that shows their
// lowest and highest balance and their largest stake, so a million races
// make a chart of the same size as a thousand. Day labels are thinned out
// to the room they need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/stats/Simulation.h"
#include "sim/engine/Replayer.h"
#include "sim/engine/Season.h"

namespace korvu::sim {

// The races of a replay, thinned as they come in.
class ReplaySeries {
 public:
  explicit ReplaySeries(int32_t start_pn, std::size_t max_columns = 2000);
  void Add(const RaceOutcome& race, const std::string& day_label);

  struct Column {
    int64_t FirstRace = 0;  // index from 0
    int64_t Count = 0;
    int64_t Low = 0, High = 0;   // balance after stakes and settlements
    int64_t Staked = 0, Settled = 0;  // of a column of one race: its two balances
    int32_t LargestStake = 0;
    int Hits = 0, Misses = 0, Others = 0;
    bool AnyStake = false;
  };
  struct Day {
    int64_t FirstRace = 0;
    std::string Label;
  };
  const std::vector<Column>& Columns() const { return columns_; }
  const std::vector<Day>& Days() const { return days_; }
  int64_t Races() const { return races_; }
  int64_t RacesPerColumn() const { return per_column_; }
  int32_t StartPN() const { return start_pn_; }
  int64_t LowestRace() const { return lowest_race_; }  // -1: the start

 private:
  int32_t start_pn_;
  std::size_t max_columns_;
  int64_t per_column_ = 1;
  int64_t races_ = 0;
  int64_t lowest_race_ = -1;
  int64_t lowest_ = 0;
  int last_day_ = 0;
  std::vector<Column> columns_;
  std::vector<Day> days_;
};

// Balance and stake per race, the lowest point marked.
std::string ReplayChart(const ReplaySeries& series, const SeasonResult& season,
                        const std::string& title, const std::string& subtitle);

// What the simulation chart shows besides the seasons.
struct SimulationChartInput {
  std::string Title, Subtitle;
  int Days = 0;
  std::optional<int64_t> StopAt;
  std::vector<int64_t> Bankrolls;  // marked on the ruin curve
};

// The probability of ruin against the bankroll (with its 95% band), a fan of
// the seasons' balance paths (percentile bands over the days and a few
// seasons drawn whole), and the distributions of the final balance and of
// the drawdown (a log scale for counts that span decades).
std::string SimulationChart(const SimulationResult& result, const SimulationChartInput& input);

}  // namespace korvu::sim
