// The command line: split into arguments, and read by position.
//
// SplitCommandLine splits a command line the way the tool's callers rely on.
// Before each argument every byte from 1 to 32 and every pair of double
// quotes standing there is skipped. An argument runs to the next byte from 1
// to 32 outside quotes; a double quote opens a run that ends at the next
// double quote, the quotes themselves are dropped, and quoted and unquoted
// runs that touch form one argument. There is no escape character. The scan
// steps by Shift-JIS character, so a double-byte character is never split.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvu {

// The command line as positions: position 0 is the executable's full path,
// positions 1 to Count() the arguments in order.
class TCommandLine {
 public:
  TCommandLine() = default;
  TCommandLine(std::string executable, std::vector<std::string> arguments)
      : executable_(std::move(executable)), arguments_(std::move(arguments)) {}

  // Number of arguments after the program name.
  int64_t Count() const { return static_cast<int64_t>(arguments_.size()); }
  // The text at a position: the executable's path at 0, empty text for a
  // position before 0 or past the last argument.
  const std::string& At(int64_t position) const {
    static const std::string kEmpty;
    if (position == 0) return executable_;
    if (position < 0 || position > Count()) return kEmpty;
    return arguments_[static_cast<std::size_t>(position - 1)];
  }

 private:
  std::string executable_;
  std::vector<std::string> arguments_;
};

// Every argument of the command line, the program name first.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

}  // namespace korvu
