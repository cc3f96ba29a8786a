// Saving the settings program's changes: only the keys the user changed are
// written, every other line stays byte for byte, and a save planned on a
// file that a pass has changed since is refused whole, with both values
// shown, however the pass and the save interleave.
#include "envset/SettingsEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "base/Exceptions.h"
#include "base/RunState.h"
#include "env/test/MemEnv.h"
#include "support/before_lock_env.h"
#include "support/pass_on_file.h"
#include "envset/FileCheck.h"
#include "envset/envset_support.h"
#include "ledger/CheckedBatch.h"
#include "ledger/IniDocument.h"
#include "ledger/Journal.h"
#include "ledger/SettingsBatches.h"

namespace korvu {
namespace {

using envset_test::Context;
using envset_test::Fixture;
using envset_test::kIniPath;

// A pass of group 3 that commits a stake of 400 at odds 8.5 on the file as
// it stands: the keys a pass writes (R, Step, Total, Bet, Odd, PN).
void CommitPass(Env& env) {
  TRunState run;
  run.Arg_g = "3";
  run.SettingsPath = kIniPath;
  run.SectionName = GroupSection("3");
  LoadRun(run, env);
  run.Ledger.R = 5;
  run.Ledger.Step += 1;
  run.Ledger.Total += 400;
  run.Ledger.Bet = 400;
  run.Ledger.Odd = "8.5";
  run.Ledger.PN -= 400;
  test::WriteCommitKeys(run, env);
}

using InterleavingEnv = test::BeforeLockEnv;  // a pass between the read and the save

class CheckedSaveTest : public testing::Test {
 protected:
  CheckedSaveTest() : env_("/opt/korvu/KorvuEnvSet.exe") {
    env_.files[kIniPath] = Fixture("good.ini");
  }
  SettingsModel Model() { return SettingsModel::Load(env_, kIniPath); }
  std::string File() { return env_.files[kIniPath]; }
  // The file with key of section set by the reader's own edit.
  std::string Edited(std::initializer_list<std::pair<const char*, const char*>> keys,
                     const char* section = "Group3") {
    IniDocument d(File());
    for (const auto& [k, v] : keys) d.Set(section, k, v);
    return d.Bytes();
  }

