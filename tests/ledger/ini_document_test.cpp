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

// Removing a section takes its header line, the comments directly above it
// and every line up to the next header or the comments directly above that,
// of every section of that name; every other byte stays, line ends of every
// kind included.
TEST(IniDocumentTest, RemoveSectionTakesEverySectionOfTheNameAndKeepsEveryOtherLine) {
  struct Case {
    const char* what;
    std::string file;
    const char* section;
    std::string want;
    int removed;
  };
  const Case cases[] = {
      {"first", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "A", "[B]\r\ny=2\r\n", 1},
      {"middle: the comment directly above its header and its own comments go",
       "; c\r\n[A]\r\nx=1\r\n\r\n; about B\r\n; more\r\n[B]\r\ny=2\r\n; b\r\n\r\n[C]\r\nz=3\r\n",
       "B", "; c\r\n[A]\r\nx=1\r\n\r\n[C]\r\nz=3\r\n", 1},
      {"the comments directly above the next header stay with it, in every line end",
       "[A]\r\n; a\r\n\r\n[B]\r\ny=2\r\n; b\r\n\r\n; about C\r;  and more\n[C]\r\nz=3\r\n; tail\r\n",
       "B", "[A]\r\n; a\r\n\r\n; about C\r;  and more\n[C]\r\nz=3\r\n; tail\r\n", 1},
      {"a comment above the first header of the file; one that a blank line parts from the "
       "next header is the section's own",
       "; about A\r\n[A]\r\nx=1\r\n; c\r\n\r\n[B]\r\n", "A", "[B]\r\n", 1},
      {"last, without a final line end", "[A]\r\nx=1\r\n[B]\r\ny=2", "B", "[A]\r\nx=1\r\n", 1},
      {"the only one", "[A]\r\nk=1\r\n", "a", "", 1},
      {"LF", "[A]\nx=1\n[B]\ny=2\n[C]\n", "b", "[A]\nx=1\n[C]\n", 1},
      {"lone CR", "[A]\rx=1\r[B]\ry=2\r[C]\rz=3", "B", "[A]\rx=1\r[C]\rz=3", 1},
      {"mixed", "[A]\r\nx=1\r[B]\ny=2\r\n\r[C]\nz=3\r\n", "B", "[A]\r\nx=1\r[C]\nz=3\r\n", 1},
      {"a lone CR before the header and a CR LF after the section",
       "[A]\rx=1\r[B]\r\ny=2\r\n", "B", "[A]\rx=1\r", 1},
      {"duplicates in any letter case and spelling",
       "[G3]\r\nPN=1\r\n[Other]\r\nk=v\r\n[g3]\r\nPN=7\r\n  [ G3 ] tail\r\nPN=8\r\n[G3]", "G3",
       "[Other]\r\nk=v\r\n", 4},
      {"adjacent duplicates", "[A]\r\n[a]\r\nk=1\r\n[B]\r\n", "A", "[B]\r\n", 2},
      {"missing", "[A]\r\nx=1\r\n", "Z", "[A]\r\nx=1\r\n", 0},
      {"empty file", "", "A", "", 0},
      {"keys before the first section stay; an indented header with text after it goes",
       "x=0\r\n  [A] ; note\r\nk=1\r\n[B]\r\n", "A", "x=0\r\n[B]\r\n", 1},
      {"a \"[\" line without \"]\" and a value with brackets are no headers",
       "[A]\r\n[half\r\nk=[B]\r\n[C]\r\n", "A", "[C]\r\n", 1},
      {"a section name is no prefix", "[Group3]\r\nk=1\r\n[Group30]\r\nk=2\r\n", "Group3",
       "[Group30]\r\nk=2\r\n", 1},
      {"Shift-JIS: a trail byte \"]\" ends no name, trail bytes are no letters",
       "[\x83\x5D]\r\nk=1\r\n[\x83\x41]\r\nk=2\r\n[\x83\x61]\r\nk=3\r\n", "\x83\x41",
       "[\x83\x5D]\r\nk=1\r\n[\x83\x61]\r\nk=3\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IniDocument doc(c.file);
    EXPECT_EQ(doc.RemoveSection(c.section), c.removed);
    EXPECT_EQ(doc.Bytes(), c.want);
    EXPECT_EQ(doc.Find(c.section, "k"), std::nullopt);
  }
}

// A removal between lookups and edits: what was looked up before is
// forgotten, so later edits land on the lines where they now stand.
TEST(IniDocumentTest, EditsAfterARemovalSeeTheFileAsItNowIs) {
  IniDocument doc("[A]\r\nx=1\r\n[B]\r\ny=2\r\n[C]\r\nz=3\r\n");
  ASSERT_EQ(doc.Find("B", "y"), "2");
  ASSERT_EQ(doc.Find("C", "z"), "3");
  EXPECT_EQ(doc.RemoveSection("B"), 1);
  doc.Set("C", "z", "9");
  EXPECT_EQ(doc.Find("B", "y"), std::nullopt);
  doc.Set("A", "w", "0");
  doc.Set("B", "y", "5");  // a new section at the end
  EXPECT_EQ(doc.Bytes(), "[A]\r\nx=1\r\nw=0\r\n[C]\r\nz=9\r\n[B]\r\ny=5\r\n");
}

// On random files (headers, duplicates among them, keys, comments and odd
// bytes, with every kind of line end), a removal equals dropping, line by
// line as the reader numbers them, every line from a header of that name up
// to the next header, with each header's run of comments directly above it
// going with the header; every other key reads as before.
TEST(IniDocumentTest, RemoveSectionOnArbitraryBytesDropsExactlyTheSectionsLines) {
  const char alphabet[] = {'[', ']', '=', ';', ' ', '\t', '\r', '\n', '"', 'G', 'g',
                           'K', 'H', '\0', '\x83', '\x5D', '\x41', '\x61'};
  const char* const pieces[] = {"[G]", " [g] x", "[H]", "[\x83\x5D]", "[\x83\x41]",
                                "[\x83\x61]", "[G", "[]", "K=1", "G=[H]", " ; c", "",
                                "\x83\x41=2", "\x83[G]"};
  const char* const ends[] = {"\r\n", "\n", "\r"};
  const char* const sections[] = {"G", "g", "H", "\x83\x5D", "\x83\x41", "\x83\x61"};
  const char* const keys[] = {"K", "G", "\x83\x41"};
  std::mt19937 rng(20240917);
  for (int round = 0; round < 600; ++round) {
    std::string bytes;
    for (int n = static_cast<int>(rng() % 14); n > 0; --n) {
      if (rng() % 4 == 0) {
        for (int k = static_cast<int>(rng() % 8); k > 0; --k) {
          bytes += (rng() % 5 == 0) ? static_cast<char>(rng() % 256)
                                    : alphabet[rng() % sizeof(alphabet)];
        }
      } else {
        bytes += pieces[rng() % std::size(pieces)];
      }
      if (n > 1 || rng() % 2 == 0) bytes += ends[rng() % std::size(ends)];
    }
    const char* section = sections[rng() % std::size(sections)];

    std::string want;
    int headers = 0;
    bool dropping = false;
    const std::vector<IniLine> lines = ScanIniLines(bytes);
    std::vector<bool> drop(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].kind == IniLine::Kind::kSection) {
        // Whether the header names section, as the reader compares names.
        dropping = IniDocument(std::string(lines[i].text) + "\r\nK=1").Find(section, "K") == "1";
        if (dropping) ++headers;
      }
      drop[i] = dropping;
    }
    // A run of comment lines directly above a header goes with that header.
    enum { kNoHeader, kKeep, kDrop } below = kNoHeader;
    for (std::size_t i = lines.size(); i-- > 0;) {
      if (lines[i].kind == IniLine::Kind::kSection) {
        below = drop[i] ? kDrop : kKeep;
      } else if (lines[i].kind == IniLine::Kind::kComment && below != kNoHeader) {
        drop[i] = below == kDrop;
      } else {
        below = kNoHeader;
      }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::size_t begin = static_cast<std::size_t>(lines[i].text.data() - bytes.data());
      const std::size_t end = i + 1 < lines.size()
                                  ? static_cast<std::size_t>(lines[i + 1].text.data() - bytes.data())
                                  : bytes.size();
      if (!drop[i]) want.append(bytes, begin, end - begin);
    }

    IniDocument doc(bytes);
    const IniDocument before(bytes);
    ASSERT_EQ(doc.RemoveSection(section), headers) << "round " << round;
    ASSERT_EQ(doc.Bytes(), want) << "round " << round;
    const IniDocument reread(doc.Bytes());
    for (const char* other : sections) {
      for (const char* key : keys) {
        if (IniDocument(std::string("[") + other + "]\r\nK=1").Find(section, "K")) {
          ASSERT_EQ(reread.Find(other, key), std::nullopt) << "round " << round;
        } else {
          ASSERT_EQ(reread.Find(other, key), before.Find(other, key)) << "round " << round;
        }
      }
    }
  }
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
