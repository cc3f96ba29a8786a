// The commit: its gate, the balance taken once, the ledger batch before the
// instruction file, and what each failure leaves on disk.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "base/DisplayFields.h"
#include "base/Exceptions.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "env/test/FaultEnv.h"
#include "env/test/MemEnv.h"
#include "ledger/Commit.h"
#include "ledger/IniDocument.h"
#include "ledger/NextStake.h"
#include "ledger/SettingsBatches.h"

namespace korvu {
namespace {

constexpr const char* kSettings = "/opt/korvu/KorvuG.ini";
constexpr const char* kInstruction = "/vote/311.INS";

const std::string kFileBefore =
    "; Korvu ledger\r\n"
    "[Group3]\r\n"
    "Active=True\r\n"
    "Type=U\r\n"
    "Popularity=2\r\n"
    "R=10\r\n"
    "Step=3\r\n"
    "Total=1500\r\n"
    "Bet=500\r\n"
    "Odd=4.5\r\n"
    "Plus=1000\r\n"
    "MinOdd=2.0\r\n"
    "PN=5000\r\n"
    "\r\n"
    "[Group31]\r\n"
    "PN=77\r\n"
    "[Dir]\r\n"
    "VontaroRead=/vote/\r\n";

// 32 arguments: group 3, race 11, the given $R; every odds 9.9 except the
// group's position (U, popularity 2: argument 24).
TCommandLine MakeCommandLine(const std::string& rr, const std::string& odds) {
  std::vector<std::string> args = {"3", "AB", "x", "11", rr, "1015", "0.0"};
  for (int p = 8; p <= 32; ++p) args.push_back(p == 24 ? odds : "9.9");
  return TCommandLine("/opt/korvu/Korvu.exe", args);
}

// A run as start-up leaves it just before the commit ($r 11, no settlement
// needed for these tests): loaded, next stake computed at the given odds.
TRunState PreparedRun(MemEnv& env, const std::string& rr, const std::string& odds = "8.5") {
  TRunState run;
  const TCommandLine command_line = MakeCommandLine(rr, odds);
  run.Arg_g = command_line.At(1);
  run.Arg_j = command_line.At(2);
  run.Arg_r = command_line.At(4);
  run.Arg_RR = command_line.At(5);
  run.Arg_T = command_line.At(6);
  run.Arg_h = command_line.At(7);
  run.SettingsPath = kSettings;
  run.SectionName = "Group3";
  LoadRun(run, env);
  DisplayFields fields;
  ComputeNextStake(run, fields, command_line, '.');
  return run;
}

MemEnv SetUpEnv() {
  MemEnv env;
  env.files[kSettings] = kFileBefore;
  env.folders.insert("/vote/");
  return env;
}

std::string Key(const MemEnv& env, const char* key, const char* section = "Group3") {
  const auto it = env.files.find(kSettings);
  if (it == env.files.end()) return "<no file>";
  return IniDocument(it->second).Find(section, key).value_or("<missing>");
}

TEST(CommitStakeTest, StoresTheSixLedgerKeysAndWritesTheInstructionFile) {
  MemEnv env = SetUpEnv();
  TRunState run = PreparedRun(env, "4");
  ASSERT_EQ(run.NextStake, 400);  // 400 x 7.5 >= 2500

  CommitStake(run, env);

  EXPECT_EQ(run.Ledger.PN, 4600);
  // Exactly the six keys change; every other line stays byte for byte.
  std::string expected = kFileBefore;
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"R=10", "R=11"}, {"Step=3", "Step=4"}, {"Total=1500", "Total=1900"},
           {"Bet=500", "Bet=400"}, {"Odd=4.5", "Odd=8.5"}, {"PN=5000", "PN=4600"}}) {
    expected.replace(expected.find(from), from.size(), to);
  }
  EXPECT_EQ(env.files[kSettings], expected);
  ASSERT_EQ(env.files.count(kInstruction), 1u);
  EXPECT_NE(env.files[kInstruction].find("      400\r\n"), std::string::npos);
  EXPECT_EQ(env.locks_held, 0);
}

TEST(CommitStakeTest, GateOnTheRaceCountOfTheDay) {
  for (const char* rr : {"12", "13", "012", "100", " 12"}) {
    SCOPED_TRACE(std::string("$R '") + rr + "'");
    MemEnv env = SetUpEnv();
    TRunState run = PreparedRun(env, rr);
    const auto files_before = env.files;
    CommitStake(run, env);
    EXPECT_EQ(env.files, files_before);
    EXPECT_EQ(run.Ledger.PN, 5000);
  }
  for (const char* rr : {"11", "-1", "0", "$B"}) {
    SCOPED_TRACE(std::string("$R '") + rr + "'");
    MemEnv env = SetUpEnv();
    TRunState run = PreparedRun(env, rr);
    CommitStake(run, env);
    EXPECT_EQ(Key(env, "PN"), "4600");
    EXPECT_EQ(env.files.count(kInstruction), 1u);
  }
  for (const char* rr : {"12.0", "", "1 2", "eleven"}) {
    SCOPED_TRACE(std::string("$R '") + rr + "'");
    MemEnv env = SetUpEnv();
    TRunState run = PreparedRun(env, rr);
    const auto files_before = env.files;
    try {
      CommitStake(run, env);
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), Format(texts::kNotAnInteger, rr));
    }
    EXPECT_EQ(env.files, files_before);
    EXPECT_EQ(run.Ledger.PN, 5000);
  }
}