  MemEnv env_;
};

TEST_F(CheckedSaveTest, OnlyTheChangedKeysAreWrittenAndEveryOtherLineStays) {
  const SettingsModel model = Model();
  SettingsEdit edit(model, Context());
  EXPECT_FALSE(edit.SetGroupValue("3", "type", "K"));
  EXPECT_FALSE(edit.SetGroupValue("3", "Popularity", "2"));  // as on file: not written
  EXPECT_FALSE(edit.SetGroupValue("3", "PN", "+60000"));
  EXPECT_FALSE(edit.SetOption("OKStep", "False"));
  ASSERT_EQ(edit.Changes().size(), 3u);
  std::string expected = Edited({{"Type", "K"}, {"PN", "60000"}});
  {
    IniDocument d(expected);
    d.Set("Options", "OKStep", "False");
    expected = d.Bytes();
  }
  const SaveOutcome outcome = edit.Save(env_);
  EXPECT_TRUE(outcome.saved);
  EXPECT_EQ(File(), expected);
}

TEST_F(CheckedSaveTest, ARefusedValueIsNotStagedAndNamesItsField) {
  const SettingsModel model = Model();
  SettingsEdit edit(model, Context());
  const auto problem = edit.SetGroupValue("3", "Popularity", "6");
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->field, "Popularity");
  EXPECT_EQ(problem->group, "3");
  EXPECT_FALSE(edit.HasChanges());
  EXPECT_TRUE(edit.SetGroupValue("9", "PN", "1"));  // no such group
  EXPECT_TRUE(edit.SetGroupValue("3", "Total", "0"));  // progression: only by a reset
}

TEST_F(CheckedSaveTest, AKeyThatAPassChangedSinceTheReadIsNotOverwritten) {
  const SettingsModel model = Model();
  CommitPass(env_);  // PN 50000 -> 49600 on disk
  const std::string after_pass = File();

  SettingsEdit edit(model, Context());
  ASSERT_FALSE(edit.SetGroupValue("3", "PN", "60000"));
  const SaveOutcome outcome = edit.Save(env_);
  EXPECT_FALSE(outcome.saved);
  EXPECT_EQ(File(), after_pass);  // nothing of the save, all of the pass
  // Both values, and the one the user wanted, are in the message.
  std::string text;
  for (const std::string& line : outcome.messages) text += line + "\n";
  EXPECT_NE(text.find("[Group3] PN"), std::string::npos) << text;
  EXPECT_NE(text.find("'50000'"), std::string::npos) << text;
  EXPECT_NE(text.find("'49600'"), std::string::npos) << text;
  EXPECT_NE(text.find("'60000'"), std::string::npos) << text;
}

// The comparison is made under the lock, on the file as the batch writes it:
// a pass that commits after the model was read and before the save takes the
// lock still makes the save refused, and its keys survive. A save of keys
// that no pass writes goes through and keeps the pass's keys too.
TEST_F(CheckedSaveTest, APassBetweenTheReadAndTheLockWinsOverTheSave) {
  MemEnv expected_env = env_;
  CommitPass(expected_env);
  const std::string after_pass = expected_env.files[kIniPath];

  const SettingsModel model = Model();
  InterleavingEnv racing(env_, [this] { CommitPass(env_); });
  SettingsEdit edit(model, Context());
  ASSERT_FALSE(edit.SetGroupValue("3", "PN", "60000"));
  const SaveOutcome outcome = edit.Save(racing);
  EXPECT_FALSE(outcome.saved);
  EXPECT_EQ(outcome.changed.size(), 6u);  // the whole progression moved
  EXPECT_EQ(File(), after_pass);

  env_.files[kIniPath] = Fixture("good.ini");
  const SettingsModel again = Model();
  InterleavingEnv racing_again(env_, [this] { CommitPass(env_); });
  SettingsEdit settings_only(again, Context());
  ASSERT_FALSE(settings_only.SetGroupValue("3", "Type", "K"));
  ASSERT_FALSE(settings_only.SetGroupValue("3", "Plus", "2000"));
  EXPECT_TRUE(settings_only.Save(racing_again).saved);
  IniDocument both(after_pass);
  both.Set("Group3", "Type", "K");
  both.Set("Group3", "Plus", "2000");
  EXPECT_EQ(File(), both.Bytes());
}

// A new balance is planned on the progression the user saw: any move of it
// refuses the save, even one that left PN itself as it was.
TEST_F(CheckedSaveTest, ABalanceOrAResetIsRefusedWhenTheProgressionMoved) {
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "balance");
    env_.files[kIniPath] = Fixture("good.ini");
    const SettingsModel model = Model();
    env_.files[kIniPath] = Edited({{"Step", "3"}});
    const std::string moved = File();
    SettingsEdit edit(model, Context());
    ASSERT_FALSE(reset ? edit.ResetProgression("3") : edit.SetGroupValue("3", "PN", "1000"));
    const SaveOutcome outcome = edit.Save(env_);
    EXPECT_FALSE(outcome.saved);
    ASSERT_EQ(outcome.changed.size(), 1u);
    EXPECT_EQ(outcome.changed[0].key, "Step");
    EXPECT_EQ(outcome.changed[0].expected, "2");
    EXPECT_EQ(outcome.changed[0].found, "3");
    EXPECT_EQ(File(), moved);
  }
}

TEST_F(CheckedSaveTest, AResetZeroesTheProgressionAndKeepsRAndTheBalance) {
  const SettingsModel model = Model();
  SettingsEdit edit(model, Context());
  ASSERT_FALSE(edit.ResetProgression("3"));
  const std::string expected = Edited({{"Step", "0"}, {"Total", "0"}, {"Bet", "0"}, {"Odd", "0.0"}});
  EXPECT_TRUE(edit.Save(env_).saved);
  EXPECT_EQ(File(), expected);
}

