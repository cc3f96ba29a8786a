// SVG charts of a replay and of a simulation.
//
// Plain SVG 1.1 with no script or external reference, so any browser opens
// it; labels in Japanese and English. Texts passed in are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/MonteCarlo.h"
#include "sim/Replay.h"

namespace korvu::sim {

// Balance (after each stake and after each settlement) and stake per race,
// the lowest point marked. day_labels: UTF-8 label of each day (by index).
std::string ReplayChart(const std::vector<RaceOutcome>& outcomes, const Summary& summary,
                        const std::string& title, const std::string& subtitle,
                        const std::vector<std::string>& day_labels);

// Histograms of the lowest balance and of the largest stake of the days,
// with their percentiles; the bankroll's limit (start - bankroll) when given.
std::string SimulationChart(const std::vector<DayResult>& days, int32_t start_pn,
                            const std::string& title, const std::string& subtitle,
                            std::optional<int64_t> bankroll);

}  // namespace korvu::sim
