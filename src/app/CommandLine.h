// Splitting a command line into arguments, the way the tool's callers rely on.
//
// Before each argument every byte from 1 to 32 and every pair of double
// quotes standing there is skipped. An argument runs to the next byte from 1
// to 32 outside quotes; a double quote opens a run that ends at the next
// double quote, the quotes themselves are dropped, and quoted and unquoted
// runs that touch form one argument. There is no escape character. The scan
// steps by Shift-JIS character, so a double-byte character is never split.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvu {

// Every argument of the command line, the program name first.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

// The folder of a path: everything up to and including its last delimiter
// (a trail byte is never taken for one); empty when there is none.
std::string FolderOf(std::string_view path, std::string_view delimiters);

}  // namespace korvu
