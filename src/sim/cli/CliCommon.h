// What the parts of korvu-sim's command line share: the options as given,
// the group's settings, and the helpers of number parsing and output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/cli/Cli.h"
#include "sim/engine/JournalRaces.h"
#include "sim/engine/Market.h"
#include "sim/stats/Simulation.h"
#include "sim/engine/RaceCsv.h"
#include "sim/engine/Replayer.h"
#include "sim/engine/Season.h"

namespace korvu::sim {

struct Options {
  std::optional<std::string> ini, group, type, popularity, plus, total, step, min_odd, pn;
  std::optional<std::string> races, csv, chart, fit, bootstrap, odds, hit_rate, return_rate, seed,
      threads, simulate, days, races_per_day, stop_at, dump_season, dump_file, exact_seasons;
  std::optional<std::string> flat_stake, reset_above, reset_after;
  std::vector<std::string> bankrolls;
  std::vector<std::string> sweep;  // --sweep KEY=VALUES, in order
  std::optional<std::string> sort, report;
  bool quiet = false, help = false, lenient = false, whole_pass = false;
};

[[noreturn]] void Usage(const std::string& message);
int64_t ParseInteger(const std::string& option, const std::string& text, int64_t lo, int64_t hi);
double ParseReal(const std::string& option, const std::string& text);


// A figure beyond the 32-bit range (a season that asked for a stake korvu
// cannot compute): as a table's cell, "範囲外 beyond", and in words.
inline constexpr const char* kBeyondCell = "\xE7\xAF\x84\xE5\x9B\xB2\xE5\xA4\x96 beyond";
// 32 ビットの範囲を超えるため計算できません
inline constexpr const char* kBeyondText =
    "32 \xE3\x83\x93\xE3\x83\x83\xE3\x83\x88\xE3\x81\xAE\xE7\xAF\x84\xE5\x9B\xB2\xE3\x82\x92"
    "\xE8\xB6\x85\xE3\x81\x88\xE3\x82\x8B\xE3\x81\x9F\xE3\x82\x81\xE8\xA8\x88\xE7\xAE\x97\xE3\x81"
    "\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93 (cannot be computed: beyond the 32-bit range)";
// A figure whose 95% interval the seasons cannot support (信頼できない),
// followed by " unreliable" and why.
inline constexpr const char* kUnreliableMark = "\xE4\xBF\xA1\xE9\xA0\xBC\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xAA\xE3\x81\x84";

// A sum of money rounded to a whole unit and grouped; +infinity as kBeyondCell.
std::string MoneyFigure(double value);

// The group in one line (UTF-8).
std::string GroupLine(const GroupSettings& settings);
// The bet type's name (UTF-8) and code, "馬連 (U)".
std::string BetTypeName(const std::string& type);

// Writes a whole file (UTF-8 name). Raises UsageError.
void WriteWhole(const std::string& path, const std::string& bytes);

// The message of a refused pass (UTF-8), where names the race's source.
std::string FailureText(const std::string& where, const PassFailure& failure,
                        const RaceReader* reader);

// The races of the journal bytes (a race file's, read from path) when they
// are korvu's journal: those of settings' group, or, without --group, of
// the journal's only group, which then names settings' group too. nullopt
// for any other race file. Raises UsageError.
std::optional<JournalRaces> ReadJournal(const Options& o, const std::string& path,
                                        const std::string& bytes, GroupSettings* settings);

// A race file read whole: a race CSV, or korvu's journal (see ReadJournal).
struct RaceFile {
  RaceTable Table;
  std::optional<JournalRaces> Journal;
};
RaceFile ReadRaceFile(const Options& o, const std::string& path, GroupSettings* settings);

// The message of a refused pass on a journal's race (UTF-8): the lines of
// its booking (odds) or of the row whose $h is its result.
std::string FailureText(const std::string& where, const PassFailure& failure,
                        const JournalRaces& journal);

// Optional --stop-at.
std::optional<int64_t> StopAt(const Options& o);
int RacesPerDay(const Options& o);

int Replay(const Options& o, GroupSettings settings);
int Simulation(const Options& o, GroupSettings settings);
// --simulate with --sweep: the seasons of the plan under every combination.
int Sweep(const Options& o, const GroupSettings& settings, const RaceModel& model,
          const SimulationPlan& plan, const std::vector<int64_t>& bankrolls,
          const std::vector<std::string>& notes);

}  // namespace korvu::sim
