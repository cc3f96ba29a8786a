// Korvu.exe under Wine, in what only Windows shows: command lines as a
// Windows caller writes them (split by the tool's own scanner, not by the C
// runtime's rules) and executable folders whose Windows names hold blanks and
// double-byte characters with a backslash as their trail byte. Each case is
// judged by its effects on disk: the group section that the settings file
// gained and the instruction file's name and bytes show which argument
// landed at which position. Skipped unless KORVU_E2E_WINE_EXE names a
// Korvu.exe (see e2e_support.h).
#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "base/Texts.h"
#include "e2e_support.h"
#include "ledger_model.h"

namespace korvu::e2e {
namespace {

using Files = std::map<std::string, std::string>;

// "東京", and "表", whose trail byte is a backslash.
const std::string kTokyo = "\x93\x8C\x8B\x9E";
const std::string kHyo = "\x95\x5C";

// A quinella group at popularity 2 with the odds floor 2.0.
std::string GroupSection(const std::string& group, const LedgerModel& l) {
  return "[Group" + group + "]\r\nActive=True\r\nType=U\r\nPopularity=2\r\nR=" +
         std::to_string(l.R) + "\r\nStep=" + std::to_string(l.Step) +
         "\r\nTotal=" + std::to_string(l.Total) + "\r\nBet=" + std::to_string(l.Bet) +
         "\r\nOdd=" + l.Odd + "\r\nPlus=" + std::to_string(l.Plus) +
         "\r\nMinOdd=2.0\r\nPN=" + std::to_string(l.PN) + "\r\n";
}

// The settings file with the given groups, each at StartLedger() except the
// one named committed, which holds after.
std::string SettingsBytes(const fs::path& vote, const std::vector<std::string>& groups,
                          const std::string& committed = "", const LedgerModel& after = {}) {
  std::string text = "[Options]\r\nOKStep=False\r\n[Dir]\r\nVontaroRead=" + FolderPrefix(vote) +
                     "\r\n";
  for (const std::string& g : groups) text += GroupSection(g, g == committed ? after : StartLedger());
  return text;
}

// Positions 3 to 32 of a pass at race 5 after a miss: $J, $r 5, $R 4, $T 1015,
// $h 0.0 and 25 odds of 3.0.
std::string LineTail() {
  std::string tail = "J 5 4 1015 0.0";
  for (int p = 8; p <= 32; ++p) tail += " 3.0";
  return tail;
}

class E2eWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UnderWine()) GTEST_SKIP() << "KORVU_E2E_WINE_EXE names no Korvu.exe";
    vote_ = tmp_.Path() / "vote";
    cwd_ = tmp_.Path() / "cwd";
    for (const auto& folder : {vote_, cwd_}) fs::create_directory(folder);
  }

  // A miss at race 5 for group g commits: its section holds the pass's
  // ledger (and the LastPass of its journal row), every other byte of the settings file (before, with the groups
  // at StartLedger()) stays, and the vote folder holds g's instruction file
  // and nothing else.
  void ExpectCommitted(const fs::path& ini, const std::vector<std::string>& groups,
                       const std::string& g, const std::string& j) {
    LedgerModel after = StartLedger();
    const int64_t stake = ApplyPass(after, "0.0", 5, 2, "3.0");
    EXPECT_EQ(BytesWithoutLastPass(ini), SettingsBytes(vote_, groups, g, after));
    const std::string name = NameOnDisk(g + "5.INS");
    EXPECT_EQ(FolderNames(vote_), std::vector<std::string>{name});
    EXPECT_EQ(ReadBytes(vote_ / name),
              InstructionBytes(g, "1015", j, "5", true, texts::kNameU, "U", 2, stake));
  }

  void ClearVoteFolder() {
    for (const std::string& name : FolderNames(vote_)) fs::remove(vote_ / name);
  }

  TempFolder tmp_;
  fs::path vote_, cwd_;
};