TEST_F(CheckedSaveTest, ANewGroupNeedsItsSettingsAndASectionNoOneAddedMeanwhile) {
  const SettingsModel model = Model();
  SettingsEdit edit(model, Context());
  EXPECT_TRUE(edit.AddGroup("3"));    // exists
  EXPECT_TRUE(edit.AddGroup("4]"));   // a name the pass refuses
  ASSERT_FALSE(edit.AddGroup("12"));
  ASSERT_FALSE(edit.SetGroupValue("12", "Type", "W"));
  EXPECT_EQ(edit.MissingForNewGroups().size(), 3u);  // Popularity, Plus, MinOdd
  EXPECT_FALSE(edit.Save(env_).saved);
  EXPECT_EQ(File(), Fixture("good.ini"));

  ASSERT_FALSE(edit.SetGroupValue("12", "Popularity", "1"));
  ASSERT_FALSE(edit.SetGroupValue("12", "MinOdd", "1.8"));
  ASSERT_FALSE(edit.SetGroupValue("12", "Plus", "0"));
  ASSERT_EQ(edit.MissingForNewGroups().size(), 1u);  // a Plus of 0 stakes nothing
  ASSERT_FALSE(edit.SetGroupValue("12", "Plus", "1000"));
  ASSERT_FALSE(edit.SetGroupValue("12", "PN", "30000"));
  EXPECT_TRUE(edit.Save(env_).saved);
  EXPECT_EQ(File(), Fixture("good.ini") +
                        "[Group12]\r\nActive=True\r\nType=W\r\nPopularity=1\r\nBb=0\r\nR=0\r\n"
                        "Step=0\r\nTotal=0\r\nBet=0\r\nOdd=0.0\r\nPlus=1000\r\nSkip=0\r\n"
                        "MinOdd=1.8\r\nMaxstep=0\r\nPN=30000\r\n");

  // Added by someone else between the read and the save: refused.
  env_.files[kIniPath] = Fixture("good.ini") + "[group12]\r\nPN=5\r\n";
  const std::string theirs = File();
  EXPECT_FALSE(edit.Save(env_).saved);
  EXPECT_EQ(File(), theirs);
}

TEST_F(CheckedSaveTest, AWriteProtectedFileRefusesTheSaveWithThePassesMessage) {
  const SettingsModel model = Model();
  env_.write_protected.insert(kIniPath);
  SettingsEdit edit(model, Context());
  ASSERT_FALSE(edit.SetGroupValue("3", "Type", "K"));
  EXPECT_THROW(edit.Save(env_), EIniFileException);
  EXPECT_EQ(File(), Fixture("good.ini"));
}

// good.ini without its group 3: the header, its comment, its keys and the
// blank line after them, up to the next header.
std::string WithoutGroup3(const std::string& file) {
  const std::size_t from = file.find("[Group3]\r\n");
  const std::size_t to = file.find("[Group\x93\x8C\x8B\x9E]");
  EXPECT_TRUE(from != std::string::npos && to != std::string::npos && from < to);
  return file.substr(0, from) + file.substr(to);
}

