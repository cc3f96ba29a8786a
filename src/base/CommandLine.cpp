/*
 * Scans the line once with a single index, alternating between skipping what precedes an argument
 * and collecting its characters.
 */
#include "base/CommandLine.h"

#include "base/Sjis.h"

namespace korvu {
namespace {

bool IsSeparator(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 1 && b <= 32;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view command_line) {
  // The command line is a C string: a NUL byte ends it.
  const std::string_view line = command_line.substr(0, command_line.find('\0'));
  std::vector<std::string> arguments;
  std::size_t i = 0;
  for (;;) {
    for (;;) {
      while (i < line.size() && IsSeparator(line[i])) ++i;
      // The loop repeats because blanks or another pair may follow, so "" a yields just a.
      if (i + 1 < line.size() && line[i] == '"' && line[i + 1] == '"') {
        i += 2;
        continue;
      }
      break;
    }
    if (i >= line.size()) break;

    std::string argument;
    bool quoted = false;
    while (i < line.size()) {
      if (line[i] == '"') {
        quoted = !quoted;
        ++i;
        continue;
      }
      if (!quoted && IsSeparator(line[i])) break;
      const std::size_t n = sjis::CharLength(line, i);
      argument.append(line.substr(i, n));
      i += n;
    }
    // Pushed even when empty: a lone quote ending the line is no pair and yields an empty
    // argument.
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace korvu
