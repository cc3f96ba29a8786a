// IniDocument: byte-exact round trips, lookups and edits of a settings file.
//
// Fixtures live in tests/fixtures/ini: NAME.in.ini is edited by the Sets of
// the table below and must then equal NAME.out.ini byte for byte; every .ini
// file there must come back unchanged when it is parsed and not edited.
#include "ledger/IniDocument.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace korvu {
namespace {

const std::filesystem::path kIniFixtures = std::filesystem::path(KORVU_FIXTURES) / "ini";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return std::string();
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(IniDocumentTest, EveryFixtureRoundTripsByteForByte) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kIniFixtures)) {
    if (entry.path().extension() != ".ini") continue;
    ++files;
    const std::string bytes = ReadFile(entry.path());
    EXPECT_EQ(IniDocument(bytes).Bytes(), bytes) << entry.path();
  }
  EXPECT_GE(files, 16);  // all fixtures below were found
}

TEST(IniDocumentTest, OddLineEndsRoundTrip) {
  const std::string cases[] = {
      "",      "\n",        "\r\n",           "\r",       "a",
      "a\r",   "\r\r\n\r",  "\n\r\n\n",       "[S]",      "[S]\r\nK=v",
      "=\r\n", std::string("K=\0\r\n\0", 7),  "\x83",     "[\x83\x5D]\x83\n\x83",
  };
  for (const std::string& bytes : cases) {
    EXPECT_EQ(IniDocument(bytes).Bytes(), bytes);
  }
}

TEST(IniDocumentTest, Lookups) {
  const IniDocument doc(ReadFile(kIniFixtures / "lookup.ini"));
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"", "Orphan", std::nullopt},  // keys before any section belong to none
      {"Group5", "Orphan", std::nullopt},
      {"Group5", "Active", "False"},
      {"GROUP5", "total", "700"},
      {"group5", "Popularity", "2"},  // tabs around name and value
      {"Group5", "Odd", "8.5"},
      {"Group5", "MinOdd", " 2.0 "},  // quotes keep the blanks inside
      {"Group5", "Quote1", "\""},     // one quote byte is not a pair
      {"Group5", "Mixed", "\"abc'"},  // unlike quotes are kept
      {"Group5", "Empty", ""},
      {"Group5", "Blank", ""},
      {"Group5", "Plus", std::nullopt},  // comment
      {"Group5", "Skip", std::nullopt},  // indented comment
      {"Group5", "NoEquals", std::nullopt},
      {"Group5", "Bet", "100"},  // the first of two keys wins
      {"Group5", "Bb", "=3"},    // split at the first "="
      {"Group5", "[Half", "open"},  // "[" without "]" is a key line
      {"Group5", "Step", std::nullopt},  // only in the second group5
      {"options", "OKSTEP", "True"},     // blanks in the brackets, text after
      {"Options", "VontaroRead", "C:\\vote\\"},
      {"Dir", "VontaroRead", std::nullopt},
      {"\x83\x5D", "Key", "bracket trail"},  // trail byte "]" ends no name
      {"\x83\x41", "Key", "A-like"},
      {"\x83\x61", "Key", std::nullopt},  // trail bytes are not letters
      {"\x83\x61", "Key2", "a-like"},
      {"\x83\x41", "Key2", std::nullopt},
      {"\x83\x41", "\x83\x41", "dbcs key A"},
      {"\x83\x41", "\x83\x61", std::nullopt},
      {"\x83\x61", "K\x83", "x=y"},  // a lead byte before "=" does not hide it
      {"\x83\x61", "Last", "end"},   // last line, no line end
      {"Nowhere", "Key", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(doc.Find(c.section, c.key), c.want) << "[" << c.section << "] " << c.key;
  }
}

