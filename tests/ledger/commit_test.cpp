// The commit: its gate, the balance taken once, the ledger batch and the
// instruction file all or nothing, and what each failure leaves on disk.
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
#include "ledger/Booking.h"
#include "ledger/Commit.h"
#include "ledger/IniDocument.h"
#include "ledger/Journal.h"
#include "ledger/LockedSettings.h"
#include "ledger/NextStake.h"
#include "ledger/SettingsBatches.h"

namespace korvu {
namespace {

constexpr const char* kSettings = "/opt/korvu/KorvuG.ini";
constexpr const char* kInstruction = "/vote/311.INS";
constexpr const char* kJournal = "/opt/korvu/KorvuG-journal.csv";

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
  run.PassIdentity = PassIdentityOf(command_line);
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

// The journal's rows.
std::vector<JournalRow> Rows(const MemEnv& env) {
  const auto it = env.files.find(kJournal);
  return it == env.files.end() ? std::vector<JournalRow>() : ParseJournal(it->second);
}

// The commit of a pass whose start-up let go of the lock (confirm mode):
// it takes the lock anew for the commit.
void Commit(TRunState& run, Env& env) {
  PassLedger book(env);
  CommitStake(run, book);
}

TEST(CommitStakeTest, StoresTheSixLedgerKeysAndWritesTheInstructionFile) {
  MemEnv env = SetUpEnv();
  TRunState run = PreparedRun(env, "4");
  ASSERT_EQ(run.NextStake, 400);  // 400 x 7.5 >= 2500

  Commit(run, env);

  EXPECT_EQ(run.Ledger.PN, 4600);
  // Exactly the six keys change and LastPass is added after the section's
  // last key; every other line stays byte for byte.
  std::string expected = kFileBefore;
  const std::string last_pass = "LastPass=3:" + run.PassIdentity + "\r\n";
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"R=10", "R=11"}, {"Step=3", "Step=4"}, {"Total=1500", "Total=1900"},
           {"Bet=500", "Bet=400"}, {"Odd=4.5", "Odd=8.5"},
           {"PN=5000\r\n", "PN=4600\r\n" + last_pass}}) {
    expected.replace(expected.find(from), from.size(), to);
  }
  EXPECT_EQ(env.files[kSettings], expected);
  ASSERT_EQ(env.files.count(kInstruction), 1u);
  EXPECT_NE(env.files[kInstruction].find("      400\r\n"), std::string::npos);
  EXPECT_EQ(env.locks_held, 0);

  // The journal: the group's carried ledger (a new journal), then the
  // booking with the stake, the odds, the keys after and the file's name.
  const std::vector<JournalRow> rows = Rows(env);
  ASSERT_EQ(rows.size(), 3u);  // Group3 and Group31 carried, then the commit
  EXPECT_EQ(rows[0].Kind, JournalKind::kCarried);
  EXPECT_EQ(rows[0].PN, "5000");
  EXPECT_EQ(rows[1].Group, "31");
  const JournalRow& row = rows[2];
  EXPECT_EQ(row.Number, 3u);
  EXPECT_EQ(row.Kind, JournalKind::kCommit);
  EXPECT_EQ(row.Group, "3");
  EXPECT_EQ(row.Race, "11");
  EXPECT_EQ(row.Odds, "8.5");
  EXPECT_EQ(row.Stake, "400");
  EXPECT_EQ((std::vector<std::string>{row.R, row.Step, row.Total, row.Bet, row.Odd, row.PN}),
            (std::vector<std::string>{"11", "4", "1900", "400", "8.5", "4600"}));
  EXPECT_EQ(row.Instruction, kInstruction);
  EXPECT_EQ(row.LastPass, "3:" + run.PassIdentity);
}

