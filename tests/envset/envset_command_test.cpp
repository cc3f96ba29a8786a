// KorvuEnvSet's command line: --check, --list and --set as a script sees
// them (lines, exit status, the file), in memory and as the real executable.
#include "envset/EnvSetCommand.h"

#include "KorvuVersion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "env/test/MemEnv.h"
#include "envset/envset_support.h"
#include "process/e2e_support.h"

namespace korvu {
namespace {

using envset_test::Fixture;
using envset_test::kIniPath;

// Runs the command in memory against a MemEnv, then as the built executable in a temporary folder,
// and judges both by exit status, console text and file bytes. Run gives each call an empty
// console, but the settings file in env_ stays between calls, so the steps of a test build on one
// another and their order matters. Status 0 means done, 1 a finding or a refused change, 2 wrong
// usage. Text is compared as Shift-JIS bytes in memory and as UTF-8 from the executable.
class Recorded : public Console {
 public:
  void Out(std::string_view line) override { out += std::string(line) + "\n"; }
  void Err(std::string_view line) override { err += std::string(line) + "\n"; }
  std::string out, err;
};

class EnvSetCommandTest : public testing::Test {
 protected:
  EnvSetCommandTest() : env_("/opt/korvu/KorvuEnvSet.exe") {}
  int Run(std::vector<std::string> args) {
    console_ = Recorded();
    // The one folder that exists is matched exactly, so "/data/vote" without its last slash counts
    // as missing.
    return RunEnvSetCommand(args, env_, [](const std::string& f) { return f == "/data/vote/"; },
                            console_);
  }
  MemEnv env_;
  Recorded console_;
};

TEST_F(EnvSetCommandTest, CheckListsEachProblemWithItsLineAndFailsOnAny) {
  env_.files[kIniPath] = Fixture("comment_after_value.ini");
  EXPECT_EQ(Run({"--check"}), 1);
  // rfind with position 0 can match only at the start, so the finding has to be the very first
  // output.
  EXPECT_EQ(console_.out.rfind("KorvuG.ini:17: [Group3] PN: '50000 ; balance'", 0), 0u)
      << console_.out;
  env_.files[kIniPath] = Fixture("good.ini");
  EXPECT_EQ(Run({"--check"}), 0);
  EXPECT_NE(console_.out.find("no problems found"), std::string::npos);
  env_.files.erase(kIniPath);
  EXPECT_EQ(Run({"--check"}), 1);
  env_.files[kIniPath] = Fixture("good.ini");
  // The file is still present here but cannot be read; that too gives 1, with its path on the
  // error stream.
  env_.unreadable.insert(kIniPath);
  EXPECT_EQ(Run({"--check"}), 1);
  EXPECT_NE(console_.err.find(kIniPath), std::string::npos);
}

TEST_F(EnvSetCommandTest, ListShowsEverySettingAndTheProgressionAsAPassReadsThem) {
  env_.files[kIniPath] = Fixture("good.ini");
  EXPECT_EQ(Run({"--list"}), 0);
  // Values are listed as numbers a pass would use: the second group's Plus stands in the file as
  // 0x1F4 and is listed as 500. The type's literal is split before "A" because the compiler would
  // otherwise take that letter as another hex digit.
  for (const char* part : {"[Options] OKStep=True", "[Dir] VontaroRead=/data/vote/", "Group3 (6",
                           "Type=U (\x94n\x98" "A)", "Popularity=2", "MinOdd=2.0", "Step=2",
                           "Total=1500", "Bet=600", "Odd=6.1", "R=4", "PN=50000",
                           "Group\x93\x8C\x8B\x9E", "Plus=500", "PN=-3200"}) {
    EXPECT_NE(console_.out.find(part), std::string::npos) << part << "\n" << console_.out;
  }
}

TEST_F(EnvSetCommandTest, SetChangesAllItsKeysOrNone) {
  env_.files[kIniPath] = Fixture("good.ini");
  EXPECT_EQ(Run({"--set", "3", "Type=K", "Popularity=9"}), 1);
  EXPECT_NE(console_.err.find("[Group3] Popularity: '9'"), std::string::npos) << console_.err;
  EXPECT_EQ(env_.files[kIniPath], Fixture("good.ini"));

  EXPECT_EQ(Run({"--set", "3", "Type=K", "PN=60000"}), 0) << console_.err;
  const std::string after = env_.files[kIniPath];
  EXPECT_NE(after.find("\r\nType=K\r\n"), std::string::npos);
  EXPECT_NE(after.find("\r\nPN=60000\r\n"), std::string::npos);

  EXPECT_EQ(Run({"--option", "VontaroRead=/data/vote"}), 1);
  EXPECT_NE(console_.err.find("'/data/vote/'"), std::string::npos) << console_.err;
  EXPECT_EQ(Run({"--reset", "3"}), 0);
  EXPECT_NE(env_.files[kIniPath].find("\r\nStep=0\r\n"), std::string::npos);
  EXPECT_EQ(Run({"--add", "7", "Type=T", "Popularity=1", "MinOdd=1.5", "Plus=500"}), 0)
      << console_.err;
  EXPECT_NE(env_.files[kIniPath].find("[Group7]\r\nActive=True\r\nType=T\r\n"), std::string::npos);
}

// --check tells the findings that change what a pass does from the notes
// about other programs, and counts both.
TEST_F(EnvSetCommandTest, CheckTellsWhatChangesAPassFromNotesOnOtherPrograms) {
  env_.files[kIniPath] = Fixture("good.ini") + "[Group9]\r\nType=T\r\nPopularity=1\r\n"
                         "MinOdd=1.5\r\nPlus=100\r\nBb=abc\r\nPN=1\rActive=\"False \"\r\n";
  EXPECT_EQ(Run({"--check"}), 1);
  for (const char* part : {"[Group9] Bb: 'abc'", "[\x92\x8D\x88\xD3: ", "note: a pass is not affected]",
                           "[Group9] Active: 'False '", "(1 problems change what a pass does, 2 notes"}) {
    EXPECT_NE(console_.out.find(part), std::string::npos) << part << "\n" << console_.out;
  }
  // The Active finding is no note.
  const std::size_t active = console_.out.find("[Group9] Active");
  EXPECT_EQ(console_.out.substr(active, console_.out.find('\n', active) - active).find("note:"),
            std::string::npos);
}

// A group's name must be there and be one a pass can be given: an empty
// one, a KEY=VALUE where a command line dropped an empty name, and a "?"
// (what a character outside Shift-JIS becomes) are refused, nothing saved.
TEST_F(EnvSetCommandTest, AMissingOrUnwritableGroupNameIsRefused) {
  env_.files[kIniPath] = Fixture("good.ini");
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"--add", "", "Type=U", "Popularity=1", "MinOdd=2.0", "Plus=100"}, "the group name is empty"},
      {{"--add", "Popularity=1", "Type=U", "MinOdd=2.0", "Plus=100"}, "no group name: 'Popularity=1'"},
      {{"--set", "PN=5", "Plus=100"}, "no group name: 'PN=5'"},
      {{"--add", "?", "Type=U", "Popularity=1", "MinOdd=2.0", "Plus=100"}, "outside code page 932"},
      {{"--add", "a?b", "Type=U", "Popularity=1", "MinOdd=2.0", "Plus=100"}, "outside code page 932"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(Run(c.args), 1);
    EXPECT_NE(console_.err.find(c.reason), std::string::npos) << console_.err;
    EXPECT_NE(console_.err.find("nothing was saved"), std::string::npos) << console_.err;
    EXPECT_EQ(env_.files[kIniPath], Fixture("good.ini"));
  }
}

