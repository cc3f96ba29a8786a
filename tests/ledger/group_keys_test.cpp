// The table of a group's keys against what the settings file's reader and
// writer do with them, and the reset of a progression.
#include "ledger/GroupKeys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ledger/IniDocument.h"
#include "ledger/SettingsBatches.h"

namespace korvu {
namespace {

// A ledger whose every member holds a value of its own, so that a row
// pointing at the wrong member shows.
TGroupLedger DistinctLedger() {
  TGroupLedger l;
  l.Active = "True";
  l.Type = "U";
  l.Popularity = 2;
  l.Bb = 3;
  l.R = 4;
  l.Step = 5;
  l.Total = 6;
  l.Bet = 7;
  l.Odd = "8.5";
  l.Plus = 9;
  l.Skip = 10;
  l.MinOdd = "1.5";
  l.Maxstep = 11;
  l.PN = 12;
  return l;
}

TEST(GroupKeysTest, EveryRowIsOneMemberAndTheFileReadsBackWhatItWrote) {
  std::set<std::string_view> names;
  for (const GroupKey& key : kGroupKeys) {
    EXPECT_NE(key.Text == nullptr, key.Number == nullptr) << key.Name;
    names.insert(key.Name);
    EXPECT_EQ(FindGroupKey(key.Name), &key);
  }
  EXPECT_EQ(names.size(), kGroupKeys.size());
  EXPECT_EQ(FindGroupKey("pn"), nullptr);  // exact names only

  const TGroupLedger ledger = DistinctLedger();
  IniDocument document;
  SetGroupSection(document, "A", ledger);
  EXPECT_EQ(ReadGroupLedger(IniDocument(document.Bytes()), "A"), ledger);
  for (const GroupKey& key : kGroupKeys) {
    EXPECT_EQ(document.Find("GroupA", key.Name), KeyValue(ledger, key)) << key.Name;
  }
}

TEST(GroupKeysTest, AMissingGroupReadsAsTheReadersDefaults) {
  const TGroupLedger read = ReadGroupLedger(IniDocument("[GroupB]\r\nPN=5\r\n"), "A");
  for (const GroupKey& key : kGroupKeys) {
    EXPECT_EQ(KeyValue(read, key), key.IsText() ? "" : "0") << key.Name;
  }
}

TEST(GroupKeysTest, AResetGivesUpWhatWasToBeWonBackAndKeepsTheRest) {
  TGroupLedger ledger = DistinctLedger();
  ResetProgression(ledger);
  TGroupLedger expected = DistinctLedger();
  expected.Step = 0;
  expected.Total = 0;
  expected.Bet = 0;
  expected.Odd = "0.0";
  EXPECT_EQ(ledger, expected);
}

}  // namespace
}  // namespace korvu