// A removed group leaves the file with every section of its name, so that
// no stale copy a hand edit left behind comes to life; everything else
// stays byte for byte, and the file checks clean.
TEST_F(CheckedSaveTest, ARemovedGroupTakesEverySectionOfItsNameAndNothingElse) {
  env_.files[kIniPath] = Fixture("good.ini") + "[group3]\r\nPN=7\r\n";
  const SettingsModel model = Model();
  ASSERT_EQ(model.FindGroup("3")->sections, 2);
  SettingsEdit edit(model, Context());
  // Staged before the removal: dropped with the group.
  ASSERT_FALSE(edit.SetGroupValue("3", "PN", "1"));
  ASSERT_FALSE(edit.ResetProgression("3"));
  ASSERT_FALSE(edit.SetOption("OKStep", "False"));
  ASSERT_FALSE(edit.RemoveGroup("3"));
  EXPECT_TRUE(edit.HasChanges());
  ASSERT_EQ(edit.Changes().size(), 1u);  // only the option's
  EXPECT_EQ(edit.Removed(), std::vector<std::string>{"Group3"});
  // The group is gone for the edit.
  EXPECT_TRUE(edit.SetGroupValue("3", "Type", "K"));
  EXPECT_TRUE(edit.ResetProgression("3"));
  EXPECT_TRUE(edit.RemoveGroup("3"));
  EXPECT_TRUE(edit.RemoveGroup("9"));

  ASSERT_TRUE(edit.Save(env_).saved);
  IniDocument expected(WithoutGroup3(Fixture("good.ini")));
  expected.Set("Options", "OKStep", "False");
  EXPECT_EQ(File(), expected.Bytes());
  // The journal keeps both sections as they were, line ends and all, in the
  // removal's row: nothing removed is lost for good.
  const std::string& file = Fixture("good.ini");
  const std::size_t from = file.find("[Group3]\r\n");
  const std::string group3 =
      file.substr(from, file.find("[Group\x93\x8C\x8B\x9E]") - from) + "[group3]\r\nPN=7\r\n";
  const std::vector<JournalRow> rows = ParseJournal(env_.files[JournalPathFor(kIniPath)]);
  const auto removal = std::find_if(rows.begin(), rows.end(), [](const JournalRow& r) {
    return r.Kind == JournalKind::kRemoved;
  });
  ASSERT_NE(removal, rows.end());
  EXPECT_EQ(removal->Group, "3");
  EXPECT_EQ(removal->Note.find_first_of("\r\n"), std::string::npos) << "one line of the journal";
  EXPECT_EQ(UnescapedLines(removal->Note), group3);
  const SettingsModel after = Model();
  ASSERT_EQ(after.Groups().size(), 1u);
  EXPECT_EQ(after.Groups()[0].name, "\x93\x8C\x8B\x9E");
  EXPECT_TRUE(CheckSettings(after, Context()).empty());
}

// A group added and removed before a save never reaches the file; a removed
// name can be added anew, and is then written after the old sections went.
TEST_F(CheckedSaveTest, ANewGroupRemovedIsDroppedAndARemovedNameCanBeAddedAnew) {
  const SettingsModel model = Model();
  SettingsEdit edit(model, Context());
  ASSERT_FALSE(edit.AddGroup("12"));
  ASSERT_FALSE(edit.SetGroupValue("12", "Type", "W"));
  ASSERT_FALSE(edit.RemoveGroup("12"));
  EXPECT_FALSE(edit.HasChanges());
  EXPECT_TRUE(edit.MissingForNewGroups().empty());

  ASSERT_FALSE(edit.RemoveGroup("3"));
  ASSERT_FALSE(edit.AddGroup("3"));
  for (const auto& [key, value] :
       {std::pair{"Type", "T"}, {"Popularity", "1"}, {"MinOdd", "3.0"}, {"Plus", "500"}}) {
    ASSERT_FALSE(edit.SetGroupValue("3", key, value));
  }
  ASSERT_TRUE(edit.Save(env_).saved);
  EXPECT_EQ(File(), WithoutGroup3(Fixture("good.ini")) +
                        "[Group3]\r\nActive=True\r\nType=T\r\nPopularity=1\r\nBb=0\r\nR=0\r\n"
                        "Step=0\r\nTotal=0\r\nBet=0\r\nOdd=0.0\r\nPlus=500\r\nSkip=0\r\n"
                        "MinOdd=3.0\r\nMaxstep=0\r\nPN=0\r\n");
}

