// The real korvu executable, run in a temporary folder without a display:
// what each kind of pass leaves in the settings file, the instruction folder,
// standard error and the exit status.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/Exceptions.h"
#include "app/Texts.h"
#include "e2e_support.h"
#include "platform/posix/Utf8.h"

namespace korvu::e2e {
namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;
using Files = std::map<std::string, std::string>;

// Group 3 as the settings program left it.
Keys BaseGroup3() {
  return {{"Active", "True"}, {"Type", "U"},      {"Popularity", "2"}, {"Bb", "0"},
          {"R", "4"},         {"Step", "3"},      {"Total", "1500"},   {"Bet", "500"},
          {"Odd", "5.0"},     {"Plus", "1000"},   {"Skip", "0"},       {"MinOdd", "2.0"},
          {"Maxstep", "10"},  {"PN", "-1200"},
          {"Memo", "\x93\x8C\x8B\x9E"}};  // 東京
}

// keys with the values of changes put in place.
Keys With(Keys keys, const Keys& changes) {
  for (const auto& [name, value] : changes) {
    bool found = false;
    for (auto& key : keys) {
      if (key.first == name) {
        key.second = value;
        found = true;
      }
    }
    if (!found) ADD_FAILURE() << "no key " << name;
  }
  return keys;
}

struct Settings {
  std::string ok_step = "False";
  std::string vontaro_read;
  Keys group3 = BaseGroup3();

  // Lines the pass never writes (a comment, blank lines, another group with a
  // double-byte value whose trail byte is a backslash) sit around group 3.
  std::string Bytes() const {
    std::string text = "; kept by the settings program\r\n[Options]\r\nOKStep=" + ok_step +
                       "\r\n\r\n[Dir]\r\nPatData=C:\\Pat\r\nVontaroRead=" + vontaro_read +
                       "\r\n\r\n[Group3]\r\n";
    for (const auto& [name, value] : group3) text += name + "=" + value + "\r\n";
    text += "\r\n[Group4]\r\nTotal=777\r\nMemo=\x95\x5C\r\n";  // 表
    return text;
  }
};

// The 32 arguments of a pass for group 3 at race 5; odds is the text at
// position 24 (quinella, popularity 2), every other odds position holds 3.0.
std::vector<std::string> Race(const std::string& h, const std::string& RR = "4",
                              const std::string& odds = "8.5") {
  std::vector<std::string> args = {"3", "\x93\x8C\x8B\x9E", "J", "5", RR, "1015", h};  // $j 東京
  args.resize(32, "3.0");
  args[24 - 1] = odds;
  return args;
}

// 35.INS for that pass, amount9 being the nine bytes of the amount field.
std::string InstructionFor(const std::string& amount9) {
  // "3 1015 投票項目入力 東京    5R 馬連         U2   " + amount, then "3 1015 投票" + 46 blanks
  return "3 1015 \x93\x8A\x95\x5B\x8D\x80\x96\xDA\x93\xFC\x97\xCD \x93\x8C\x8B\x9E    5R "
         "\x94\x6E\x98\x41         U2   " +
         amount9 + "\r\n3 1015 \x93\x8A\x95\x5B" + std::string(46, ' ') + "\r\n";
}

// The error line on standard error for a Shift-JIS message that gets the
// closing ".".
std::string Shown(const std::string& sjis_message, const std::string& caption = "korvu") {
  return caption + ": " + SjisToUtf8(sjis_message) + ".\n";
}

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = tmp_.Path() / "Korvu Bin";  // a folder name with a blank
    vote_ = tmp_.Path() / "vote";
    cwd_ = tmp_.Path() / "cwd";
    for (const auto& folder : {bin_, vote_, cwd_}) fs::create_directory(folder);
    exe_ = InstallKorvu(bin_);
    settings_.vontaro_read = vote_.string() + "/";
  }

  fs::path Ini() const { return bin_ / "KorvuG.ini"; }
  void WriteSettings() { WriteBytes(Ini(), settings_.Bytes()); }
  RunResult Run(const std::vector<std::string>& args) { return RunProgram(exe_, args, cwd_); }
  std::optional<std::string> Instruction() const { return ReadBytes(vote_ / "35.INS"); }
  Files All() const { return Snapshot(tmp_.Path()); }

  TempFolder tmp_;
  fs::path bin_, vote_, cwd_, exe_;
  Settings settings_;
};

// The typical pass of the day: a miss, then the stake at odds 8.5.
const Keys kTypicalCommit = {{"R", "5"},     {"Step", "4"},  {"Total", "1900"},
                             {"Bet", "400"}, {"Odd", "8.5"}, {"PN", "-1600"}};