TEST(CommitStakeTest, NoOddsStillCommitsAndWritesTheInstructionFile) {
  MemEnv env = SetUpEnv();
  TRunState run = PreparedRun(env, "4", "0.0");
  CommitStake(run, env);
  EXPECT_EQ(Key(env, "Bet"), "0");
  EXPECT_EQ(Key(env, "Odd"), "0.0");
  EXPECT_EQ(Key(env, "PN"), "5000");
  EXPECT_EQ(Key(env, "Step"), "3");
  EXPECT_EQ(Key(env, "Total"), "1500");
  EXPECT_EQ(Key(env, "R"), "11");
  ASSERT_EQ(env.files.count(kInstruction), 1u);
  EXPECT_NE(env.files[kInstruction].find("        0\r\n"), std::string::npos);
}

TEST(CommitStakeTest, MissingInstructionFolderAfterTheLedgerIsStored) {
  MemEnv env = SetUpEnv();
  env.folders.erase("/vote/");
  TRunState run = PreparedRun(env, "4");
  try {
    CommitStake(run, env);
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    // "ファイル /vote/311.INS を作成できません": the name exactly as built.
    EXPECT_EQ(e.Message(), Format(texts::kCannotCreate, kInstruction));
  }
  // The ledger batch is stored in full.
  EXPECT_EQ(Key(env, "Total"), "1900");
  EXPECT_EQ(Key(env, "Bet"), "400");
  EXPECT_EQ(Key(env, "PN"), "4600");
  for (const auto& [path, bytes] : env.files) {
    EXPECT_EQ(path.rfind("/opt/korvu/KorvuG.ini", 0), 0u) << "left behind: " << path;
  }

  // Pressed again once the folder is there: the same ledger is written and
  // the stake is not taken off the balance a second time.
  env.folders.insert("/vote/");
  CommitStake(run, env);
  EXPECT_EQ(run.Ledger.PN, 4600);
  EXPECT_EQ(Key(env, "PN"), "4600");
  EXPECT_EQ(Key(env, "Total"), "1900");
  EXPECT_EQ(env.files.count(kInstruction), 1u);
}

TEST(CommitStakeTest, RefusedLedgerBatchWritesNoInstructionFile) {
  MemEnv env = SetUpEnv();
  env.write_protected.insert(kSettings);
  TRunState run = PreparedRun(env, "4");
  try {
    CommitStake(run, env);
    ADD_FAILURE() << "no error";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), Format(texts::kCannotWrite, kSettings));
  }
  EXPECT_EQ(env.files[kSettings], kFileBefore);
  EXPECT_EQ(env.files.count(kInstruction), 0u);

  // Once the file may be written again, a repeated commit stores one deduction.
  env.write_protected.clear();
  CommitStake(run, env);
  EXPECT_EQ(Key(env, "PN"), "4600");
  EXPECT_EQ(env.files.count(kInstruction), 1u);
}

TEST(CommitStakeTest, EachFailingWriteLeavesNoPartialFile) {
  // Each counted call on the way to the disk fails in turn: a refused ledger
  // batch leaves the settings file as it was and writes no instruction file;
  // a failed instruction file comes after the whole ledger batch.
  int ledger_failures = 0, instruction_failures = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n));
    MemEnv mem = SetUpEnv();
    TRunState run = PreparedRun(mem, "4");
    FaultEnv env(mem);
    env.FailAt(n);
    bool ledger_refused = false;
    try {
      CommitStake(run, env);
    } catch (const EIniFileException&) {
      ledger_refused = true;
    } catch (const Exception&) {
    }
    if (!env.Failed()) {
      EXPECT_EQ(mem.files.count(kInstruction), 1u);
      break;
    }
    ++(ledger_refused ? ledger_failures : instruction_failures);
    if (ledger_refused) {
      EXPECT_EQ(mem.files[kSettings], kFileBefore);
    } else {
      // The instruction file failed: the ledger batch before it is stored.
      EXPECT_EQ(IniDocument(mem.files[kSettings]).Find("Group3", "PN"), "4600");
    }
    EXPECT_EQ(mem.files.count(kInstruction), 0u);
    for (const auto& [path, bytes] : mem.files) {
      EXPECT_EQ(path.find(".tmp"), std::string::npos) << path;
    }
    ASSERT_LT(n, 40) << "the commit never completed";
  }
  EXPECT_GT(ledger_failures, 0);
  EXPECT_GT(instruction_failures, 0);
}

TEST(CommitStakeTest, RefusedAfterAFailedStartupOrABalanceOutOfRange) {
  {
    SCOPED_TRACE("start-up failed");
    MemEnv env = SetUpEnv();
    TRunState run = PreparedRun(env, "4");
    run.StartupFailed = true;
    const auto files_before = env.files;
    try {
      CommitStake(run, env);
      ADD_FAILURE() << "no error";
    } catch (const ERefused& e) {
      EXPECT_EQ(e.Message(), std::string(texts::kStartupFailed));
    }
    EXPECT_EQ(env.files, files_before);
    EXPECT_EQ(run.Ledger.PN, 5000);
  }
  {
    SCOPED_TRACE("balance below the integer range");
    MemEnv env = SetUpEnv();
    env.files[kSettings].replace(env.files[kSettings].find("PN=5000"), 7, "PN=-2147483600");
    TRunState run = PreparedRun(env, "4");
    ASSERT_EQ(run.NextStake, 400);
    const auto files_before = env.files;
    try {
      CommitStake(run, env);
      ADD_FAILURE() << "no error";
    } catch (const ERangeError& e) {
      EXPECT_EQ(e.Message(), Format(texts::kOutOfRange, "-2147484000"));
    }
    EXPECT_EQ(env.files, files_before);
    EXPECT_EQ(run.Ledger.PN, -2147483600);
  }
}

}  // namespace
}  // namespace korvu
