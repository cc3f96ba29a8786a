// The start-up computation: one pass over one group and one race.
#pragma once

#include <functional>

namespace korvu {

class DisplayFields;
class Env;
class TCommandLine;
struct TRunState;

// Runs the pass on run: the no-argument branch, or the arguments copied and
// checked, the ledger loaded, the run mode decided, the previous stake settled,
// the next stake computed and, in automatic mode, committed. Returns normally
// or raises the failure that ended it. window_available tells whether confirm
// mode can show its window (asked only in confirm mode); without one, confirm mode fails before anything is
// settled or written.
void RunStartup(TRunState& run, DisplayFields& fields, Env& env,
                const TCommandLine& command_line,
                const std::function<bool()>& window_available);

}  // namespace korvu