// A new group starts at Total 0, so it stakes only with a Plus above 0:
// without one every pass would write a 0-yen instruction. A balance not
// given starts at 0, and the command says so.
TEST_F(EnvSetCommandTest, ANewGroupNeedsAPlusThatStakes) {
  env_.files[kIniPath] = Fixture("good.ini");
  const std::vector<std::string> add = {"--add", "7", "Type=T", "Popularity=1", "MinOdd=1.5"};
  for (const char* plus : {"", "Plus=0", "Plus=-100"}) {
    SCOPED_TRACE(plus);
    std::vector<std::string> args = add;
    if (*plus) args.push_back(plus);
    console_.err.clear();
    EXPECT_EQ(Run(args), 1);
    EXPECT_NE(console_.err.find("[Group7] Plus: "), std::string::npos) << console_.err;
    EXPECT_NE(console_.err.find(*plus ? "0 yen or less" : "a new group needs this key"),
              std::string::npos)
        << console_.err;
    EXPECT_EQ(env_.files[kIniPath], Fixture("good.ini"));
  }
  std::vector<std::string> args = add;
  args.push_back("Plus=500");
  EXPECT_EQ(Run(args), 0) << console_.err;
  EXPECT_NE(console_.out.find("no PN given: the balance starts at 0"), std::string::npos)
      << console_.out;
  EXPECT_EQ(Run({"--check"}), 0) << console_.out;
  args = {"--add", "8", "Type=T", "Popularity=1", "MinOdd=1.5", "Plus=500", "PN=20000"};
  EXPECT_EQ(Run(args), 0) << console_.err;
  EXPECT_EQ(console_.out.find("no PN given"), std::string::npos) << console_.out;
}

