// The settings samples of both READMEs, read the way a pass reads them: a
// user who copies a sample must get the values its text shows, each one a
// value that korvu accepts for its key (a comment after a value would turn a
// balance into 0).
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/Convert.h"
#include "base/SjisUtf8.h"
#include "ledger/IniDocument.h"

namespace korvu {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The ```ini blocks of a Markdown text, each as its lines.
std::vector<std::vector<std::string>> IniBlocks(const std::string& markdown) {
  std::vector<std::vector<std::string>> blocks;
  std::istringstream in(markdown);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside && line == "```ini") {
      inside = true;
      blocks.emplace_back();
    } else if (inside && line == "```") {
      inside = false;
    } else if (inside) {
      blocks.back().push_back(line);
    }
  }
  return blocks;
}

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Empty when value is one korvu accepts for key, otherwise why not.
std::string Refusal(const std::string& key, const std::string& value) {
  static const std::set<std::string> kIntegers = {"Popularity", "Bb",   "R",       "Step", "Total",
                                                  "Bet",        "Plus", "Skip",    "Maxstep", "PN"};
  int32_t number = 0;
  Extended decimal = 0;
  if (kIntegers.count(key) != 0 && !TryStrToInt(value, &number)) return "not an integer";
  if (key == "Type" && std::string("TFWUK").find(value) == std::string::npos) return "no bet type";
  if (key == "Type" && value.size() != 1) return "no bet type";
  if ((key == "MinOdd" || key == "Odd") && !TryStrToFloat(value, '.', &decimal)) return "no decimal";
  if ((key == "Active" || key == "OKStep") && value != "True" && value != "False") {
    return "neither True nor False";
  }
  if ((key == "VontaroRead" || key == "PatData") && value.back() != '\\' && value.back() != '/') {
    return "a folder prefix ends in a separator";
  }
  return "";
}

TEST(ReadmeTest, EverySettingsSampleReadsAsItsTextShows) {
  for (const char* name : {"README.md", "README.ja.md"}) {
    const auto blocks = IniBlocks(ReadText(std::string(KORVU_SOURCE_DIR) + "/" + name));
    ASSERT_FALSE(blocks.empty()) << name << " shows no settings sample";
    for (const auto& lines : blocks) {
      // The file as korvu gets it: Shift-JIS, CR LF.
      std::string bytes;
      for (const std::string& line : lines) bytes += Utf8ToSjis(line) + "\r\n";
      const IniDocument document(bytes);
      std::string section;
      int keys = 0;
      for (const std::string& line : lines) {
        const std::string text = Trimmed(line);
        if (text.empty() || text[0] == ';') continue;
        if (text[0] == '[') {
          section = text.substr(1, text.find(']') - 1);
          continue;
        }
        const auto eq = text.find('=');
        ASSERT_NE(eq, std::string::npos) << name << ": " << line;
        const std::string key = Trimmed(text.substr(0, eq));
        const std::string shown = Trimmed(text.substr(eq + 1));
        const auto read = document.Find(section, key);
        ASSERT_TRUE(read.has_value()) << name << ": " << line;
        EXPECT_EQ(SjisToUtf8(*read), shown) << name << ": " << line;
        EXPECT_EQ(Refusal(key, shown), "") << name << ": " << line;
        ++keys;
      }
      EXPECT_GT(keys, 0) << name;
    }
  }
}

}  // namespace
}  // namespace korvu
