// The settings program's check of a settings file, on a table of broken
// files (tests/fixtures/envset): every fault is found, on its line, and a
// sound file gives no finding at all. Besides, the line scanner that places
// the findings sees the same sections and keys as the pass's reader.
#include "envset/FileCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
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
      {12, "[Group4] Plus"},
      {14, "[Group4] Popularity"},
      {15, "[Group4] MinOdd"}}},
    {"missing_keys.ini",
     {{2, "[Options] OKStep"},
      {5, "[Group5] Type"},
      {5, "[Group5] Popularity"},
      {5, "[Group5] MinOdd"},
      {5, "[Group5] Plus"}}},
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

// A sound file line by line: [Options] on line 1, [Dir] on 3, [Group3] on 5
// with Active on 6, Type 7, Popularity 8, Total 9, Plus 10, MinOdd 11, PN 12.
const char* const kSound[] = {"[Options]", "OKStep=False", "[Dir]", "VontaroRead=/data/vote/",
                              "[Group3]", "Active=True", "Type=U", "Popularity=2", "Total=1500",
                              "Plus=1000", "MinOdd=2.0", "PN=10000"};

// The sound file with line n (1 for the first) replaced by text; 0 leaves
// every line; the lines end in CR LF.
std::string SoundWith(int n = 0, const std::string& text = "") {
  std::string bytes;
  for (int i = 1; i <= static_cast<int>(std::size(kSound)); ++i) {
    bytes += (i == n ? text : std::string(kSound[i - 1])) + "\r\n";
  }
  return bytes;
}

struct BytesCase {
  const char* what;
  std::string bytes;
  // line, where and whether it changes what a pass does, in line order
  std::vector<std::tuple<int, std::string, bool>> findings;
};

// Each value is judged as the pass's reader gives it: the quotes dropped,
// the blanks inside them kept; lines the reader takes as no header are
// found, and so is a file in another encoding. What a pass reads as meant
// (blanks around a value, letter case of names, hex and signs, LF ends) is
// no finding; a lone CR and keys a pass stakes nothing by are notes.
TEST(FileCheckTest, EachValueIsJudgedAsThePassReadsIt) {
  const std::string utf8_tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC";  // 東京 in UTF-8
  const std::vector<BytesCase> cases = {
      {"sound", SoundWith(), {}},
      {"blanks and tabs around values", SoundWith(7, "Type = \tU \t"), {}},
      {"quotes around the whole value", SoundWith(6, "Active=\"True\""), {}},
      {"letter case of names, hex and sign",
       SoundWith(5, "[group3]") .replace(0, 9, "[options]") + "[GROUP4]\r\ntype=K\r\npopularity=+1\r\n"
       "minodd=1.5\r\nplus=0x1F4\r\n", {}},
      {"LF ends", "[Options]\nOKStep=True\n[Dir]\nVontaroRead=/data/vote/\n", {}},
      {"a quoted Active with a blank", SoundWith(6, "Active=\"False \""), {{6, "[Group3] Active", true}}},
      {"a quoted Type with a blank", SoundWith(7, "Type=\" U\""), {{7, "[Group3] Type", true}}},
      {"a quoted Type with a tab", SoundWith(7, "Type='U\t'"), {{7, "[Group3] Type", true}}},
      {"a quoted OKStep with a blank", SoundWith(2, "OKStep=\" True\""), {{2, "[Options] OKStep", true}}},
      {"a quoted VontaroRead with a blank", SoundWith(4, "VontaroRead=\" /data/vote/\""),
       {{4, "[Dir] VontaroRead", true}}},
      {"a relative VontaroRead", SoundWith(4, "VontaroRead=vote/"), {{4, "[Dir] VontaroRead", true}}},
      {"a MinOdd above 1.0 only in extended precision", SoundWith(11, "MinOdd=1.00000000000000011"),
       {{11, "[Group3] MinOdd", true}}},
      {"no Plus in a group at Total 0", SoundWith(10, "; no Plus").replace(0, 0, "") +
       "[Group4]\r\nType=T\r\nPopularity=1\r\nMinOdd=1.5\r\nPN=0\r\n",
       {{13, "[Group4] Plus", true}}},
      {"Plus 0 at Total 0", SoundWith(9, "Total=0").replace(SoundWith(9, "Total=0").find("Plus=1000"), 9, "Plus=0"),
       {{10, "[Group3] Plus", true}}},
      {"a stake beyond 32 bits", SoundWith(9, "Total=2147483000"), {{10, "[Group3] Plus", true}}},
      {"a header without ]: its keys fall into [Dir]", SoundWith(5, "[Group3"), {{5, "", true}}},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + SoundWith(), {{1, "", true}}},
      {"a UTF-16 byte-order mark", std::string("\xFF\xFE[\0O\0", 6), {{1, "", true}}},
      {"UTF-16 without a byte-order mark", std::string("[\0O\0p\0t\0i\0o\0n\0s\0]\0\r\0\n\0", 22),
       {{1, "", true}}},
      {"UTF-8 text", SoundWith() + "[Group" + utf8_tokyo + "]\r\nType=U\r\nPopularity=1\r\n"
       "MinOdd=2.0\r\nPlus=100\r\n", {{13, "", true}}},
      {"a byte-order mark before a later header (and so UTF-8 text)",
       SoundWith() + "\xEF\xBB\xBF[Group4]\r\n", {{13, "", true}, {13, "", true}}},
      {"a key before the first section", "OKStep=True\r\n" + SoundWith(),
       {{1, "OKStep", true}}},
      {"a lone CR and keys a pass stakes nothing by",
       SoundWith(12, "PN=10000\r[Group4]\r\nType=K\r\nPopularity=1\r\nMinOdd=1.5\r\nPlus=100\r\n"
                 "Bb=abc\r\nSkip=x\r\nMaxstep=1.5\r\nR=five"),
       {{12, "", false}, {18, "[Group4] Bb", false}, {19, "[Group4] Skip", false},
        {20, "[Group4] Maxstep", false}, {21, "[Group4] R", false}}},
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Finding> findings = CheckSettingsFile(kIniPath, c.bytes, true, Context());
    ASSERT_EQ(findings.size(), c.findings.size()) << Show(findings);
    for (std::size_t i = 0; i < findings.size(); ++i) {
      const auto& [line, where, for_pass] = c.findings[i];
      EXPECT_EQ(findings[i].line, line) << Show(findings);
      EXPECT_EQ(findings[i].where, where) << Show(findings);
      EXPECT_EQ(findings[i].effect == Finding::Effect::kPass, for_pass) << Show(findings);
    }
  }
}

