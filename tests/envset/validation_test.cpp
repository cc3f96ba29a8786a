// The checks a value must pass before the settings program writes it: the
// rules a pass reads the value with, case by case, with the text written
// when the value passes.
#include "envset/Validation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "envset/envset_support.h"

namespace korvu {
namespace {

using envset_test::Context;

struct Case {
  const char* key;
  const char* typed;
  const char* written;  // nullptr: refused
};

const Case kCases[] = {
    // Bet type: exactly one of the table's letters.
    {"Type", "U", "U"}, {"Type", " K ", "K"}, {"Type", "u", nullptr}, {"Type", "UK", nullptr},
    {"Type", "", nullptr}, {"Type", "X", nullptr},
    // Popularity: an integer from 1 to 5, written in the pass's own form.
    {"Popularity", "1", "1"}, {"Popularity", "5", "5"}, {"Popularity", "+3", "3"},
    {"Popularity", "0x2", "2"}, {"Popularity", "0", nullptr}, {"Popularity", "6", nullptr},
    {"Popularity", "-1", nullptr}, {"Popularity", "2a", nullptr},
    // Integers by the pass's rule, in the 32-bit range.
    {"PN", "50000", "50000"}, {"PN", "-3200", "-3200"}, {"PN", "$1F4", "500"},
    {"PN", "2147483647", "2147483647"}, {"PN", "-2147483648", "-2147483648"},
    {"PN", "2147483648", nullptr}, {"PN", "50000 ; balance", nullptr}, {"PN", "1,000", nullptr},
    {"PN", "", nullptr}, {"PN", "12a", nullptr}, {"Plus", "1000", "1000"},
    {"Maxstep", "x", nullptr}, {"Bb", "0", "0"}, {"Skip", "7", "7"},
    // MinOdd: a decimal the pass converts, above 1.0 (a floor of 1.0 lets a
    // race at odds 1.0 divide by zero), kept as typed.
    {"MinOdd", "2.0", "2.0"}, {"MinOdd", "1.0", nullptr}, {"MinOdd", "1.01", "1.01"},
    {"MinOdd", "1e1", "1e1"},
    {"MinOdd", "0.99", nullptr}, {"MinOdd", "1,5", nullptr}, {"MinOdd", "abc", nullptr},
    // Above 1.0 in extended precision, 1.0 as the double a pass keeps.
    {"MinOdd", "1.00000000000000011", nullptr}, {"MinOdd", "1.0000000000000003", "1.0000000000000003"},
    {"MinOdd", "", nullptr}, {"MinOdd", "1e400", nullptr}, {"MinOdd", "-2", nullptr},
    // True and False exactly: a pass takes "false" for on, "true" for automatic.
    {"Active", "True", "True"}, {"Active", "False", "False"}, {"Active", "false", nullptr},
    {"Active", "", nullptr}, {"OKStep", "True", "True"}, {"OKStep", "true", nullptr},
    // No line break gets into a value.
    {"Plus", "1\r\n[Group9]", nullptr}, {"Type", "U\n", nullptr},
    // The progression is written only by a reset.
    {"Step", "0", nullptr}, {"Odd", "1.5", nullptr},
};

TEST(ValidationTest, EachValueIsCheckedByTheRuleAPassReadsItWith) {
  const ValueContext context = Context();
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.key) + "='" + c.typed + "'");
    const std::string key = SettableGroupKey(c.key).empty() ? SettableOptionKey(c.key)
                                                             : SettableGroupKey(c.key);
    const Verdict v = CheckValue(key.empty() ? c.key : key, c.typed, context);
    if (c.written) {
      EXPECT_TRUE(v.ok()) << v.problem;
      EXPECT_EQ(v.value, c.written);
    } else {
      EXPECT_FALSE(v.ok());
      // The reason is in Japanese with English beside it.
      EXPECT_NE(v.problem.find(" ("), std::string::npos) << v.problem;
    }
  }
}

TEST(ValidationTest, MinOddConvertsWithTheUsersDecimalSeparator) {
  ValueContext context = Context();
  context.decimal_separator = ',';
  EXPECT_EQ(CheckValue("MinOdd", "1,5", context).value, "1,5");
  EXPECT_FALSE(CheckValue("MinOdd", "1.5", context).ok());
}

TEST(ValidationTest, KeysAreTakenInAnyLetterCaseAndWrittenInTheirOwn) {
  EXPECT_EQ(SettableGroupKey("pn"), "PN");
  EXPECT_EQ(SettableGroupKey("MINODD"), "MinOdd");
  EXPECT_EQ(SettableGroupKey("Total"), "");  // progression
  EXPECT_EQ(SettableOptionKey("vontaroread"), "VontaroRead");
  EXPECT_EQ(SettableOptionKey("PatData"), "");
}

