// The folder of a path, as the pass finds the executable's folder.
#include <gtest/gtest.h>

#include "base/Path.h"

namespace korvu {
namespace {

TEST(FolderOfTest, LastDelimiterThatIsNoTrailByte) {
  EXPECT_EQ(FolderOf("/opt/korvu/korvu", "/"), "/opt/korvu/");
  EXPECT_EQ(FolderOf("korvu", "/"), "");
  EXPECT_EQ(FolderOf("C:\\Race Tools\\Korvu.exe", "\\:"), "C:\\Race Tools\\");
  EXPECT_EQ(FolderOf("C:Korvu.exe", "\\:"), "C:");
  // 0x95 0x5C is one character (its trail byte is the backslash code).
  EXPECT_EQ(FolderOf("C:\\\x95\x5C\\Korvu.exe", "\\:"), "C:\\\x95\x5C\\");
  EXPECT_EQ(FolderOf("C:\\a\x95\x5CKorvu.exe", "\\:"), "C:\\");
}

}  // namespace
}  // namespace korvu