// The reasons say what a pass makes of the value: the blanks kept inside
// quotes, the full path offered for a relative folder that lies beside the
// settings file, which section a broken header's keys fall into.
TEST(FileCheckTest, TheReasonsSayWhatThePassDoes) {
  // Every reason of the file's findings, one per line.
  const auto reason = [](const std::string& bytes) {
    std::string all;
    for (const Finding& f :
         CheckSettingsFile(kIniPath, bytes, true, Context({"/data/vote/", "/opt/korvu/vote/"}))) {
      all += f.reason + "\n";
    }
    return all;
  };
  EXPECT_NE(reason(SoundWith(6, "Active=\"False \"")).find("'False '"), std::string::npos);
  EXPECT_NE(reason(SoundWith(6, "Active=\"False \"")).find("blanks inside the quotes"),
            std::string::npos);
  EXPECT_NE(reason(SoundWith(4, "VontaroRead=vote/")).find("use '/opt/korvu/vote/'"),
            std::string::npos);
  EXPECT_NE(reason(SoundWith(4, "VontaroRead=none/")).find("use a full path"), std::string::npos);
  EXPECT_NE(reason(SoundWith(5, "[Group3")).find("belong to [Dir]"), std::string::npos);
  EXPECT_NE(reason("[Group3\r\nType=U\r\n").find("no section"), std::string::npos);
  EXPECT_NE(reason(SoundWith(9, "Total=0").replace(SoundWith(9, "Total=0").find("Plus=1000"), 9,
                                                  "Plus=0")).find("0 yen or less"),
            std::string::npos);
}

// The check reads each group exactly as a pass does: on files of many
// groups, with keys in every letter case, duplicates, broken headers and
// every kind of line end, each group section's values equal what LoadRun
// reads from the whole file for that group.
TEST(FileCheckTest, EveryGroupIsReadAsLoadRunReadsItFromTheWholeFile) {
  const char* const pieces[] = {"[Group1]", "[group2]", "[GROUP1]", "[Group3", " [Group4] x",
                                "Type=U",   "type=K",   "TYPE=\" T\"", "Popularity=2", "popularity=x",
                                "Plus=0",   "PLUS=500", "Total=9", "MinOdd=1.0", "MinOdd=2.5",
                                "; [Group5]", "Active=False", "\xEF\xBB\xBF[Group6]", "[Group6]"};
  const char* const ends[] = {"\r\n", "\n", "\r"};
  uint32_t seed = 7;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const int lines = 1 + static_cast<int>(next() % 40);
    for (int i = 0; i < lines; ++i) {
      bytes += std::string(pieces[next() % std::size(pieces)]) + ends[next() % std::size(ends)];
    }
    // A byte-order mark at the start refuses the whole file (a pass reads none of it).
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.insert(0, "; \r\n");
    // The model runs LoadRun on the whole file for each group; the check must
    // find the same groups' values unreadable, out of their rules or
    // unstakeable.
    const SettingsModel model = SettingsModel::FromBytes(kIniPath, bytes);
    const std::vector<Finding> findings = CheckSettingsFile(kIniPath, bytes, true, Context());
    SCOPED_TRACE(bytes);
    for (const GroupRow& row : model.Groups()) {
      const auto found = [&](std::string_view key) {
        return std::any_of(findings.begin(), findings.end(), [&](const Finding& f) {
          return f.where == "[" + row.section + "] " + std::string(key) &&
                 f.reason.find("(a second key") == std::string::npos;
        });
      };
      const auto present = [&](std::string_view key) { return model.Raw(row.section, key).has_value(); };
      const auto unread = [&](std::string_view key) {
        return present(key) && !model.ReadsAsInteger(row.section, key, nullptr);
      };
      const TGroupLedger& l = row.ledger;
      const ValueContext context = Context();
      EXPECT_EQ(found("Type"), !present("Type") || !CheckStoredValue("Type", l.Type, context).ok());
      EXPECT_EQ(found("MinOdd"),
                !present("MinOdd") || !CheckStoredValue("MinOdd", l.MinOdd, context).ok());
      EXPECT_EQ(found("Active"),
                present("Active") && !CheckStoredValue("Active", l.Active, context).ok());
      EXPECT_EQ(found("Popularity"), !present("Popularity") || unread("Popularity") ||
                                         l.Popularity < 1 || l.Popularity > 5);
      EXPECT_EQ(found("Plus"), unread("Plus") || (!unread("Total") &&
                                                  !CheckStakeable(l.Total, l.Plus).ok()));
    }
  }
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
