// The korvu-sim command line.
#pragma once

#include <string>
#include <vector>

namespace korvu::sim {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a pass failed under its own rules
inline constexpr int kExitUsage = 2;    // bad usage or bad input

// Runs korvu-sim with the arguments after the program name (UTF-8 or
// Shift-JIS bytes). Writes to standard output and standard error.
int RunCommandLine(const std::vector<std::string>& arguments);

}  // namespace korvu::sim
