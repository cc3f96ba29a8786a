// The process entry shared by every platform's main().
#pragma once

namespace korvu {

class Env;
class WindowSystem;

// Creates the main window's form, runs its start-up computation, and in
// confirm mode shows the window until it closes. windows may be null (no
// toolkit at all). Returns the exit status: 1 when a failure was shown, 0
// otherwise. No exception leaves it: one that escapes the form's own
// handlers (from making the form or from the window toolkit) is shown in
// the error box like any failure, and the status is 1.
int RunProcess(Env& env, WindowSystem* windows);

}  // namespace korvu
