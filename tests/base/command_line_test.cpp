// Splitting the raw command line into arguments.
#include <gtest/gtest.h>

#include "base/CommandLine.h"

namespace korvu {
namespace {

using Args = std::vector<std::string>;

struct SplitCase {
  const char* name;
  std::string line;
  Args expected;  // the program name first
};

TEST(SplitCommandLineTest, Cases) {
  const SplitCase cases[] = {
      {"plain", "prog 1 2", {"prog", "1", "2"}},
      {"only empty pairs", "prog \"\" \"\"", {"prog"}},
      {"empty pair moves the rest up", "prog 1 \"\" x", {"prog", "1", "x"}},
      {"quoted blank", "prog \"A B\" C", {"prog", "A B", "C"}},
      {"touching runs", "prog a\"b c\"d", {"prog", "ab cd"}},
      {"no escape character", "prog a\\\"b c\"", {"prog", "a\\b c"}},
      {"control bytes separate", "prog\t1\x01\x1f 2\r\n3", {"prog", "1", "2", "3"}},
      {"tab inside quotes", "prog \"a\tb\"", {"prog", "a\tb"}},
      {"unclosed quote runs to the end", "prog \"a b", {"prog", "a b"}},
      {"pair right before an argument", "prog \"\"x", {"prog", "x"}},
      {"pair inside an argument", "prog a\"\"b", {"prog", "ab"}},
      {"quoted program path with blanks", "\"C:\\My Tools\\Korvu.exe\" 3", {"C:\\My Tools\\Korvu.exe", "3"}},
      {"NUL ends the line", std::string("prog 1\0 2", 9), {"prog", "1"}},
      {"nothing", "", {}},
      {"blanks only", "   ", {}},
      // A double-byte character whose trail byte is a backslash or a letter
      // stays whole; a lead byte before a blank or quote is a byte of its own.
      {"trail byte 0x5C", "prog \x95\x5C\"x y\"", {"prog", "\x95\x5Cx y"}},
      {"lead byte before a blank", "prog \x81 2", {"prog", "\x81", "2"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.line), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace korvu
