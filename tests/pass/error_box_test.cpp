// The error box's caption and message, as every failure shows them.
#include <gtest/gtest.h>

#include <string>

#include "pass/ErrorBox.h"

namespace korvu {
namespace {

TEST(ProgramTitleTest, FileNameBeforeTheFirstFullStopCapitalisedOnce) {
  const struct {
    std::string path, delimiters, title;
  } cases[] = {
      {"/opt/korvu/Korvu", "/", "Korvu"},
      {"/opt/korvu/KORVU.exe", "/", "Korvu"},
      {"/opt/korvu/korvu", "/", "korvu"},
      {"/opt/korvu/kORVU.tar.gz", "/", "korvu"},
      {"/opt/v1.2/KorVu", "/", "Korvu"},  // a full stop in the folder does not count
      {"C:\\Tools\\KORVU.EXE", "\\:", "Korvu"},
      {"D:KORVU.EXE", "\\:", "Korvu"},
      {"/opt/.Korvu", "/", ""},
      // A double-byte character keeps its bytes: trail 0x4A ("J") stays upper
      // case, and trail 0x5C is no folder delimiter.
      {"/opt/X\x83J.exe", "/", "X\x83J"},
      {"C:\\Tools\\\x83\x5CKORVU.EXE", "\\:", "\x83\x5Ckorvu"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgramTitle(c.path, c.delimiters), c.title) << c.path;
  }
}

TEST(BoxMessageTest, FullStopAfterALastByteThatSortsAfterIt) {
  const struct {
    std::string message, shown;
  } cases[] = {
      {"", ""},
      {"abc", "abc."},
      {"done.", "done."},
      {"a-", "a-"},      // 0x2D sorts before "."
      {"a/", "a/."},     // 0x2F after it
      {"x (1)", "x (1)"},
      {"100", "100."},
      {"\x82\xF1", "\x82\xF1."},  // ん
      {"\x83\x40", "\x83\x40."},  // ァ: its trail byte 0x40 still sorts after "."
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BoxMessage(c.message), c.shown) << c.message;
  }
}

}  // namespace
}  // namespace korvu
