// KorvuEnvSet --check held against a real pass on the same settings file,
// with the executables of the platform under test (the Linux build, or
// Korvu.exe and KorvuEnvSet.exe under Wine: see e2e_support.h).
//
// Each row is a settings file as its writer means it (the stake, the mode,
// the group switched off) and written some way: blanks, tabs, quotes, signs,
// hex, full-width digits, overflow, letter case, line ends, Japanese names,
// and the ways that have cost money. The pass "3 x x 5 4 1015 0.0" with 25
// odds runs on it (from a working folder of its own, as a calling program
// starts it), and so does --check. The check finds nothing that changes
// what a pass does exactly when the pass does what the file means.
//
// The sample group: Type U, Popularity 2, Total 1500, Plus 1000, MinOdd 2.0,
// PN 10000; at odds 8.5 (position 24) the pass stakes 400 and leaves PN 9600.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/SjisUtf8.h"
#include "base/Texts.h"
#include "e2e_support.h"
#include "ledger/IniDocument.h"
#include "ledger/SettingsBatches.h"

namespace korvu::e2e {
namespace {

const std::string kTokyo = "\x93\x8C\x8B\x9E";  // 東京
const std::string kSo = "\x83\x5C";             // ソ, whose trail byte is "\"
const std::string kZo = "\x83\x5D";             // ゾ, whose trail byte is "]"

// The sample file, line by line (CR LF added); VONTARO stands for the
// instruction folder and GROUP for the group's name.
const std::vector<std::string> kSample = {
    "; Korvu", "[Options]", "OKStep=False", "[Dir]", "VontaroRead=VONTARO", "[GroupGROUP]",
    "Active=True", "Type=U", "Popularity=2", "Bb=0", "R=4", "Step=2", "Total=1500", "Bet=300",
    "Odd=6.1", "Plus=1000", "Skip=0", "MinOdd=2.0", "Maxstep=10", "PN=10000"};

// A variant of the sample: each (line, text) replaces that line of the
// sample (the first equal to it); a text "" drops the line.
using Edits = std::vector<std::pair<std::string, std::string>>;

struct Row {
  const char* what;
  Edits edits;
  std::string meant;     // what the file means a pass to do (Outcome's words)
  bool as_meant;         // whether a pass does it
  std::string group = "3";
  std::string odds = "8.5";  // at position 24
  // Applied to the whole file after the edits (an encoding, say).
  std::function<std::string(std::string)> bytes = nullptr;
  std::string line_end = "\r\n";
};

std::string Utf16Le(const std::string& ascii) {
  std::string out;
  for (const char c : ascii) out += std::string(1, c) + '\0';
  return out;
}

class E2eCheckAgreesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = tmp_.Path() / "bin";
    vote_ = tmp_.Path() / "vote";
    cwd_ = tmp_.Path() / "cwd";
    for (const auto& folder : {bin_, vote_, cwd_}) fs::create_directory(folder);
    // A folder of the relative name beside the settings file, none in the
    // pass's working folder.
    fs::create_directory(bin_ / "vote");
    korvu_ = InstallUnderTest(bin_);
    envset_ = bin_ / "KorvuEnvSet.exe";
    const fs::path built = UnderWine() ? wine_detail::Wine().build / "KorvuEnvSet.exe"
                                       : fs::path(KORVU_ENVSET_EXE);
    fs::copy_file(built, envset_);
  }

  std::string Bytes(const Row& row) const {
    std::vector<std::string> lines = kSample;
    for (const auto& [from, to] : row.edits) {
      const auto it = std::find(lines.begin(), lines.end(), from);
      if (it == lines.end()) {
        ADD_FAILURE() << "no line " << from;
        continue;
      }
      *it = to;
    }
    std::string bytes;
    for (std::string line : lines) {
      if (line.empty()) continue;
      for (const auto& [name, value] :
           {std::pair<std::string, std::string>{"VONTARO", FolderPrefix(vote_)},
            {"GROUP", row.group}}) {
        if (const std::size_t at = line.find(name); at != std::string::npos) {
          line.replace(at, name.size(), value);
        }
      }
      bytes += line + row.line_end;
    }
    return row.bytes ? row.bytes(bytes) : bytes;
  }

  // What the pass did, in the rows' words: "stake N PN P" (the instruction
  // file in the instruction folder, the balance it left), "no stake (N)" for
  // an instruction of 0 yen or less, "stake elsewhere" (an instruction file
  // somewhere else), "nothing", "confirm" (confirm mode, which has no window
  // here), "failed".
  std::string Outcome(const Row& row, const RunResult& result) const {
    if (result.status == 1 && result.err == ExpectedErrorLine(std::string(texts::kNoWindow))) {
      return "confirm";
    }
    if (result.status != 0) return "failed";
    const std::optional<std::string> ins = ReadBytes(vote_ / NameOnDisk(row.group + "5.INS"));
    if (ins) {
      // The amount ends the first line.
      const std::string first = ins->substr(0, ins->find("\r\n"));
      const std::string amount = first.substr(first.find_last_of(' ') + 1);
      const std::string pn = IniDocument(ReadBytes(bin_ / "KorvuG.ini").value_or(""))
                                 .Find(GroupSection(row.group), "PN")
                                 .value_or("-");
      if (std::stol(amount) <= 0) return "no stake (" + amount + ")";
      return "stake " + amount + " PN " + pn;
    }
    for (const auto& entry : fs::recursive_directory_iterator(tmp_.Path())) {
      if (entry.path().extension() == ".INS") return "stake elsewhere";
    }
    return "nothing";
  }

