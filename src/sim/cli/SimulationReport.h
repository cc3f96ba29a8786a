// korvu-sim's text report on a simulation, section by section, and the
// headline figures that the HTML page repeats from it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/cli/CliCommon.h"
#include "sim/output/Report.h"
#include "sim/stats/Figures.h"
#include "sim/stats/Simulation.h"

namespace korvu::sim {

// The seasons' figures, and the model's return they are read against.
struct SimulationFigures {
  SeasonFigures Seasons;               // from every season, or from the sketch beyond the bound
  std::optional<Interval> UnitReturn;  // the model's return on every unit staked (UnitReturn)
  double Stated = 0;                   // the model's stated return per unit staked (ModelReturn)
  // The market model returns its rate on every unit whatever the stakes;
  // the constant model and the bootstrap state what a flat stake (the same
  // on every race) gets back, and a progression's stakes, large after
  // misses, get back something else: the two are named apart.
  bool Flat = false;
};

// A simulation as it ran: what the report is about.
struct SimulationRun {
  const GroupSettings& Settings;
  const std::vector<std::string>& Notes;  // lines on where the race model came from
  const RaceModel& Model;
  const SimulationPlan& Plan;
  const SimulationResult& Result;
  const SimulationFigures& Figures;
  bool Fitted = false;  // the odds were fitted from a race file (--fit), whose hit rate the notes give
};

// The text report, and its headline answers as the text gives them.
struct SimulationReport {
  std::string Text;
  std::vector<ReportFigure> Figures;
};

// The report on run's seasons: the model and the plan; the return and the
// hit rate; the table of spreads; the probability of ruin, the days to ruin
// and the bankroll for a probability of ruin; the expected profit and the
// chance of ending ahead; the resets, the ruins at --stop-at and the refused
// passes; the same races at a flat stake.
SimulationReport SimulationReportOf(const SimulationRun& run);

}  // namespace korvu::sim
