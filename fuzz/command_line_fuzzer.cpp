// Fuzz target: the command-line scanner and the folder of a path.
//
// The scanner is checked against a second, differently built reading of the
// same rules: cut the line at its NUL, walk it once with a quote flag that
// every double quote toggles; a byte from 1 to 32 outside quotes ends a
// segment; a segment's argument is its bytes without the quotes. Segments
// whose argument is empty take no position, except the last one when the
// line ends inside a quoted run that holds nothing (a lone quote at the end).
// A Shift-JIS trail byte is never a quote nor a byte from 1 to 32, so this
// byte-wise reading must agree with the scanner's character-wise one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/CommandLine.h"
#include "base/Path.h"
#include "base/Sjis.h"
#include "fuzz_support.h"

namespace {

using korvu::fuzz::Check;

bool IsSeparator(unsigned char b) { return b >= 1 && b <= 32; }

std::vector<std::string> ExpectedArguments(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  std::vector<std::string> arguments;
  std::string current;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && IsSeparator(static_cast<unsigned char>(c))) {
      if (!current.empty()) arguments.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty() || quoted) arguments.push_back(current);
  return arguments;
}

void CheckSplit(std::string_view line) {
  const std::vector<std::string> arguments = korvu::SplitCommandLine(line);
  const std::string_view cut = line.substr(0, line.find('\0'));
  const bool has_quote = cut.find('"') != std::string_view::npos;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    Check(a.find('"') == std::string::npos, "an argument holds a double quote");
    Check(a.find('\0') == std::string::npos, "an argument holds a NUL byte");
    if (!has_quote) {
      for (const char c : a) {
        Check(!IsSeparator(static_cast<unsigned char>(c)),
              "a byte from 1 to 32 in an argument of a line without quotes");
      }
    }
    // Only a quoted run left open at the very end can yield nothing.
    if (a.empty()) {
      Check(i + 1 == arguments.size() && !cut.empty() && cut.back() == '"',
            "an empty argument that is not a lone quote at the end");
    }
  }
  Check(arguments == ExpectedArguments(line), "the arguments differ from the segment reading");

  // Arguments written back each in quotes, one blank apart, read the same.
  std::string rebuilt;
  for (const std::string& a : arguments) {
    if (a.empty()) continue;
    rebuilt += " \"" + a + "\"";
  }
  std::vector<std::string> nonempty;
  for (const std::string& a : arguments) {
    if (!a.empty()) nonempty.push_back(a);
  }
  Check(korvu::SplitCommandLine(rebuilt) == nonempty, "quoted arguments do not read back");
}

void CheckFolder(std::string_view path, std::string_view delimiters) {
  const std::string folder = korvu::FolderOf(path, delimiters);
  Check(folder.size() <= path.size() && path.substr(0, folder.size()) == folder,
        "the folder is not a prefix of the path");
  Check(folder.empty() || delimiters.find(folder.back()) != std::string_view::npos,
        "the folder does not end in a delimiter");
  // No delimiter character stands in the rest (trail bytes are no delimiters).
  const std::string_view rest = path.substr(folder.size());
  for (std::size_t i = 0; i < rest.size();) {
    const std::size_t n = korvu::sjis::CharLength(rest, i);
    Check(n == 2 || delimiters.find(rest[i]) == std::string_view::npos,
          "a delimiter after the folder");
    i += n;
  }
  Check(korvu::FolderOf(folder, delimiters) == folder, "the folder of a folder is another one");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckSplit(input);
  CheckFolder(input, "/");
  CheckFolder(input, "\\:");
  return 0;
}
