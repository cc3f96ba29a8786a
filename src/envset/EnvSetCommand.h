// The settings program's command line, for scripts and for checking:
//
//   KorvuEnvSet --check                 lists, with line numbers, everything in
//                                       the settings file that would make a
//                                       pass misbehave, and apart from it
//                                       (as notes) what only other programs
//                                       stumble on; exit 1 when anything
//   KorvuEnvSet --list                  every group's settings and progression
//   KorvuEnvSet --set GROUP KEY=VALUE…  changes a group's keys
//   KorvuEnvSet --option KEY=VALUE…     changes OKStep or VontaroRead
//   KorvuEnvSet --add GROUP KEY=VALUE…  adds a group (Type, Popularity,
//                                       MinOdd and Plus needed)
//   KorvuEnvSet --reset GROUP           Step, Total, Bet to 0, Odd to 0.0
//   KorvuEnvSet --remove GROUP          removes the group: every section of
//                                       its name, refused when a pass moved
//                                       it since the read
//   KorvuEnvSet --history GROUP         the group's history from the journal
//                                       (HistoryLines), a removed section
//                                       line for line
//   KorvuEnvSet --risk GROUP [--bankroll B] [--days D] [--races-per-day R]
//               [--seasons N] [--seed S] [--report FILE]
//                                       the risk view's figures (RiskLines) of
//                                       the group's saved settings, its
//                                       balance the bankroll unless B is given,
//                                       and the korvu-sim command that gives
//                                       the same figures; with --report,
//                                       korvu-sim (beside the program) writes
//                                       its HTML report of them to FILE
//   KorvuEnvSet --help, --version       the usage, the version (exit 0)
//
// The settings file is KorvuG.ini beside the executable, as a pass finds it.
// Every change passes the same checks as the window's and is saved through
// the same checked batch (SettingsEdit): all of a command's changes or none.
// A group name that is empty, or a KEY=VALUE in its place (where a command
// line dropped an empty argument), is refused.
// Exit status: 0 done, 1 a problem found or a change refused, 2 wrong usage.
// Output is Shift-JIS text, Japanese with English beside it, one line per
// call; the entry point converts it for the console.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "envset/Validation.h"

namespace korvu {

class Env;

// Where a command's lines go.
class Console {
 public:
  virtual ~Console() = default;
  virtual void Out(std::string_view line) = 0;  // standard output
  virtual void Err(std::string_view line) = 0;  // standard error
};

// KorvuG.ini in the executable's folder.
std::string SettingsFilePath(Env& env);

// Runs the command in args (the arguments after the program name).
int RunEnvSetCommand(const std::vector<std::string>& args, Env& env,
                     const FolderExists& folder_exists, Console& console);

}  // namespace korvu