// A lone CR ends a line as LF and CR LF do, also next to the other two.
TEST(IniDocumentTest, LoneCrEndsALine) {
  struct Case {
    const char* file;
    const char* section;
    const char* key;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"cr_only.in.ini", "Options", "OKStep", "True"},
      {"cr_only.in.ini", "Group3", "Type", "U"},
      {"cr_only.in.ini", "Group3", "PN", "50000"},
      {"cr_only.in.ini", "Group3", "Plus", std::nullopt},
      {"cr_only.in.ini", "Group4", "PN", std::nullopt},  // a header as the last line
      {"mixed_line_ends.in.ini", "Options", "OKStep", "True"},  // CR before a header
      {"mixed_line_ends.in.ini", "Group3", "Total", "1500"},    // CR, then an empty CR LF line
      {"mixed_line_ends.in.ini", "Group3", "Bet", "600"},       // LF, then an empty CR line
      {"mixed_line_ends.in.ini", "Group3", "PN", "50000"},
      {"mixed_line_ends.in.ini", "Group4", "PN", "1"},
      {"mixed_line_ends.in.ini", "Tail", "A", "1"},
  };
  for (const Case& c : cases) {
    const IniDocument doc(ReadFile(kIniFixtures / c.file));
    EXPECT_EQ(doc.Find(c.section, c.key), c.want) << c.file << " [" << c.section << "] " << c.key;
  }
  // A CR inside what would be a value ends it; the rest is a line of its own.
  const IniDocument split("[G]\rK=a\rb=c\r\n");
  EXPECT_EQ(split.Find("G", "K"), "a");
  EXPECT_EQ(split.Find("G", "b"), "c");
}

struct SetCall {
  std::string section, key, value;
};