// A removal is planned on the group as it was read: a pass that booked a
// result between the read and the save's lock, or any change of the group's
// settings, refuses it whole, with both values of every key that moved.
TEST_F(CheckedSaveTest, ARemovalIsRefusedWhenThePassOrTheSettingsMovedMeanwhile) {
  {
    SCOPED_TRACE("a pass");
    const SettingsModel model = Model();
    MemEnv expected_env = env_;
    CommitPass(expected_env);
    InterleavingEnv racing(env_, [this] { CommitPass(env_); });
    SettingsEdit edit(model, Context());
    ASSERT_FALSE(edit.RemoveGroup("3"));
    const SaveOutcome outcome = edit.Save(racing);
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(File(), expected_env.files[kIniPath]);  // the pass's file, byte for byte
    std::vector<std::string> keys;
    for (const CheckedBatch::Mismatch& m : outcome.changed) keys.push_back(m.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"R", "Step", "Total", "Bet", "Odd", "PN"}));
    std::string text;
    for (const std::string& line : outcome.messages) text += line + "\n";
    for (const char* part : {"[Group3] PN", "'50000'", "'49600'", "[Group3] Odd", "'6.1'", "'8.5'"}) {
      EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
  }
  struct Case {
    const char* key;
    const char* on_disk;
  };
  for (const Case& c : {Case{"Type", "K"}, Case{"MinOdd", "2.5"}, Case{"Active", "False"},
                        Case{"Skip", "1"}, Case{"Maxstep", "9"}}) {
    SCOPED_TRACE(c.key);
    env_.files[kIniPath] = Fixture("good.ini");
    const SettingsModel model = Model();
    env_.files[kIniPath] = Edited({{c.key, c.on_disk}});
    const std::string moved = File();
    SettingsEdit edit(model, Context());
    ASSERT_FALSE(edit.RemoveGroup("3"));
    const SaveOutcome outcome = edit.Save(env_);
    EXPECT_FALSE(outcome.saved);
    ASSERT_EQ(outcome.changed.size(), 1u);
    EXPECT_EQ(outcome.changed[0].key, c.key);
    EXPECT_EQ(outcome.changed[0].found, c.on_disk);
    EXPECT_EQ(File(), moved);
  }
}

// The batch itself: expectations of missing keys, names in any letter case,
// and a batch that only compares.
TEST(CheckedBatchTest, ExpectationsAreComparedAsTheReaderReadsTheFile) {
  MemEnv env;
  env.files[kIniPath] = "[group3]\r\npn = \" 50\"\r\n";
  CheckedBatch batch(env, kIniPath);
  batch.Expect("Group3", "PN", " 50");
  batch.Expect("Group3", "Type", std::nullopt);
  EXPECT_TRUE(batch.Apply().empty());  // nothing staged: only compared
  EXPECT_EQ(env.files[kIniPath], "[group3]\r\npn = \" 50\"\r\n");

  batch.Expect("GROUP3", "Step", "0");
  batch.WriteString("Group3", "Type", "U");
  const auto mismatches = batch.Apply();
  ASSERT_EQ(mismatches.size(), 1u);
  EXPECT_EQ(mismatches[0].key, "Step");
  EXPECT_EQ(mismatches[0].found, std::nullopt);
  EXPECT_EQ(env.files[kIniPath], "[group3]\r\npn = \" 50\"\r\n");
  EXPECT_EQ(env.locks_held, 0);

  EXPECT_THROW(batch.WriteString("Group3", "Type", "U\r\n[Group4]"), EIniFileException);
}

// Removals and keys of one batch go in one write, in the order staged, or
// not at all.
TEST(CheckedBatchTest, RemovalsAndKeysAreWrittenTogetherOrNotAtAll) {
  MemEnv env;
  const std::string file = "; top\r\n\r\n[A]\r\nk=1\r\n[B]\n[a]\rk=3\r\n[C]\r\n";
  env.files[kIniPath] = file;
  CheckedBatch refused(env, kIniPath);
  refused.Expect("A", "k", "2");
  refused.RemoveSection("a");
  refused.WriteString("B", "k", "5");
  ASSERT_EQ(refused.Apply().size(), 1u);
  EXPECT_EQ(env.files[kIniPath], file);

  CheckedBatch batch(env, kIniPath);
  batch.Expect("A", "k", "1");
  batch.RemoveSection("a");
  batch.WriteString("B", "k", "5");
  batch.WriteString("A", "k", "6");  // after the removal: a new section
  EXPECT_TRUE(batch.Apply().empty());
  EXPECT_EQ(env.files[kIniPath], "; top\r\n\r\n[B]\nk=5\r\n[C]\r\n[A]\r\nk=6\r\n");
  EXPECT_EQ(env.locks_held, 0);

  EXPECT_THROW(batch.RemoveSection("A]\r\n[B"), EIniFileException);
  env.write_protected.insert(kIniPath);
  CheckedBatch protected_file(env, kIniPath);
  protected_file.RemoveSection("B");
  const std::string before = env.files[kIniPath];
  EXPECT_THROW(protected_file.Apply(), EIniFileException);
  EXPECT_EQ(env.files[kIniPath], before);
}

}  // namespace
}  // namespace korvu
