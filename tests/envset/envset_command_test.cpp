// KorvuEnvSet's command line: --check, --list and --set as a script sees
// them (lines, exit status, the file), in memory and as the real executable.
#include "envset/EnvSetCommand.h"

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
  // Type=K is acceptable by itself, as the next --set shows, yet the refused Popularity keeps it
  // out of the file as well.
  EXPECT_EQ(Run({"--set", "3", "Type=K", "Popularity=9"}), 1);
  EXPECT_NE(console_.err.find("[Group3] Popularity: '9'"), std::string::npos) << console_.err;
  EXPECT_EQ(env_.files[kIniPath], Fixture("good.ini"));

  EXPECT_EQ(Run({"--set", "3", "Type=K", "PN=60000"}), 0) << console_.err;
  const std::string after = env_.files[kIniPath];
  // The line ends on both sides make this match a whole line, and show that the edit keeps CRLF.
  EXPECT_NE(after.find("\r\nType=K\r\n"), std::string::npos);
  EXPECT_NE(after.find("\r\nPN=60000\r\n"), std::string::npos);

  EXPECT_EQ(Run({"--option", "VontaroRead=/data/vote"}), 1);
  EXPECT_NE(console_.err.find("'/data/vote/'"), std::string::npos) << console_.err;
  EXPECT_EQ(Run({"--reset", "3"}), 0);
  EXPECT_NE(env_.files[kIniPath].find("\r\nStep=0\r\n"), std::string::npos);
  // Active is not given, but the new section gets Active=True ahead of the typed keys.
  EXPECT_EQ(Run({"--add", "7", "Type=T", "Popularity=1", "MinOdd=1.5"}), 0) << console_.err;
  EXPECT_NE(env_.files[kIniPath].find("[Group7]\r\nActive=True\r\nType=T\r\n"), std::string::npos);
}

// --remove takes the group out of the file, every section of its name,
// says what went with it, and leaves a file that checks clean.
TEST_F(EnvSetCommandTest, RemoveTakesTheGroupOutAndSaysWhatWasLost) {
  const std::string good = Fixture("good.ini");
  // The second section differs in case and sits at the end, so removal must match names ignoring
  // case and look past the first hit.
  env_.files[kIniPath] = good + "[GROUP3]\r\nPN=7\r\n";
  EXPECT_EQ(Run({"--remove", "3"}), 0) << console_.err;
  // The expected file is good.ini cut from group 3's header up to the next group's; all other
  // bytes must stay as they were.
  const std::size_t from = good.find("[Group3]\r\n"), to = good.find("[Group\x93\x8C");
  EXPECT_EQ(env_.files[kIniPath], good.substr(0, from) + good.substr(to));
  // The reported balance is the first section's 50000, not the duplicate's 7.
  for (const char* part : {"[Group3] \x8D\xED\x8F\x9C (removed)", "Step=2  Total=1500  Bet=600  Odd=6.1  R=4  PN=50000",
                           "(all 2 sections of this name are removed)"}) {
    EXPECT_NE(console_.out.find(part), std::string::npos) << part << "\n" << console_.out;
  }
  EXPECT_EQ(Run({"--check"}), 0) << console_.out;

  const std::string after = env_.files[kIniPath];
  // The arguments are well formed, so an unknown group gives 1 and not the usage status 2.
  EXPECT_EQ(Run({"--remove", "3"}), 1);
  EXPECT_NE(console_.err.find("'3'"), std::string::npos) << console_.err;
  EXPECT_NE(console_.err.find("nothing was saved"), std::string::npos) << console_.err;
  EXPECT_EQ(env_.files[kIniPath], after);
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

// The real executable beside a settings file: UTF-8 out, Shift-JIS on file.
TEST(EnvSetProgramTest, TheExecutableChecksAndSetsTheFileBesideIt) {
  e2e::TempFolder dir;
  const e2e::fs::path exe = dir.Path() / "KorvuEnvSet.exe";
  // The copy gives the program a folder of its own, where the test can put the settings file next
  // to it.
  e2e::fs::copy_file(KORVU_ENVSET_EXE, exe);
  e2e::fs::create_directory(dir.Path() / "vote");
  std::string ini = Fixture("comment_after_value.ini");
  const std::string vote = (dir.Path() / "vote").string() + "/";
  // The real program looks at the disk, so the fixture's folder (11 characters) is replaced by one
  // that exists; otherwise VontaroRead would be a second finding and the later --check could not
  // return 0.
  ini.replace(ini.find("/data/vote/"), 11, vote);
  e2e::WriteBytes(dir.Path() / "KorvuG.ini", ini);

  e2e::RunResult r = e2e::RunProgram(exe, {"--check"}, dir.Path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("KorvuG.ini:17: [Group3] PN: '50000 ; balance' は整数として読めません"),
            std::string::npos) << r.out;

  // A value typed in UTF-8 reaches the file in Shift-JIS.
  r = e2e::RunProgram(exe, {"--set", "3", "PN=50000", "Active=False"}, dir.Path());
  // The new PN overwrites the file's only faulty value, which is why the next --check passes.
  EXPECT_EQ(r.status, 0) << r.err;
  r = e2e::RunProgram(exe, {"--check"}, dir.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  r = e2e::RunProgram(exe, {"--add", "東京", "Type=U", "Popularity=2", "MinOdd=2.0"}, dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  // The name was passed in UTF-8 and is searched for as Shift-JIS bytes; a failed read yields ""
  // and fails here.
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

}  // namespace
}  // namespace korvu
