// The start-up computation: one pass over one group and one race.
#pragma once

#include <functional>

namespace korvu {

class DisplayFields;
class Env;
class PassLedger;
class TCommandLine;
struct TRunState;

// Runs the pass on run: the no-argument branch, or the arguments copied and
// checked, the ledger loaded, the run mode decided, the previous stake settled,
// the next stake computed and, in automatic mode, committed. Every access to
// the settings file goes through book, which holds its lock from the read to
// the end of start-up; a repeat of the group's last booked pass books nothing.
// Returns normally or raises the failure that ended it. window_available
// tells whether confirm mode can show its window (asked only in confirm
// mode); without one, confirm mode fails before anything is settled or
// written.
void RunStartup(TRunState& run, DisplayFields& fields, Env& env, PassLedger& book,
                const TCommandLine& command_line,
                const std::function<bool()>& window_available);

}  // namespace korvu