TEST(IniDocumentTest, EditsMatchFixtures) {
  struct Case {
    const char* name;
    std::vector<SetCall> sets;
  };
  const Case cases[] = {
      // In place, keeping every other line; "total" in "group5" is the key;
      // the orphan, the second Total and the second section stay.
      {"rewrite_in_place",
       {{"Group5", "Total", "1900"},
        {"GROUP5", "Odd", "12.0"},
        {"Group5", "PN", "-3200"},
        {"\x83\x5D", "key", "new"}}},
      // After the last key, not after the blank lines and comments behind it;
      // right after a header without keys; never in the second Group5.
      {"new_key",
       {{"Group5", "R", "5"},
        {"Group5", "Step", "1"},
        {"Options", "OKStep", "True"},
        {"dir", "VontaroRead", "C:\\V\\"}}},
      // The last line gets a line end first; new sections in the order set.
      {"no_final_newline",
       {{"Tail", "B", "2"},
        {"\x83\x61", "Key", "a"},
        {"Group7", "PN", "-3200"},
        {"group7", "Total", "0"}}},
      {"header_no_final_newline", {{"Group3", "Total", "1500"}}},
      // Lines of lone CRs: rewritten lines and new keys end in CR LF, every
      // other line keeps its CR; a section after a last line ending in CR,
      // and a key right after a header ending in CR, start lines of their
      // own, with no empty line between.
      {"cr_only",
       {{"Group3", "Total", "1900"},
        {"Group3", "PN", "-3200"},
        {"Group3", "Step", "1"},
        {"Dir", "VontaroRead", "C:\\V\\"},
        {"Group4", "Total", "0"}}},
      // The same with CR, LF and CR LF side by side, empty lines included;
      // a key after a last line ending in CR.
      {"mixed_line_ends",
       {{"Group3", "PN", "-3200"},
        {"Group3", "Bet", "400"},
        {"Group3", "R", "5"},
        {"Tail", "K", "v"}}},
      {"empty", {{"Group3", "Total", "1500"}, {"Group3", "Bet", "400"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniDocument doc(ReadFile(kIniFixtures / (std::string(c.name) + ".in.ini")));
    for (const SetCall& s : c.sets) doc.Set(s.section, s.key, s.value);
    const std::string bytes = doc.Bytes();
    EXPECT_EQ(bytes, ReadFile(kIniFixtures / (std::string(c.name) + ".out.ini")));
    const IniDocument reread(bytes);
    for (const SetCall& s : c.sets) {
      EXPECT_EQ(reread.Find(s.section, s.key), s.value) << s.section << " " << s.key;
    }
  }
}

// A batch edits one section key after key: each edit sees the lines that the
// edits before it wrote, and nothing of the next section, however the section
// grew or shrank.
TEST(IniDocumentTest, EditsOfOneSectionSeeEachOther) {
  IniDocument doc("[G]\r\nK=123456789\r\n[H]\r\nX=1\r\n");
  doc.Set("G", "K", "1");  // shorter: the section now ends earlier
  EXPECT_EQ(doc.Find("G", "X"), std::nullopt);
  doc.Set("G", "X", "2");  // a key of its own, not the next section's
  doc.Set("G", "A", "3");
  doc.Set("G", "A", "4");  // the line just added, rewritten in place
  doc.Set("G", "K", "123456789");
  doc.Set("G", "B", "5");
  EXPECT_EQ(doc.Bytes(), "[G]\r\nK=123456789\r\nX=2\r\nA=4\r\nB=5\r\n[H]\r\nX=1\r\n");
  EXPECT_EQ(doc.Find("G", "A"), "4");
  EXPECT_EQ(doc.Find("H", "X"), "1");

  doc.Set("N", "A", "1");  // a new section, then more keys in it
  doc.Set("N", "B", "2");
  doc.Set("N", "A", "3");
  EXPECT_EQ(doc.Bytes().substr(doc.Bytes().find("[N]")), "[N]\r\nA=3\r\nB=2\r\n");
}

// Values that a plain "key=value" line would not give back are quoted.
TEST(IniDocumentTest, EveryValueReadsBackAsSet) {
  const std::string values[] = {
      "",      " ",     "\t8.5",  "8.5 ",    "\"U\"",  "''",   "\"",
      "'a\"",  "\"\"",  "a=b",    "[x]",     ";c",     "\x83\x5D\x83\x41",
      std::string("a\0b", 3),     std::string(3000, 'v'),
  };
  for (const std::string& value : values) {
    IniDocument doc("[G]\r\nK=old\r\n");
    doc.Set("G", "K", value);  // in place
    doc.Set("G", "New", value);
    doc.Set("H", "K", value);
    const IniDocument reread(doc.Bytes());
    for (const IniDocument* d : {static_cast<const IniDocument*>(&doc), &reread}) {
      EXPECT_EQ(d->Find("G", "K"), value);
      EXPECT_EQ(d->Find("G", "New"), value);
      EXPECT_EQ(d->Find("H", "K"), value);
    }
  }
  IniDocument plain;
  plain.Set("G", "Odd", "8.5");
  plain.Set("G", "Type", " U");
  EXPECT_EQ(plain.Bytes(), "[G]\r\nOdd=8.5\r\nType=\" U\"\r\n");
}

// Random bytes, rich in the characters the format cares about, must parse,
// round-trip, and take edits that then read back, however the bytes look.
TEST(IniDocumentTest, ArbitraryBytesParseRoundTripAndTakeEdits) {
  const char alphabet[] = {'[', ']', '=', ';', ' ', '\t', '\r', '\n', '"', '\'',
                           'G', 'g', 'K', '\0', '\x83', '\x5D', '\x41', '\x61', '\xFF'};
  // Spellings of the same section or key share an id.
  const std::pair<const char*, int> sections[] = {
      {"G", 0}, {"g", 0}, {"\x83\x5D", 1}, {"\x83\x41", 2}, {"\x83\x61", 3}};
  const std::pair<const char*, int> keys[] = {{"K", 0}, {"k", 0}, {"\x83\x41", 1}, {"\x83\x61", 2}};
  const char* const values[] = {"1", "", " v ", "\"q\"", "a=b", "]"};

  std::mt19937 rng(20240611);
  for (int round = 0; round < 400; ++round) {
    std::string bytes(rng() % 120, '\0');
    for (char& b : bytes) {
      b = (rng() % 4 == 0) ? static_cast<char>(rng() % 256) : alphabet[rng() % sizeof(alphabet)];
    }
    IniDocument doc(bytes);
    ASSERT_EQ(doc.Bytes(), bytes);

    std::map<std::pair<int, int>, std::string> want;
    for (int n = 0; n < 6; ++n) {
      const auto& [section, section_id] = sections[rng() % std::size(sections)];
      const auto& [key, key_id] = keys[rng() % std::size(keys)];
      const char* value = values[rng() % std::size(values)];
      doc.Set(section, key, value);
      want[{section_id, key_id}] = value;
      // The edited document reads as the same bytes read afresh, also for
      // the section just edited (in the spelling the edit used).
      const IniDocument fresh(doc.Bytes());
      for (const auto& [other_key, other_id] : keys) {
        ASSERT_EQ(doc.Find(section, other_key), fresh.Find(section, other_key))
            << "round " << round << ", after setting " << section << " " << key;
      }
    }
    const IniDocument reread(doc.Bytes());
    for (const auto& [section, section_id] : sections) {
      for (const auto& [key, key_id] : keys) {
        const auto it = want.find({section_id, key_id});
        if (it == want.end()) continue;
        ASSERT_EQ(doc.Find(section, key), it->second) << "round " << round;
        ASSERT_EQ(reread.Find(section, key), it->second) << "round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace korvu