TEST_F(E2eWindowsTest, CommandLinesSplitByTheToolsOwnRules) {
  const fs::path bin = tmp_.Path() / "bin";
  fs::create_directory(bin);
  const fs::path exe = InstallUnderTest(bin);
  const fs::path ini = bin / "KorvuG.ini";
  const std::string program = "\"" + PathText(exe) + "\"";
  const std::vector<std::string> groups = {"3", "A B"};
  const struct {
    const char* name;
    std::string head;  // the command line up to position 2
    std::string g, j;  // positions 1 and 2 as the pass must see them
  } cases[] = {
      {"a quoted argument with a blank", program + " \"A B\" C", "A B", "C"},
      {"an empty quoted pair takes no position", program + " 3 \"\" x", "3", "x"},
      {"pairs of quotes before and inside an argument", program + " \"\"\"\"3 x\"\"y", "3", "xy"},
      {"quoted and unquoted runs that touch", program + " 3 a\"b c\"d", "3", "ab cd"},
      {"no escape: a backslash before a quote", program + " 3 a\\\"b c\"", "3", "a\\b c"},
      {"no escape: a trail byte 5C before the closing quote", program + " 3 \"" + kHyo + "\"",
       "3", kHyo},
      {"every byte from 1 to 32 separates", program + "\t\x01\x1F" "3\x01 \x1F" "x", "3", "x"},
      {"the program name on the line is not the path", "Other.exe 3 " + kTokyo, "3", kTokyo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(ini, SettingsBytes(vote_, groups));
    ClearVoteFolder();
    const RunResult result = RunWithCommandLine(exe, c.head + " " + LineTail(), cwd_);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    ExpectCommitted(ini, groups, c.g, c.j);
  }
}

TEST_F(E2eWindowsTest, OnlyEmptyQuotedPairsStartTheSettingsProgram) {
  const fs::path bin = tmp_.Path() / "bin";
  fs::create_directory(bin);
  const fs::path exe = InstallUnderTest(bin);
  InstallSettingsProgram(bin);
  WriteBytes(bin / "KorvuG.ini", SettingsBytes(vote_, {"3"}));
  const std::string program = "\"" + PathText(exe) + "\"";
  for (const std::string& line : {program + " \"\"", program + " \"\" \t\"\"\"\" ", program}) {
    SCOPED_TRACE(line);
    const Files before = Snapshot(tmp_.Path());
    const RunResult result = RunWithCommandLine(exe, line, cwd_);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const fs::path marker = SettingsProgramMarker(bin);
    EXPECT_EQ(AwaitFile(marker), ExpectedSettingsProgramRecord(bin));
    Files after = Snapshot(tmp_.Path());
    after.erase(fs::relative(marker, tmp_.Path()).string());
    EXPECT_EQ(after, before);  // no lock file, settings untouched
    fs::remove(marker);
  }
}

TEST_F(E2eWindowsTest, ExecutableFoldersWithBlanksAndTrailBytes) {
  const struct {
    std::string folder, exe;  // Unix names (UTF-8)
    std::string caption;      // Shift-JIS
    std::string decoy;        // a program that an unquoted start would run instead
  } cases[] = {
      {"Korvu Bin", "Korvu.exe", "Korvu", "Korvu.exe"},
      // 表 札, and a decoy named like the path up to the blank.
      {"\xE8\xA1\xA8 \xE6\x9C\xAD", "Korvu.exe", "Korvu", "\xE8\xA1\xA8.exe"},
      // 表\Korvu表.exe: the last 5C byte of the path is a trail byte.
      {"\xE8\xA1\xA8", "Korvu\xE8\xA1\xA8.exe", "Korvu" + kHyo, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SjisToUtf8(c.caption) + " in " + c.folder);
    const fs::path bin = tmp_.Path() / c.folder;
    fs::create_directory(bin);
    const fs::path exe = InstallUnderTest(bin, c.exe);
    InstallSettingsProgram(bin);
    if (!c.decoy.empty()) {
      InstallStandIn(tmp_.Path() / c.decoy);
    }
    const fs::path ini = bin / "KorvuG.ini";
    WriteBytes(ini, SettingsBytes(vote_, {"3"}));
    ClearVoteFolder();

    {
      SCOPED_TRACE("no arguments: the settings program beside it, by its path unchanged");
      const Files before = Snapshot(tmp_.Path());
      const RunResult result = RunUnderTest(exe, {}, cwd_);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
      const fs::path marker = SettingsProgramMarker(bin);
      EXPECT_EQ(AwaitFile(marker), ExpectedSettingsProgramRecord(bin));
      Files after = Snapshot(tmp_.Path());
      after.erase(fs::relative(marker, tmp_.Path()).string());
      EXPECT_EQ(after, before);
    }
    {
      SCOPED_TRACE("a pass: the settings file beside it");
      std::vector<std::string> args = {"3", kTokyo, "J", "5", "4", "1015", "0.0"};
      args.resize(32, "3.0");
      const RunResult result = RunUnderTest(exe, args, cwd_);
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.err, "");
      ExpectCommitted(ini, {"3"}, "3", kTokyo);
    }
    {
      SCOPED_TRACE("the read-only attribute refuses the batch");
      WriteProtect(ini);
      const std::optional<std::string> before = ReadBytes(ini);
      ClearVoteFolder();
      std::vector<std::string> args = {"3", kTokyo, "J", "6", "5", "1015", "0.0"};
      args.resize(32, "3.0");
      const RunResult result = RunUnderTest(exe, args, cwd_);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, ExpectedErrorLine(Format(texts::kCannotWrite, ExpectedPath(bin, "KorvuG.ini")),
                                              c.caption));
      EXPECT_EQ(ReadBytes(ini), before);
      EXPECT_TRUE(FolderNames(vote_).empty());
      EXPECT_TRUE(StillWriteProtected(ini));
    }
    if (!c.decoy.empty()) {
      EXPECT_FALSE(fs::exists(tmp_.Path() / (c.decoy + ".started")));
    }
  }
}

}  // namespace
}  // namespace korvu::e2e