TEST_F(E2eTest, PassesWriteTheirKeysAndTheInstructionFile) {
  struct Case {
    const char* name;
    std::string h, RR, odds;
    Keys changes;                        // of group 3; every other line stays
    std::optional<std::string> amount9;  // nullopt: no instruction file
  };
  const Case cases[] = {
      {"miss, stake 400 at 8.5", "0.0", "4", "8.5", kTypicalCommit, "      400"},
      {"hit pays 1250, stake 200", "2.5", "4", "8.5",
       {{"R", "5"}, {"Step", "1"}, {"Total", "450"}, {"Bet", "200"}, {"Odd", "8.5"}, {"PN", "-150"}},
       "      200"},
      {"refund of 500, stake 300", "-1.0", "4", "8.5",
       {{"R", "5"}, {"Step", "4"}, {"Total", "1300"}, {"Bet", "300"}, {"Odd", "8.5"}, {"PN", "-1000"}},
       "      300"},
      {"no odds: Bet 0, balance kept, amount 0", "0.0", "4", "0.0",
       {{"R", "5"}, {"Bet", "0"}, {"Odd", "0.0"}}, "        0"},
      {"day-end after a hit: Total, Step 0, PN", "2.5", "12", "8.5",
       {{"Total", "250"}, {"Step", "0"}, {"PN", "50"}}, std::nullopt},
      {"day-end after a result code: Total, Bet, PN", "-1.0", "12", "8.5",
       {{"Total", "1000"}, {"Bet", "0"}, {"PN", "-700"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings();
    fs::remove(vote_ / "35.INS");

    const RunResult result = Run(Race(c.h, c.RR, c.odds));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");

    Settings expected = settings_;
    expected.group3 = With(BaseGroup3(), c.changes);
    EXPECT_EQ(ReadBytes(Ini()), expected.Bytes());
    if (c.amount9) {
      EXPECT_EQ(Instruction(), InstructionFor(*c.amount9));
      EXPECT_EQ(FolderNames(vote_), std::vector<std::string>{"35.INS"});
    } else {
      EXPECT_TRUE(FolderNames(vote_).empty());
    }
  }
}

TEST_F(E2eTest, ShorterInstructionReplacesTheOldFileWhole) {
  WriteSettings();
  WriteBytes(vote_ / "35.INS", std::string(500, 'X'));

  const RunResult result = Run(Race("0.0"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(Instruction(), InstructionFor("      400"));
  // No temporary file is left beside either file.
  EXPECT_EQ(FolderNames(vote_), std::vector<std::string>{"35.INS"});
  EXPECT_EQ(FolderNames(bin_), (std::vector<std::string>{"KorvuG.ini", "KorvuG.ini.lock", "korvu"}));
}

TEST_F(E2eTest, SwitchedOffGroupWritesNothing) {
  for (const char* ok_step : {"False", "True"}) {
    SCOPED_TRACE(ok_step);
    settings_.ok_step = ok_step;
    settings_.group3 = With(BaseGroup3(), {{"Active", "False"}});
    WriteSettings();
    const Files before = All();

    const RunResult result = Run(Race("0.0"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(All(), before);
  }
}

TEST_F(E2eTest, ConfirmModeWithoutWindowFailsAndWritesNothing) {
  settings_.ok_step = "True";
  WriteSettings();
  const Files before = All();

  const RunResult result = Run(Race("0.0"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, Shown(std::string(texts::kNoWindow)));
  EXPECT_EQ(All(), before);
}

TEST_F(E2eTest, RefusedArgumentsTouchNothing) {
  struct Case {
    std::size_t position;
    std::string value;
    std::string shown;  // as the error line shows it, control bytes escaped
  };
  const Case cases[] = {
      {1, "../x", "../x"},
      {1, "a/b", "a/b"},
      {1, "a\\b", "a\\b"},
      {1, "a:b", "a:b"},
      {1, "a]b", "a]b"},
      {1, "a\x7F", "a\\x7F"},
      // The header would read back as group 3's own section.
      {1, "3 ", "3 "},
      // A lone lead byte would swallow the header's "]".
      {1, "3\x81", "3\x81"},
      {2, "a\nb", "a\\x0Ab"},
      {6, "a\rb", "a\\x0Db"},
      {4, "5\t", "5\\x09"},
  };
  WriteSettings();
  const Files before = All();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << " " << c.shown);
    std::vector<std::string> args = Race("0.0");
    args[c.position - 1] = c.value;

    const RunResult result = Run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, Shown(Format(texts::kForbiddenChars, c.shown)));
    // Settings file byte for byte, no lock file, no instruction file.
    EXPECT_EQ(All(), before);
  }
}

TEST_F(E2eTest, ResultThatIsNoNumberFailsUnderTheProgramsTitle) {
  WriteSettings();
  for (const char* name : {"KORVU.exe", "Korvu"}) InstallKorvu(bin_, name);
  const Files before = All();
  const struct {
    const char* executable;
    std::string err;
  } cases[] = {
      {"korvu", "korvu: 'abc' は浮動小数点数ではありません.\n"},
      {"KORVU.exe", "Korvu: 'abc' は浮動小数点数ではありません.\n"},
      {"Korvu", "Korvu: 'abc' は浮動小数点数ではありません.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.executable);
    const RunResult result = RunProgram(bin_ / c.executable, Race("abc"), cwd_);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(All(), before);
  }
}

TEST_F(E2eTest, FailuresBeforeTheCommitWriteNothing) {
  const struct {
    const char* name;
    Keys changes;
    std::string h, RR, odds, message;
  } cases[] = {
      {"bet type outside the table", {{"Type", "X"}}, "0.0", "4", "8.5",
       Format(texts::kNotABetType, "X")},
      {"Total would leave the 32-bit range", {{"Total", "2000000000"}}, "0.0", "4", "3.0",
       Format(texts::kOutOfRange, "3000000500")},
      {"$R that is no integer", {}, "0.0", "x", "8.5", Format(texts::kNotAnInteger, "x")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings_.group3 = With(BaseGroup3(), c.changes);
    WriteSettings();
    const Files before = All();

    const RunResult result = Run(Race(c.h, c.RR, c.odds));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, Shown(c.message));
    EXPECT_EQ(All(), before);
  }
}

TEST_F(E2eTest, MissingInstructionFolderKeepsTheLedgerAndFails) {
  const fs::path missing = tmp_.Path() / "missing";
  settings_.vontaro_read = missing.string() + "/";
  WriteSettings();

  const RunResult result = Run(Race("0.0"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, Shown(Format(texts::kCannotCreate, (missing / "35.INS").string())));
  Settings expected = settings_;
  expected.group3 = With(BaseGroup3(), kTypicalCommit);
  EXPECT_EQ(ReadBytes(Ini()), expected.Bytes());
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(FolderNames(vote_).empty());
}

TEST_F(E2eTest, WriteProtectedSettingsFileRefusesTheCommit) {
  WriteSettings();
  fs::permissions(Ini(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = settings_.Bytes();

  const RunResult result = Run(Race("0.0"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, Shown(Format(texts::kCannotWrite, Ini().string())));
  EXPECT_EQ(ReadBytes(Ini()), before);
  EXPECT_TRUE(FolderNames(vote_).empty());
  EXPECT_EQ(fs::status(Ini()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// A stand-in settings program that records how it was started.
constexpr const char* kSettingsProgram =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "printf '%s|%s\\n' \"$#\" \"$0\" > \"$here/started.tmp\"\n"
    "mv \"$here/started.tmp\" \"$here/started\"\n";

// The started program is not waited for: wait for its marker here.
std::optional<std::string> AwaitMarker(const fs::path& marker) {
  for (int i = 0; i < 200; ++i) {
    if (auto bytes = ReadBytes(marker)) return bytes;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

TEST(E2eNoArguments, StartsTheSettingsProgramAndTouchesNothingElse) {
  const struct {
    const char* folder;
    std::vector<std::string> args;
    bool program_present;  // a missing settings program is ignored
  } cases[] = {
      {"plain", {}, true},
      {"Korvu Bin", {}, true},
      {"Korvu Bin", {"", ""}, true},  // only empty arguments: no arguments
      {"plain", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.folder << ", " << c.args.size() << " empty arguments");
    TempFolder tmp;
    const fs::path bin = tmp.Path() / c.folder;
    const fs::path cwd = tmp.Path() / "cwd";
    fs::create_directory(bin);
    fs::create_directory(cwd);
    const fs::path exe = InstallKorvu(bin);
    const fs::path program = bin / "KorvuEnvSet.exe";
    if (c.program_present) {
      WriteBytes(program, kSettingsProgram);
      fs::permissions(program, fs::perms::owner_all);
    }
    const Files before = Snapshot(tmp.Path());

    const RunResult result = RunProgram(exe, c.args, cwd);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");

    // Started by its full path, unquoted, with no arguments.
    if (c.program_present) {
      EXPECT_EQ(AwaitMarker(bin / "started"), "0|" + program.string() + "\n");
    }
    Files after = Snapshot(tmp.Path());
    after.erase((fs::path(c.folder) / "started").string());
    EXPECT_EQ(after, before);  // no settings file, no lock file
  }
}

}  // namespace
}  // namespace korvu::e2e