TEST(CommitStakeTest, GateOnTheRaceCountOfTheDay) {
  for (const char* rr : {"12", "13", "012", "100", " 12"}) {
    SCOPED_TRACE(std::string("$R '") + rr + "'");
    MemEnv env = SetUpEnv();
    TRunState run = PreparedRun(env, rr);
    const auto files_before = env.files;
    Commit(run, env);
    EXPECT_EQ(env.files, files_before);
    EXPECT_EQ(run.Ledger.PN, 5000);
  }
  for (const char* rr : {"11", "-1", "0", "$B"}) {
    SCOPED_TRACE(std::string("$R '") + rr + "'");
    MemEnv env = SetUpEnv();
    TRunState run = PreparedRun(env, rr);
    Commit(run, env);
    EXPECT_EQ(Key(env, "PN"), "4600");
    EXPECT_EQ(env.files.count(kInstruction), 1u);
  }
  for (const char* rr : {"12.0", "", "1 2", "eleven"}) {
    SCOPED_TRACE(std::string("$R '") + rr + "'");
    MemEnv env = SetUpEnv();
    TRunState run = PreparedRun(env, rr);
    const auto files_before = env.files;
    try {
      Commit(run, env);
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
  Commit(run, env);
  EXPECT_EQ(Key(env, "Bet"), "0");
  EXPECT_EQ(Key(env, "Odd"), "0.0");
  EXPECT_EQ(Key(env, "PN"), "5000");
  EXPECT_EQ(Key(env, "Step"), "3");
  EXPECT_EQ(Key(env, "Total"), "1500");
  EXPECT_EQ(Key(env, "R"), "11");
  ASSERT_EQ(env.files.count(kInstruction), 1u);
  EXPECT_NE(env.files[kInstruction].find("        0\r\n"), std::string::npos);
}

TEST(CommitStakeTest, AnInstructionFileThatCannotBeWrittenBooksNothing) {
  MemEnv env = SetUpEnv();
  env.folders.erase("/vote/");
  TRunState run = PreparedRun(env, "4");
  try {
    Commit(run, env);
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    // "ファイル /vote/311.INS を作成できません": the name exactly as built.
    EXPECT_EQ(e.Message(), Format(texts::kCannotCreate, kInstruction));
  }
  // Nothing is booked; the journal tells of the refusal.
  EXPECT_EQ(env.files[kSettings], kFileBefore);
  ASSERT_FALSE(Rows(env).empty());
  EXPECT_EQ(Rows(env).back().Kind, JournalKind::kRefused);
  EXPECT_EQ(Rows(env).back().PN, "5000");
  for (const auto& [path, bytes] : env.files) {
    EXPECT_EQ(path.rfind("/opt/korvu/KorvuG", 0), 0u) << "left behind: " << path;
  }

  // Pressed again once the folder is there: the stake is booked once, and
  // not taken off the balance a second time.
  env.folders.insert("/vote/");
  Commit(run, env);
  EXPECT_EQ(run.Ledger.PN, 4600);
  EXPECT_EQ(Key(env, "PN"), "4600");
  EXPECT_EQ(Key(env, "Total"), "1900");
  EXPECT_EQ(env.files.count(kInstruction), 1u);
  EXPECT_EQ(Rows(env).back().Kind, JournalKind::kCommit);
}

// An instruction file that cannot take its name (another program holds it
// open) after the ledger was replaced: the ledger is put back byte for byte.
class RenameRefusingEnv : public FaultEnv {
 public:
  using FaultEnv::FaultEnv;
  bool RenameFile(const std::string& from, const std::string& to) override {
    if (to == kInstruction) return false;
    return FaultEnv::RenameFile(from, to);
  }
};

TEST(CommitStakeTest, AnInstructionFileThatCannotTakeItsNamePutsTheLedgerBack) {
  MemEnv mem = SetUpEnv();
  mem.files[kInstruction] = "held open";
  TRunState run = PreparedRun(mem, "4");
  RenameRefusingEnv env(mem);
  try {
    Commit(run, env);
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), Format(texts::kCannotCreate, kInstruction));
  }
  EXPECT_EQ(mem.files[kSettings], kFileBefore);
  EXPECT_EQ(mem.files[kInstruction], "held open");
  EXPECT_EQ(mem.files.count(std::string(kInstruction) + ".tmp"), 0u);
  const std::vector<JournalRow> rows = Rows(mem);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[rows.size() - 2].Kind, JournalKind::kCommit);
  EXPECT_EQ(rows.back().Kind, JournalKind::kRolledBack);
  EXPECT_EQ(rows.back().PN, "5000");
}

