// The settings program's check of a settings file, on a table of broken
// files (tests/fixtures/envset): every fault is found, on its line, and a
// sound file gives no finding at all. Besides, the line scanner that places
// the findings sees the same sections and keys as the pass's reader.
#include "envset/FileCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "envset/SettingsModel.h"
#include "envset/envset_support.h"
#include "base/Sjis.h"
#include "ledger/IniDocument.h"

namespace korvu {
namespace {

using envset_test::Context;
using envset_test::Fixture;
using envset_test::kIniPath;

struct Expected {
  int line;
  const char* where;
};

struct FileCase {
  const char* fixture;
  std::vector<Expected> findings;  // in the order of their lines
};

const FileCase kFiles[] = {
    {"good.ini", {}},
    {"comment_after_value.ini", {{17, "[Group3] PN"}}},
    {"bad_values.ini",
     {{6, "[Group3] Active"},
      {7, "[Group3] Type"},
      {8, "[Group3] Popularity"},
      {9, "[Group3] MinOdd"},
      {11, "[Group3] Total"},
      {14, "[Group4] Popularity"},
      {15, "[Group4] MinOdd"}}},
    {"missing_keys.ini",
     {{2, "[Options] OKStep"},
      {5, "[Group5] Type"},
      {5, "[Group5] Popularity"},
      {5, "[Group5] MinOdd"}}},
    {"no_separator.ini", {{4, "[Dir] VontaroRead"}}},
    {"missing_folder.ini", {{4, "[Dir] VontaroRead"}}},
    {"no_vontaro_read.ini", {{3, "[Dir] VontaroRead"}}},
    {"duplicates.ini", {{18, "[Group3] pn"}, {19, "[group3]"}}},
    {"lone_cr.ini", {{6, ""}}},
    {"bad_group_name.ini", {{5, "[Group3:a]"}}},
};

std::string Show(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& f : findings) text += std::to_string(f.line) + " " + f.where + "\n";
  return text;
}

TEST(FileCheckTest, EveryFaultIsFoundOnItsLine) {
  for (const FileCase& c : kFiles) {
    SCOPED_TRACE(c.fixture);
    const SettingsModel model = SettingsModel::FromBytes(kIniPath, Fixture(c.fixture));
    const std::vector<Finding> findings = CheckSettings(model, Context());
    ASSERT_EQ(findings.size(), c.findings.size()) << Show(findings);
    for (std::size_t i = 0; i < findings.size(); ++i) {
      EXPECT_EQ(findings[i].line, c.findings[i].line) << Show(findings);
      EXPECT_EQ(findings[i].where, c.findings[i].where) << Show(findings);
      EXPECT_FALSE(findings[i].reason.empty());
    }
  }
}

TEST(FileCheckTest, TheReasonTellsWhatAPassMakesOfTheValue) {
  const SettingsModel model =
      SettingsModel::FromBytes(kIniPath, Fixture("comment_after_value.ini"));
  const std::vector<Finding> findings = CheckSettings(model, Context());
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].reason.find("'50000 ; balance'"), std::string::npos);
  EXPECT_NE(findings[0].reason.find("a pass reads 0"), std::string::npos);
}

TEST(FileCheckTest, AMissingFileIsAFindingOfItsOwn) {
  const SettingsModel model = SettingsModel::FromBytes(kIniPath, "", /*exists=*/false);
  const std::vector<Finding> findings = CheckSettings(model, Context());
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].line, 0);
  EXPECT_NE(findings[0].reason.find(kIniPath), std::string::npos);
}

// The findings' lines come from the scanner; the values from the reader. For
// every fixture, each key that the scanner places in the first section of its
// name is the one the reader finds there (same value), and a key of a later
// section of the same name is not.
TEST(FileCheckTest, TheLineScannerSeesTheReadersSectionsAndKeys) {
  const auto seen = [](const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
      return sjis::SameNameIgnoringCase(n, name);
    });
  };
  for (const FileCase& c : kFiles) {
    SCOPED_TRACE(c.fixture);
    const std::string bytes = Fixture(c.fixture);
    const IniDocument reader(bytes);
    std::vector<std::string> sections, keys;
    std::string section;
    bool first_section = false;
    for (const IniLine& line : ScanIniLines(bytes)) {
      if (line.kind == IniLine::Kind::kSection) {
        section = std::string(line.name);
        first_section = !seen(sections, section);
        sections.push_back(section);
        keys.clear();
        continue;
      }
      if (line.kind != IniLine::Kind::kKey || section.empty()) continue;
      const bool first_key = !seen(keys, line.name);
      keys.emplace_back(line.name);
      if (!first_section || !first_key) continue;
      // The fixtures' values have no blanks to trim; quotes the reader drops.
      std::string value(line.text.substr(line.text.find('=') + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      EXPECT_EQ(reader.Find(section, line.name), value) << "line " << line.number;
    }
  }
}

}  // namespace
}  // namespace korvu