// --remove takes the group out of the file, every section of its name,
// says what went with it, and leaves a file that checks clean.
TEST_F(EnvSetCommandTest, RemoveTakesTheGroupOutAndSaysWhatWasLost) {
  const std::string good = Fixture("good.ini");
  env_.files[kIniPath] = good + "[GROUP3]\r\nPN=7\r\n";
  EXPECT_EQ(Run({"--remove", "3"}), 0) << console_.err;
  const std::size_t from = good.find("[Group3]\r\n"), to = good.find("[Group\x93\x8C");
  EXPECT_EQ(env_.files[kIniPath], good.substr(0, from) + good.substr(to));
  for (const char* part : {"[Group3] \x8D\xED\x8F\x9C (removed)", "Step=2  Total=1500  Bet=600  Odd=6.1  R=4  PN=50000",
                           "(all 2 sections of this name are removed)"}) {
    EXPECT_NE(console_.out.find(part), std::string::npos) << part << "\n" << console_.out;
  }
  EXPECT_EQ(Run({"--check"}), 0) << console_.out;

  const std::string after = env_.files[kIniPath];
  EXPECT_EQ(Run({"--remove", "3"}), 1);
  EXPECT_NE(console_.err.find("'3'"), std::string::npos) << console_.err;
  EXPECT_NE(console_.err.find("nothing was saved"), std::string::npos) << console_.err;
  EXPECT_EQ(env_.files[kIniPath], after);

  // --history gives both removed sections back, line for line, to be pasted.
  console_.out.clear();
  EXPECT_EQ(Run({"--history", "3"}), 0) << console_.err;
  const std::string removed = good.substr(from, to - from) + "[GROUP3]\r\nPN=7\r\n";
  std::string lines;  // the removed section's lines as printed, one after another
  bool inside = false;
  std::size_t at = 0;
  while (at < console_.out.size()) {
    const std::size_t end = console_.out.find('\n', at);
    const std::string line = console_.out.substr(at, end - at);
    at = end + 1;
    if (line.rfind("\x8D\xED\x8F\x9C\x82\xB5\x82\xBD", 0) == 0) {  // "削除した…"
      inside = true;
    } else if (line.rfind("(\x82\xB1\x82\xB1", 0) == 0) {  // "(ここまで"
      inside = false;
    } else if (inside) {
      lines += line + "\r\n";
    }
  }
  EXPECT_EQ(lines, removed) << console_.out;
  EXPECT_EQ(Run({"--history"}), 2);  // a group to show is needed
}

TEST_F(EnvSetCommandTest, WrongUsageEndsWithTwo) {
  env_.files[kIniPath] = Fixture("good.ini");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"--bogus"}, {"--set", "3"}, {"--set", "3", "PN"}, {"--reset"}, {"--check", "x"},
           {"--remove"}, {"--remove", "3", "4"}, {"--remove", "3", "PN=1"}}) {
    EXPECT_EQ(Run(args), 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_NE(console_.err.find("usage"), std::string::npos);
  }
  // Checked once after the loop, so a write by any of the wrong calls would show.
  EXPECT_EQ(env_.files[kIniPath], Fixture("good.ini"));
}

// --help and --version answer on standard output with 0, whatever the
// settings file holds, and change nothing; with anything after them they
// are a wrong usage.
TEST_F(EnvSetCommandTest, HelpAndVersionAnswerOnStandardOutput) {
  env_.files[kIniPath] = "[Group3\r\nbroken";
  for (const char* flag : {"--help", "-h", "--version"}) {
    EXPECT_EQ(Run({flag}), 0) << flag;
    EXPECT_EQ(console_.err, "") << flag;
    const std::string want = std::string(flag) == "--version"
                                 ? "KorvuEnvSet " KORVU_VERSION_TEXT "\n"
                                 : std::string("--history GROUP");
    EXPECT_NE(console_.out.find(want), std::string::npos) << flag << ": " << console_.out;
    EXPECT_EQ(Run({flag, "3"}), 2) << flag;
  }
  EXPECT_EQ(env_.files[kIniPath], "[Group3\r\nbroken");
}