  TempFolder tmp_;
  fs::path bin_, vote_, cwd_, korvu_, envset_;
};

// Whether the outcome is the one meant: the words, or the words followed by
// more ("stake" means any stake).
bool Matches(const std::string& outcome, const std::string& meant) {
  return outcome == meant || outcome.rfind(meant + " ", 0) == 0;
}

TEST_F(E2eCheckAgreesTest, TheCheckFindsAProblemExactlyWhenThePassDoesOtherThanTheFileMeans) {
  const std::string kStake = "stake 400 PN 9600";
  const std::string vontaro = "VontaroRead=VONTARO";
  const std::string relative = UnderWine() ? "VontaroRead=vote\\" : "VontaroRead=vote/";
  const std::vector<Row> rows = {
      // What a pass reads as meant.
      {"the sample", {}, kStake, true},
      {"blanks around values", {{"Total=1500", "Total = 1500  "}, {"Active=True", "Active = True"}},
       kStake, true},
      {"blanks around False", {{"Active=True", "Active =  False "}}, "nothing", true},
      {"tabs around a value", {{"Type=U", "Type=\tU\t"}}, kStake, true},
      {"quotes around whole values", {{"Type=U", "Type=\"U\""}, {"Plus=1000", "Plus='1000'"}},
       kStake, true},
      {"False in quotes", {{"Active=True", "Active='False'"}}, "nothing", true},
      {"a plus sign", {{"Plus=1000", "Plus=+1000"}}, kStake, true},
      {"a negative balance", {{"PN=10000", "PN=-3200"}}, "stake 400 PN -3600", true},
      {"hex", {{"Plus=1000", "Plus=0x3E8"}, {"Total=1500", "Total=$5DC"}}, kStake, true},
      {"letter case of names",
       {{"[GroupGROUP]", "[gROUPGROUP]"}, {"Type=U", "type=U"}, {"Plus=1000", "PLUS=1000"},
        {"[Dir]", "[dir]"}, {"VontaroRead=VONTARO", "vontaroread=VONTARO"}},
       kStake, true},
      {"confirm mode, names in lower case", {{"[Options]", "[options]"}, {"OKStep=False", "okstep=True"}},
       "confirm", true},
      {"LF line ends", {}, kStake, true, "3", "8.5", nullptr, "\n"},
      {"lone CR line ends (a note only)", {}, kStake, true, "3", "8.5", nullptr, "\r"},
      {"a Japanese group name", {}, kStake, true, kTokyo},
      {"a group name whose trail byte is \\", {}, kStake, true, kSo},
      {"a group name whose trail byte is ]", {}, kStake, true, kZo},
      {"keys a pass stakes nothing by, not integers (notes only)",
       {{"Bb=0", "Bb=abc"}, {"Skip=0", "Skip=x"}, {"Maxstep=10", "Maxstep=1.5"}, {"R=4", "R=five"}},
       kStake, true},
      {"comments, blank lines and other keys",
       {{"Odd=6.1", "Odd=6.1\r\n; [Group3] Plus=9\r\n\r\nMemo=\x83\x81\x83\x82"}}, kStake, true},
      {"a floor above 1.0 at odds 1.0", {{"MinOdd=2.0", "MinOdd=1.5"}}, "stake 5000 PN 5000", true,
       "3", "1.0"},
      {"a floor in quotes with a blank before it", {{"MinOdd=2.0", "MinOdd=\" 2.0\""}},
       "stake 2500 PN 7500", true, "3", "1.5"},
      {"the floor 2.0 at odds 1.5", {}, "stake 2500 PN 7500", true, "3", "1.5"},
      // Values a pass reads otherwise than they are meant.
      {"full-width digits", {{"Popularity=2", "Popularity=\x82\x51"}}, kStake, false},
      {"an integer beyond 32 bits", {{"PN=10000", "PN=2147483648"}}, "stake 400 PN 2147483248",
       false},
      {"a thousands separator", {{"Total=1500", "Total=1,500"}}, kStake, false},
      {"a comment after a value", {{"PN=10000", "PN=10000 ; balance"}}, kStake, false},
      {"a comment after the type", {{"Type=U", "Type=U ; quinella"}}, kStake, false},
      {"false in lower case", {{"Active=True", "Active=false"}}, "nothing", false},
      {"true in lower case", {{"OKStep=False", "OKStep=true"}}, "confirm", false},
      {"a type in lower case", {{"Type=U", "Type=u"}}, kStake, false},
      {"a popularity outside 1 to 5", {{"Popularity=2", "Popularity=6"}}, kStake, false},
      {"a blank inside quoted False", {{"Active=True", "Active=\"False \""}}, "nothing", false},
      {"a blank inside quoted True", {{"OKStep=False", "OKStep=\" True\""}}, "confirm", false},
      {"a blank inside a quoted type", {{"Type=U", "Type=\" U\""}}, kStake, false},
      {"a tab inside a quoted type", {{"Type=U", "Type='U\t'"}}, kStake, false},
      {"a blank inside a quoted folder", {{vontaro, "VontaroRead=\" VONTARO\""}}, kStake, false},
      {"a relative folder beside the settings file", {{vontaro, relative}}, kStake, false},
      {"no folder", {{vontaro, ""}}, kStake, false},
      {"a folder without its final separator",
       {{vontaro, "VontaroRead=" + PathText(vote_)}}, kStake, false},
      {"a floor of 1.0 at odds 1.0", {{"MinOdd=2.0", "MinOdd=1.0"}}, "stake", false, "3", "1.0"},
      {"a floor above 1.0 only in extended precision, at odds 1.0",
       {{"MinOdd=2.0", "MinOdd=1.00000000000000011"}}, "stake", false, "3", "1.0"},
      {"Plus 0 at Total 0", {{"Plus=1000", "Plus=0"}, {"Total=1500", "Total=0"}}, "stake", false},
      {"no Plus at Total 0", {{"Plus=1000", ""}, {"Total=1500", "Total=0"}}, "stake", false},
      {"a later Plus (only the first counts)", {{"Skip=0", "Plus=2000"}}, "stake 500 PN 9500",
       false},
      {"a header without ]", {{"[GroupGROUP]", "[GroupGROUP"}}, kStake, false},
      {"a full-width blank before a header", {{"[GroupGROUP]", "\x81\x40[GroupGROUP]"}}, kStake,
       false},
      {"a key before the first section", {{"[Options]", "OKStep=True\r\n[Options]"},
                                          {"OKStep=False", ""}}, "confirm", false},
      {"a UTF-8 byte-order mark before [Options]", {{"; Korvu", ""}, {"OKStep=False", "OKStep=True"}},
       "confirm", false, "3", "8.5",
       [](std::string b) { return "\xEF\xBB\xBF" + b; }},
      {"UTF-8 text", {}, kStake, false, kTokyo, "8.5",
       [](std::string b) { return SjisToUtf8(b); }},
      {"UTF-16 with its byte-order mark", {}, kStake, false, "3", "8.5",
       [](std::string b) { return "\xFF\xFE" + Utf16Le(b); }},
      {"UTF-16 without a byte-order mark", {}, kStake, false, "3", "8.5",
       [](std::string b) { return Utf16Le(b); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (const auto& name : FolderNames(vote_)) fs::remove(vote_ / name);
    for (const auto& name : FolderNames(cwd_)) fs::remove_all(cwd_ / name);
    fs::remove(JournalPathFor((bin_ / "KorvuG.ini").string()));
    WriteBytes(bin_ / "KorvuG.ini", Bytes(row));

    const RunResult check = RunUnderTest(envset_, {"--check"}, cwd_);
    const bool clean = check.out.find("(no problems found)") != std::string::npos ||
                       check.out.find("(0 problems change what a pass does") != std::string::npos;
    // The check leaves the file as it is: the pass sees the same bytes.
    ASSERT_EQ(ReadBytes(bin_ / "KorvuG.ini"), Bytes(row));

    std::vector<std::string> race = {row.group, "x", "x", "5", "4", "1015", "0.0"};
    race.resize(32, "3.0");
    race[24 - 1] = row.odds;
    const RunResult pass = RunUnderTest(korvu_, race, cwd_);
    const std::string outcome = Outcome(row, pass);

    EXPECT_EQ(Matches(outcome, row.meant), row.as_meant)
        << "meant " << row.meant << ", the pass: " << outcome << "\n" << pass.err;
    EXPECT_EQ(clean, Matches(outcome, row.meant))
        << "meant " << row.meant << ", the pass: " << outcome << "\n--check (" << check.status
        << "):\n" << check.out << check.err;
  }
}

// Without a settings file a pass reads every key as its default and stakes
// nothing; the check says the file is missing.
TEST_F(E2eCheckAgreesTest, AMissingFileIsAProblemAndThePassStakesNothing) {
  const RunResult check = RunUnderTest(envset_, {"--check"}, cwd_);
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out.find("(no problems found)"), std::string::npos) << check.out;
  std::vector<std::string> race = {"3", "x", "x", "5", "4", "1015", "0.0"};
  race.resize(32, "8.5");
  EXPECT_NE(RunUnderTest(korvu_, race, cwd_).status, 0);
  EXPECT_TRUE(FolderNames(vote_).empty());
}

}  // namespace
}  // namespace korvu::e2e