TEST(CommitStakeTest, RefusedLedgerBatchWritesNoInstructionFile) {
  MemEnv env = SetUpEnv();
  env.write_protected.insert(kSettings);
  TRunState run = PreparedRun(env, "4");
  try {
    Commit(run, env);
    ADD_FAILURE() << "no error";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), Format(texts::kCannotWrite, kSettings));
  }
  EXPECT_EQ(env.files[kSettings], kFileBefore);
  EXPECT_EQ(env.files.count(kInstruction), 0u);
  EXPECT_EQ(env.files.count(kJournal), 0u);

  // Once the file may be written again, a repeated commit stores one deduction.
  env.write_protected.clear();
  Commit(run, env);
  EXPECT_EQ(Key(env, "PN"), "4600");
  EXPECT_EQ(env.files.count(kInstruction), 1u);
}

// After the step that follows any failure, the journal's last row of the
// group holds its keys as the settings file does.
void ExpectJournalAgrees(MemEnv& mem) {
  {
    LockedSettings settings(mem, kSettings, LockedSettings::Need::kToWrite);
    BookingJournal next(mem, settings, "test");
  }
  const IniDocument file(mem.files[kSettings]);
  std::optional<JournalRow> last;
  for (const JournalRow& row : Rows(mem)) {
    if (row.Group == "3") last = row;
  }
  // No row yet: the journal's first row will carry the file's ledger.
  if (!last) {
    EXPECT_TRUE(Rows(mem).empty());
    return;
  }
  JournalRow now;
  TakeLedgerKeys(file, "Group3", &now);
  EXPECT_EQ((std::vector<std::string>{last->R, last->Step, last->Total, last->Bet, last->Odd,
                                      last->PN, last->LastPass}),
            (std::vector<std::string>{now.R, now.Step, now.Total, now.Bet, now.Odd, now.PN,
                                      now.LastPass}));
}

TEST(CommitStakeTest, EachFailingWriteBooksAllOrNothing) {
  // Each counted call on the way to the disk fails in turn: either nothing is
  // booked and no instruction file is there, or both are; no temporary file
  // stays; and the journal agrees with the settings file.
  int refused = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n));
    MemEnv mem = SetUpEnv();
    TRunState run = PreparedRun(mem, "4");
    FaultEnv env(mem);
    env.FailAt(n);
    bool failed = false;
    try {
      Commit(run, env);
    } catch (const Exception&) {
      failed = true;
    }
    if (!env.Failed()) {
      EXPECT_FALSE(failed);
      EXPECT_EQ(mem.files.count(kInstruction), 1u);
      break;
    }
    if (failed) {
      ++refused;
      EXPECT_EQ(mem.files[kSettings], kFileBefore);
      EXPECT_EQ(mem.files.count(kInstruction), 0u);
    } else {
      // Only a row after the booking failed: it is booked and in place.
      EXPECT_EQ(Key(mem, "PN"), "4600");
      EXPECT_EQ(mem.files.count(kInstruction), 1u);
    }
    for (const auto& [path, bytes] : mem.files) {
      EXPECT_EQ(path.find(".tmp"), std::string::npos) << path;
    }
    ExpectJournalAgrees(mem);
    ASSERT_LT(n, 60) << "the commit never completed";
  }
  EXPECT_GT(refused, 10);
}

TEST(CommitStakeTest, RefusedAfterAFailedStartupOrABalanceOutOfRange) {
  {
    SCOPED_TRACE("start-up failed");
    MemEnv env = SetUpEnv();
    TRunState run = PreparedRun(env, "4");
    run.StartupFailed = true;
    const auto files_before = env.files;
    try {
      Commit(run, env);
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
      Commit(run, env);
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
