// The settings program's model of the file: every group in file order with
// its ledger exactly as a pass reads it, and the options.
#include "envset/SettingsModel.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Exceptions.h"
#include "base/RunState.h"
#include "env/test/MemEnv.h"
#include "envset/envset_support.h"
#include "ledger/SettingsBatches.h"

namespace korvu {
namespace {

using envset_test::Fixture;
using envset_test::kIniPath;

TEST(SettingsModelTest, GroupsComeInFileOrderWithTheLedgerAPassReads) {
  MemEnv env("/opt/korvu/KorvuEnvSet.exe");
  env.files[kIniPath] = Fixture("good.ini");
  const SettingsModel model = SettingsModel::Load(env, kIniPath);
  ASSERT_EQ(model.Groups().size(), 2u);
  EXPECT_EQ(model.Groups()[0].name, "3");
  EXPECT_EQ(model.Groups()[0].line, 6);
  EXPECT_EQ(model.Groups()[1].name, "\x93\x8C\x8B\x9E");  // 東京
  EXPECT_EQ(model.OKStep(), "True");
  EXPECT_EQ(model.VontaroRead(), "/data/vote/");

  // Each row is what LoadRun itself gives a pass of that group.
  for (const GroupRow& row : model.Groups()) {
    TRunState run;
    run.SettingsPath = kIniPath;
    run.SectionName = GroupSection(row.name);
    LoadRun(run, env);
    EXPECT_EQ(row.ledger, run.Ledger) << row.name;
  }
  const TGroupLedger& tokyo = model.Groups()[1].ledger;
  EXPECT_EQ(tokyo.Plus, 500);     // 0x1F4
  EXPECT_EQ(tokyo.MinOdd, " 1.5");  // the quotes kept the blank
  EXPECT_EQ(tokyo.PN, -3200);
}

TEST(SettingsModelTest, OnlyTheFirstOfTwoSectionsOfANameIsAGroup) {
  const SettingsModel model = SettingsModel::FromBytes(kIniPath, Fixture("duplicates.ini"));
  ASSERT_EQ(model.Groups().size(), 1u);
  EXPECT_EQ(model.Groups()[0].ledger.PN, 50000);  // not the second key, not the second section
  // A pass with $g 3 reads it, whatever the letter case on file.
  ASSERT_NE(model.FindGroup("3"), nullptr);
  EXPECT_EQ(model.FindGroup("03"), nullptr);
  const SettingsModel lower = SettingsModel::FromBytes(kIniPath, "[gROUP7]\r\nPN=5\r\n");
  ASSERT_NE(lower.FindGroup("7"), nullptr);
  EXPECT_EQ(lower.FindGroup("7")->section, "gROUP7");
  EXPECT_EQ(lower.FindGroup("7")->ledger.PN, 5);
}

TEST(SettingsModelTest, AnIntegerKeyReadsAsItselfOnlyWhenThePassConvertsIt) {
  const SettingsModel model = SettingsModel::FromBytes(
      kIniPath, "[Group1]\r\nPN=50000 ; balance\r\nTotal=0x1F4\r\nBet=0\r\nStep=\r\n");
  int32_t value = -1;
  EXPECT_FALSE(model.ReadsAsInteger("Group1", "PN", &value));
  EXPECT_TRUE(model.ReadsAsInteger("Group1", "Total", &value));
  EXPECT_EQ(value, 500);
  EXPECT_TRUE(model.ReadsAsInteger("Group1", "Bet", &value));
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(model.ReadsAsInteger("Group1", "Step", &value));
  EXPECT_FALSE(model.ReadsAsInteger("Group1", "R", &value));  // missing
}

TEST(SettingsModelTest, AMissingFileIsEmptyAndAnUnreadableOneIsRefused) {
  MemEnv env("/opt/korvu/KorvuEnvSet.exe");
  const SettingsModel empty = SettingsModel::Load(env, kIniPath);
  EXPECT_FALSE(empty.Exists());
  EXPECT_TRUE(empty.Groups().empty());

  env.files[kIniPath] = "[Group1]\r\n";
  env.unreadable.insert(kIniPath);
  EXPECT_THROW(SettingsModel::Load(env, kIniPath), EIniFileException);
}

}  // namespace
}  // namespace korvu