// The real executable beside a settings file: UTF-8 out, Shift-JIS on file.
TEST(EnvSetProgramTest, TheExecutableChecksAndSetsTheFileBesideIt) {
  e2e::TempFolder dir;
  const e2e::fs::path exe = dir.Path() / "KorvuEnvSet.exe";
  e2e::fs::copy_file(KORVU_ENVSET_EXE, exe);
  e2e::fs::create_directory(dir.Path() / "vote");
  std::string ini = Fixture("comment_after_value.ini");
  const std::string vote = (dir.Path() / "vote").string() + "/";
  ini.replace(ini.find("/data/vote/"), 11, vote);
  e2e::WriteBytes(dir.Path() / "KorvuG.ini", ini);

  e2e::RunResult r = e2e::RunProgram(exe, {"--check"}, dir.Path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("KorvuG.ini:17: [Group3] PN: '50000 ; balance' は整数として読めません"),
            std::string::npos) << r.out;

  // A value typed in UTF-8 reaches the file in Shift-JIS.
  r = e2e::RunProgram(exe, {"--set", "3", "PN=50000", "Active=False"}, dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  r = e2e::RunProgram(exe, {"--check"}, dir.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  r = e2e::RunProgram(exe, {"--add", "東京", "Type=U", "Popularity=2", "MinOdd=2.0", "Plus=1000"},
                      dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(e2e::ReadBytes(dir.Path() / "KorvuG.ini").value_or("").find("[Group\x93\x8C\x8B\x9E]\r\n"),
            std::string::npos);
  r = e2e::RunProgram(exe, {"--list"}, dir.Path());
  EXPECT_NE(r.out.find("Group東京"), std::string::npos) << r.out;
  r = e2e::RunProgram(exe, {"--remove", "東京"}, dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("[Group東京] 削除 (removed)"), std::string::npos) << r.out;
  EXPECT_EQ(e2e::ReadBytes(dir.Path() / "KorvuG.ini").value_or("").find("[Group\x93\x8C\x8B\x9E]"),
            std::string::npos);
  r = e2e::RunProgram(exe, {}, dir.Path());  // no display here either: the usage
  EXPECT_NE(r.err.find("--remove GROUP"), std::string::npos) << r.err;
}

// The real executable: a name that Shift-JIS cannot hold, typed in UTF-8,
// and an empty name are refused before anything is read; a settings file
// too large for the memory left ends with the out-of-memory message and
// exit status 1, never with an abort.
TEST(EnvSetProgramTest, TheExecutableRefusesUnwritableNamesAndSurvivesLackOfMemory) {
  e2e::TempFolder dir;
  const e2e::fs::path exe = dir.Path() / "KorvuEnvSet.exe";
  e2e::fs::copy_file(KORVU_ENVSET_EXE, exe);
  const std::string good = Fixture("good.ini");
  e2e::WriteBytes(dir.Path() / "KorvuG.ini", good);
  for (const char* name : {"\xF0\x9F\x98\x80", "\xED\x95\x9C", ""}) {  // 😀, 한, empty
    SCOPED_TRACE(name);
    const e2e::RunResult r =
        e2e::RunProgram(exe, {"--add", name, "Type=U", "Popularity=1", "MinOdd=2.0", "Plus=100"},
                        dir.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(*name ? "code page 932 cannot hold" : "the group name is empty"),
              std::string::npos) << r.err;
    EXPECT_EQ(e2e::ReadBytes(dir.Path() / "KorvuG.ini"), good);
  }

  // About 60 MB of groups under an address space of 40 MB; not in a
  // sanitizer build, whose allocator reserves more than that itself.
  if (e2e::kAddressSanitizer) return;
  std::string big = good;
  const std::string group = "\r\n[Group%]\r\nType=U\r\nPopularity=2\r\nMinOdd=2.0\r\nPlus=1000\r\n";
  while (big.size() < 60'000'000) big += group;
  e2e::WriteBytes(dir.Path() / "KorvuG.ini", big);
  const e2e::RunResult r =
      e2e::RunProgram("/usr/bin/prlimit", {"--as=40000000", "--", exe.string(), "--check"}, dir.Path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("\xE3\x83\xA1\xE3\x83\xA2\xE3\x83\xAA\xE3\x81\x8C\xE4\xB8\x8D\xE8\xB6\xB3"),
            std::string::npos) << r.err;  // メモリが不足
}

}  // namespace
}  // namespace korvu
