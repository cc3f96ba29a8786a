// korvu-sim's terminal and file names, on Linux and on Windows.
//
// Inside korvu-sim every text is UTF-8. On Linux it goes to the terminal as
// it is. On Windows it is converted to the console's output code page (code
// page 932 gives Shift-JIS through korvu's own converter, others go through
// the system's conversion), so Japanese reads right in a Japanese console;
// files korvu-sim writes are UTF-8 on both. File names are UTF-8 inside and
// opened through the system's wide-character names on Windows.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvu::sim {

// Writes UTF-8 text to standard output or standard error, as the terminal
// reads it; returns false when the write failed.
bool WriteOut(std::string_view utf8);
bool WriteErr(std::string_view utf8);

// Whether standard error is a terminal (for the progress bar).
bool ErrIsTerminal();
// Whether standard output is a terminal.
bool OutIsTerminal();

// The width of the terminal standard error writes to, in columns (80 when
// it cannot be told).
std::size_t ErrColumns();

// A UTF-8 file name as the system opens it.
std::filesystem::path NativePath(const std::string& utf8);

// The program's arguments after its name, as UTF-8 (Windows: from the wide
// command line; Linux: argv as given).
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace korvu::sim