TEST(ValidationTest, TheInstructionFolderMustExistAndEndInASeparator) {
  const ValueContext context = Context({"/data/vote/", "C:\\Vote\\"});
  EXPECT_EQ(CheckValue("VontaroRead", "/data/vote/", context).value, "/data/vote/");
  EXPECT_FALSE(CheckValue("VontaroRead", "/data/none/", context).ok());
  EXPECT_FALSE(CheckValue("VontaroRead", "", context).ok());

  // Without the separator the pass would glue the file name to the folder's:
  // refused, with the value that would pass.
  const Verdict bare = CheckValue("VontaroRead", "/data/vote", context);
  EXPECT_FALSE(bare.ok());
  EXPECT_EQ(bare.suggestion, "/data/vote/");
  EXPECT_NE(bare.problem.find("'/data/vote/'"), std::string::npos) << bare.problem;
  // Nothing is suggested for a folder that is not there either way.
  EXPECT_EQ(CheckValue("VontaroRead", "/data/none", context).suggestion, "");

  // Windows paths: "\" is the separator added; a trail byte 0x5C is none.
  ValueContext windows = context;
  windows.delimiters = "\\:";
  EXPECT_EQ(CheckValue("VontaroRead", "C:\\Vote", windows).suggestion, "C:\\Vote\\");
  EXPECT_TRUE(CheckValue("VontaroRead", "C:\\Vote\\", windows).ok());
  EXPECT_FALSE(CheckValue("VontaroRead", "C:\\\x95\x5C", windows).ok());  // ends in 表
}

// A value from the file is judged as the reader gives it, blanks kept (only
// quotes keep them); a typed value is taken without the blanks around it.
TEST(ValidationTest, AStoredValueIsJudgedWithTheBlanksThePassReads) {
  const ValueContext context = Context();
  for (const auto& [key, value] : {std::pair<const char*, const char*>{"Type", " U"},
                                   {"Type", "U\t"}, {"Active", "False "}, {"OKStep", " True"},
                                   {"VontaroRead", " /data/vote/"}}) {
    SCOPED_TRACE(std::string(key) + "='" + value + "'");
    EXPECT_FALSE(CheckStoredValue(key, value, context).ok());
    EXPECT_TRUE(CheckValue(key, value, context).ok()) << CheckValue(key, value, context).problem;
  }
  EXPECT_TRUE(CheckStoredValue("MinOdd", " 2.0", context).ok());  // the conversion skips it
}

// A relative folder depends on the working folder a pass is given, so it is
// refused, whatever this program's working folder holds; the full path is
// offered when the folder lies beside the settings file.
TEST(ValidationTest, ARelativeFolderIsRefusedWithItsFullPathBesideTheSettingsFile) {
  ValueContext context = Context({"/opt/korvu/vote/", "vote/"});
  context.settings_folder = "/opt/korvu/";
  for (const char* relative : {"vote/", "vote", "./vote/"}) {
    SCOPED_TRACE(relative);
    const Verdict v = CheckValue("VontaroRead", relative, context);
    EXPECT_FALSE(v.ok());
    if (std::string(relative) != "./vote/") {
      EXPECT_EQ(v.suggestion, "/opt/korvu/vote/");
    }
  }
  EXPECT_EQ(CheckValue("VontaroRead", "none/", context).suggestion, "");
  EXPECT_TRUE(CheckValue("VontaroRead", "/opt/korvu/vote/", context).ok());

  ValueContext windows = Context({"C:\\Korvu\\vote\\", "\\\\pc\\share\\", "C:vote\\", "\\vote\\"});
  windows.delimiters = "\\:";
  windows.settings_folder = "C:\\Korvu\\";
  EXPECT_TRUE(CheckValue("VontaroRead", "\\\\pc\\share\\", windows).ok());
  EXPECT_TRUE(CheckValue("VontaroRead", "C:\\Korvu\\vote\\", windows).ok());
  for (const char* relative : {"vote\\", "C:vote\\", "\\vote\\"}) {
    EXPECT_FALSE(CheckValue("VontaroRead", relative, windows).ok()) << relative;
  }
  EXPECT_EQ(CheckValue("VontaroRead", "vote\\", windows).suggestion, "C:\\Korvu\\vote\\");
}

// A pass stakes to win Total + Plus: nothing at 0 or less, and it stops
// beyond the 32-bit range.
TEST(ValidationTest, AGroupStakesOnlyWhenTotalAndPlusComeAboveZero) {
  EXPECT_TRUE(CheckStakeable(0, 1).ok());
  EXPECT_TRUE(CheckStakeable(1500, 0).ok());
  EXPECT_TRUE(CheckStakeable(INT32_MAX - 1, 1).ok());
  for (const auto& [total, plus] : {std::pair<int32_t, int32_t>{0, 0}, {1500, -1500}, {0, -1},
                                    {INT32_MAX, 1}, {INT32_MIN, -1}}) {
    EXPECT_FALSE(CheckStakeable(total, plus).ok()) << total << " + " << plus;
  }
}

TEST(ValidationTest, AGroupNameIsOneThePassesArgumentCheckAccepts) {
  for (const char* good : {"3", "03", "\x93\x8C\x8B\x9E", "A B"}) {
    EXPECT_TRUE(CheckGroupName(good).ok()) << good;
  }
  for (const char* bad : {"", "3]", "a/b", "a\\b", "C:", "3 ", "\x81", "a\tb", "?"}) {
    EXPECT_FALSE(CheckGroupName(bad).ok()) << bad;
  }
  // Each says why: an empty name, and a "?" that stands for a character
  // outside Shift-JIS, have reasons of their own.
  EXPECT_NE(CheckGroupName("").problem.find("empty"), std::string::npos);
  EXPECT_NE(CheckGroupName("a?").problem.find("code page 932"), std::string::npos);
}

}  // namespace
}  // namespace korvu
