// The settings window's form, in memory: what the rows show, that typed
// values go through the checks and a refused one is shown beside its field
// with nothing saved, that a save writes only the changed keys, that a save
// racing a pass is refused with both values and the file read anew, and the
// questions asked before a reset and before closing with unsaved changes.
#include "ui/envset/EnvSetForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <set>
#include <string>

#include "base/RunState.h"
#include "env/test/MemEnv.h"
#include "support/pass_on_file.h"
#include "envset/EnvSetTexts.h"
#include "envset/FileCheck.h"
#include "envset/History.h"
#include "envset/Risk.h"
#include "envset/envset_support.h"
#include "ledger/IniDocument.h"
#include "ledger/SettingsBatches.h"
#include "ui/envset/EnvSetWindowTexts.h"

namespace korvu {
namespace {

using envset_test::Context;
using envset_test::Fixture;
using envset_test::kIniPath;

// Answers the form's questions from a list (No when it runs out) and keeps
// what was asked and told.
class ScriptedPrompts : public EnvSetPrompts {
 public:
  bool Confirm(const std::string& message, Default answer) override {
    asked.push_back(message);
    defaults.push_back(answer);
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  void Inform(const std::string& message) override { told.push_back(message); }
  std::optional<std::string> ChooseFolder(const std::string&) override { return folder; }
  void ShowHistory(const std::string& caption, const std::vector<std::string>& lines,
                   const std::vector<long long>& balances) override {
    history.push_back({caption, lines, balances});
  }

  std::deque<bool> answers;
  std::vector<std::string> asked, told;
  std::vector<Default> defaults;  // of each question asked
  std::optional<std::string> folder;
  struct History {
    std::string caption;
    std::vector<std::string> lines;
    std::vector<long long> balances;
  };
  std::vector<History> history;
};

bool Holds(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

class EnvSetFormTest : public testing::Test {
 protected:
  EnvSetFormTest() : env_("/opt/korvu/KorvuEnvSet.exe") {
    env_.files[kIniPath] = Fixture("good.ini");
  }
  std::string File() { return env_.files[kIniPath]; }
  // The fixture with keys set by the reader's own edit.
  std::string Edited(std::initializer_list<std::tuple<const char*, const char*, const char*>> keys) {
    IniDocument d(Fixture("good.ini"));
    for (const auto& [s, k, v] : keys) d.Set(s, k, v);
    return d.Bytes();
  }
  EnvSetForm Form() { return EnvSetForm(env_, kIniPath, Context({"/data/vote/", "/data/other/"})); }

  MemEnv env_;
  ScriptedPrompts prompts_;
};

// History opens the selected group's rows of the journal in a window of its
// own, with the balance of each row for the chart; it writes nothing.
TEST_F(EnvSetFormTest, HistoryShowsTheSelectedGroupsJournalRowsAndBalances) {
  EnvSetForm form = Form();
  form.Press(EnvAction::kHistory, prompts_);  // no journal yet
  ASSERT_EQ(prompts_.history.size(), 1u);
  EXPECT_TRUE(prompts_.history[0].balances.empty());
  ASSERT_EQ(prompts_.history[0].lines.size(), 1u);
  EXPECT_TRUE(Holds(prompts_.history[0].lines[0], "(no journal)"));

  form.SetFieldText(EnvField::kPN, "70000");
  form.Press(EnvAction::kBalance, prompts_);
  form.Press(EnvAction::kSave, prompts_);  // the journal begins: carried rows, then the save's
  const std::string saved = File();
  form.Press(EnvAction::kHistory, prompts_);
  ASSERT_EQ(prompts_.history.size(), 2u);
  const ScriptedPrompts::History& shown = prompts_.history[1];
  EXPECT_TRUE(Holds(shown.caption, "[Group3]")) << shown.caption;
  EXPECT_EQ(shown.lines, HistoryLines(ReadGroupHistory(env_, kIniPath, "3"), "3"));
  EXPECT_EQ(shown.balances, (std::vector<long long>{50000, 70000}));
  EXPECT_EQ(File(), saved);

  ASSERT_TRUE(form.Select(1));  // 東京: only its carried row
  form.Press(EnvAction::kHistory, prompts_);
  ASSERT_EQ(prompts_.history.size(), 3u);
  EXPECT_EQ(prompts_.history[2].balances, (std::vector<long long>{-3200}));
}

// An existing group keeps its name: a changed name is refused beside the
// field, not dropped without a word, and the same name typed for Add makes
// a new group.
TEST_F(EnvSetFormTest, AChangedNameIsRefusedAndAddMakesTheNewGroup) {
  EnvSetForm form = Form();
  form.SetFieldText(EnvField::kName, "7");
  form.SetFieldText(EnvField::kPlus, "2000");
  form.Press(EnvAction::kSave, prompts_);
  EXPECT_EQ(form.Problem(EnvField::kName), envwin::kNoRename);
  EXPECT_EQ(File(), Fixture("good.ini"));
  EXPECT_EQ(form.Rows()[0][0], "3");

  form.Press(EnvAction::kAdd, prompts_);  // group 3 takes its Plus, then 7 is added
  EXPECT_TRUE(form.Problem(EnvField::kName).empty()) << form.Problem(EnvField::kName);
  ASSERT_EQ(form.Rows().size(), 3u);
  EXPECT_EQ(form.Rows()[2][0], "7");
  EXPECT_EQ(form.Rows()[0][4], "2000");
}

// What --check finds on file shows in the window: beside the field of the
// group shown, and counted in the message.
TEST_F(EnvSetFormTest, TheChecksFindingsShowBesideTheFieldsTheyConcern) {
  env_.files[kIniPath] = Edited({{"Group3", "Type", "u"}, {"Group3", "Popularity", "9"}});
  EnvSetForm form = Form();
  EXPECT_EQ(form.FieldText(EnvField::kType), "u");
  EXPECT_TRUE(Holds(form.Problem(EnvField::kType), "'u'")) << form.Problem(EnvField::kType);
  EXPECT_TRUE(Holds(form.Problem(EnvField::kPopularity), "9")) << form.Problem(EnvField::kPopularity);
  EXPECT_TRUE(form.Problem(EnvField::kPlus).empty()) << form.Problem(EnvField::kPlus);
  const auto findings = CheckSettings(SettingsModel::Load(env_, kIniPath), Context({"/data/vote/"}));
  const auto passes = std::count_if(findings.begin(), findings.end(), [](const Finding& f) {
    return f.effect == Finding::Effect::kPass;
  });
  EXPECT_TRUE(Holds(form.Message(), Fill(envwin::kFileHasProblems, {std::to_string(passes)})))
      << form.Message();
}

TEST_F(EnvSetFormTest, RowsShowEveryGroupWithItsBetTypeAndProgression) {
  EnvSetForm form = Form();
  const auto rows = form.Rows();
  ASSERT_EQ(rows.size(), 2u);
  const std::vector<std::string> group3 = {
      "3", std::string(envwin::kOn), std::string(envwin::kUmaren), "2", "1000", "2.0", "(0)",
      "2", "1500", "600", "6.1", "4", "50000"};
  EXPECT_EQ(rows[0], group3);
  // Keys a pass reads as 0 because the file lacks them; Odd and MinOdd are no integers.
  EXPECT_EQ(rows[1][7], "(0)");   // Step
  EXPECT_EQ(rows[1][11], "(0)");  // R
  EXPECT_EQ(rows[1][10], "");     // Odd
  EXPECT_EQ(rows[1][1], envwin::kOff);
  EXPECT_EQ(rows[1][2], envwin::kWide);
  EXPECT_EQ(form.Selected(), 0);
  EXPECT_EQ(form.FieldText(EnvField::kPlus), "1000");
  EXPECT_EQ(form.FieldText(EnvField::kVontaroRead), "/data/vote/");
  EXPECT_FALSE(form.HasUnsaved());
}

// A check box shows what a pass makes of the value: "false" keeps a group
// on, "true" is no confirm mode.
TEST_F(EnvSetFormTest, CheckBoxesShowTheValueAsAPassReadsIt) {
  env_.files[kIniPath] = Edited({{"Group3", "Active", "false"}, {"Options", "OKStep", "true"}});
  EnvSetForm form = Form();
  EXPECT_TRUE(form.FieldChecked(EnvField::kActive));
  EXPECT_FALSE(form.FieldChecked(EnvField::kOKStep));
  EXPECT_EQ(form.Rows()[0][1], std::string(envwin::kOn) + " (false)");
  form.Press(EnvAction::kToggle, prompts_);  // off, as it reads
  EXPECT_EQ(form.FieldText(EnvField::kActive), "False");
  EXPECT_FALSE(form.FieldChecked(EnvField::kActive));
  ASSERT_TRUE(form.Select(1));
  EXPECT_FALSE(form.FieldChecked(EnvField::kActive));  // Active=False
}

TEST_F(EnvSetFormTest, ASaveWritesOnlyTheChangedKeysAndReadsTheFileAnew) {
  EnvSetForm form = Form();
  form.SetFieldText(EnvField::kPlus, " 2000 ");
  form.SetFieldText(EnvField::kType, "K");
  form.SetFieldText(EnvField::kOKStep, "False");
  EXPECT_TRUE(form.HasUnsaved());
  form.Press(EnvAction::kSave, prompts_);
  EXPECT_EQ(File(), Edited({{"Group3", "Type", "K"}, {"Group3", "Plus", "2000"},
                            {"Options", "OKStep", "False"}}));
  EXPECT_TRUE(Holds(form.Message(), envtexts::kSaved)) << form.Message();
  EXPECT_FALSE(form.HasUnsaved());
  EXPECT_EQ(form.Rows()[0][2], envwin::kWide);
  EXPECT_EQ(form.FieldText(EnvField::kPlus), "2000");
  EXPECT_TRUE(prompts_.asked.empty());
}

// A refused value stays in its field with the reason beside it; nothing at
// all is saved, not even the values that passed.
TEST_F(EnvSetFormTest, ARefusedValueIsShownBesideItsFieldAndNothingIsSaved) {
  struct Case {
    EnvField field;
    const char* text;
    std::string_view reason_part;
  };
  const Case cases[] = {
      {EnvField::kPopularity, "6", "1 \x82\xA9\x82\xE7 5"},
      {EnvField::kPlus, "1000 ; profit", "'1000 ; profit'"},
      {EnvField::kPN, "2147483648", "'2147483648'"},
      {EnvField::kMinOdd, "0.9", "'0.9'"},
      {EnvField::kType, "X", "'X'"},
      {EnvField::kActive, "true", "'true'"},
      {EnvField::kVontaroRead, "/data/none/", "/data/none/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EnvSetForm form = Form();
    form.SetFieldText(EnvField::kMaxstep, "9");  // valid, but goes nowhere either
    form.SetFieldText(c.field, c.text);
    form.Press(EnvAction::kSave, prompts_);
    EXPECT_EQ(File(), Fixture("good.ini"));
    EXPECT_TRUE(Holds(form.Problem(c.field), c.reason_part)) << form.Problem(c.field);
    EXPECT_EQ(form.FieldText(c.field), c.text);
    EXPECT_TRUE(form.Problem(EnvField::kMaxstep).empty());
    EXPECT_TRUE(Holds(form.Message(), envtexts::kNothingSaved));
    // Mended, the same form saves.
    form.SetFieldText(c.field, c.field == EnvField::kVontaroRead ? "/data/other/" : "3");
    if (c.field == EnvField::kType) form.SetFieldText(c.field, "T");
    if (c.field == EnvField::kActive) form.SetFieldText(c.field, "False");
    form.Press(EnvAction::kSave, prompts_);
    EXPECT_TRUE(form.Problem(c.field).empty()) << form.Problem(c.field);
    EXPECT_TRUE(Holds(form.Message(), envtexts::kSaved)) << form.Message();
    env_.files[kIniPath] = Fixture("good.ini");
  }
}

// A pass that booked a result after the window read the file: the save of a
// key it moved is refused with both values, the pass's keys survive, and the
// window shows the file as it is now.
TEST_F(EnvSetFormTest, ASaveThatRacesAPassIsRefusedWithBothValuesAndReloads) {
  EnvSetForm form = Form();
  TRunState run;
  run.Arg_g = "3";
  run.SettingsPath = kIniPath;
  run.SectionName = GroupSection("3");
  LoadRun(run, env_);
  run.Ledger.Step += 1;
  run.Ledger.Bet = 400;
  run.Ledger.PN -= 400;
  test::WriteCommitKeys(run, env_);
  const std::string after_pass = File();

  form.SetFieldText(EnvField::kPN, "60000");
  form.Press(EnvAction::kBalance, prompts_);
  form.Press(EnvAction::kSave, prompts_);
  EXPECT_EQ(File(), after_pass);
  ASSERT_EQ(prompts_.told.size(), 1u);
  const std::string& told = prompts_.told[0];
  EXPECT_TRUE(Holds(told, "[Group3] PN")) << told;
  EXPECT_TRUE(Holds(told, "'50000'")) << told;
  EXPECT_TRUE(Holds(told, "'49600'")) << told;
  EXPECT_TRUE(Holds(told, "'60000'")) << told;
  EXPECT_TRUE(Holds(form.Message(), "'49600'"));
  EXPECT_EQ(form.Rows()[0][12], "49600");
  EXPECT_EQ(form.FieldText(EnvField::kPN), "49600");
  EXPECT_FALSE(form.HasUnsaved());
}

// Only the moved group's changes go with a refused save: those of the other
// groups and the options are staged again on the file as it is now, shown
// as changed and not saved, and the next save writes them.
TEST_F(EnvSetFormTest, ARefusedSaveKeepsTheChangesThatConflictWithNothing) {
  EnvSetForm form = Form();
  form.SetFieldText(EnvField::kPlus, "2000");  // group 3, which the pass moves
  form.Press(EnvAction::kApply, prompts_);
  ASSERT_TRUE(form.Select(1));  // 東京
  form.SetFieldText(EnvField::kPlus, "700");
  form.SetFieldText(EnvField::kOKStep, "False");
  form.Press(EnvAction::kApply, prompts_);
  TRunState run;
  run.Arg_g = "3";
  run.SettingsPath = kIniPath;
  run.SectionName = GroupSection("3");
  LoadRun(run, env_);
  run.Ledger.PN -= 400;
  test::WriteCommitKeys(run, env_);
  env_.files[kIniPath] = [&] {  // and the pass's group's Plus, by hand
    IniDocument d(File());
    d.Set("Group3", "Plus", "1500");
    return d.Bytes();
  }();
  const std::string after_pass = File();

  form.Press(EnvAction::kSave, prompts_);
  EXPECT_EQ(File(), after_pass);
  ASSERT_EQ(prompts_.told.size(), 1u);
  EXPECT_TRUE(form.HasUnsaved());
  EXPECT_TRUE(Holds(form.Message(), envwin::kChanged)) << form.Message();
  EXPECT_EQ(form.FieldText(EnvField::kName), "\x93\x8C\x8B\x9E") << "the same group selected";
  EXPECT_EQ(form.FieldText(EnvField::kPlus), "700");
  EXPECT_EQ(form.Rows()[0][4], "1500") << "group 3's change went with the refusal";

  form.Press(EnvAction::kSave, prompts_);
  IniDocument expected(after_pass);
  expected.Set("Group\x93\x8C\x8B\x9E", "Plus", "700");
  expected.Set("Options", "OKStep", "False");
  EXPECT_EQ(File(), expected.Bytes());
  EXPECT_FALSE(form.HasUnsaved());
}

TEST_F(EnvSetFormTest, AResetShowsWhatIsLostAndHappensOnlyWhenConfirmed) {
  EnvSetForm form = Form();
  form.Press(EnvAction::kReset, prompts_);  // answered No
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.defaults[0], EnvSetPrompts::Default::kNo) << "Enter must not reset";
  for (const char* lost : {"Step 2", "Total 1500", "Bet 600", "Odd 6.1"}) {
    EXPECT_TRUE(Holds(prompts_.asked[0], lost)) << prompts_.asked[0];
  }
  EXPECT_FALSE(form.HasUnsaved());
  prompts_.answers = {true};
  form.Press(EnvAction::kReset, prompts_);
  EXPECT_EQ(form.Rows()[0][7], "0");
  form.Press(EnvAction::kSave, prompts_);
  EXPECT_EQ(File(), Edited({{"Group3", "Step", "0"}, {"Group3", "Total", "0"},
                            {"Group3", "Bet", "0"}, {"Group3", "Odd", "0.0"}}));
}

// good.ini without its group 3, up to the next header.
std::string WithoutGroup3(const std::string& file) {
  const std::size_t from = file.find("[Group3]\r\n");
  const std::size_t to = file.find("[Group\x93\x8C\x8B\x9E]");
  EXPECT_TRUE(from != std::string::npos && to != std::string::npos && from < to);
  return file.substr(0, from) + file.substr(to);
}

// Removing a group asks first, naming it with the progression and balance
// that go with it; it leaves the rows at once and the file at the save,
// taking what was typed and staged for it along.
TEST_F(EnvSetFormTest, ARemovedGroupIsGoneAfterTheQuestionAndTheSave) {
  EnvSetForm form = Form();
  form.SetFieldText(EnvField::kPN, "70000");
  form.Press(EnvAction::kBalance, prompts_);  // staged, then lost with the group
  form.SetFieldText(EnvField::kPlus, "5");    // typed only
  form.Press(EnvAction::kRemove, prompts_);   // answered No
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.defaults[0], EnvSetPrompts::Default::kNo) << "Enter must not remove";
  const std::string& question = prompts_.asked[0];
  for (const char* part : {"'3'", "Step 2", "Total 1500", "Bet 600", "Odd 6.1", "R 4",
                           "PN 50000"}) {
    EXPECT_TRUE(Holds(question, part)) << part << "\n" << question;
  }
  EXPECT_EQ(form.Rows().size(), 2u);

  prompts_.answers = {true};
  form.Press(EnvAction::kRemove, prompts_);
  ASSERT_EQ(form.Rows().size(), 1u);
  EXPECT_EQ(form.Rows()[0][0], "\x93\x8C\x8B\x9E");
  EXPECT_EQ(form.Selected(), 0);
  EXPECT_EQ(form.FieldText(EnvField::kName), "\x93\x8C\x8B\x9E");
  EXPECT_EQ(form.FieldText(EnvField::kPlus), "0x1F4");
  EXPECT_TRUE(form.HasUnsaved());
  EXPECT_EQ(File(), Fixture("good.ini"));  // not before the save

  form.Press(EnvAction::kSave, prompts_);
  EXPECT_EQ(File(), WithoutGroup3(Fixture("good.ini")));
  EXPECT_TRUE(Holds(form.Message(), envtexts::kSaved)) << form.Message();
  EXPECT_TRUE(Holds(form.Message(), envtexts::kRemoved)) << form.Message();
  EXPECT_EQ(form.Rows().size(), 1u);
  EXPECT_FALSE(form.HasUnsaved());

  // The last group: no row is left to select.
  prompts_.answers = {true};
  form.Press(EnvAction::kRemove, prompts_);
  EXPECT_TRUE(form.Rows().empty());
  EXPECT_EQ(form.Selected(), -1);
  EXPECT_EQ(form.FieldText(EnvField::kName), "");
  form.Press(EnvAction::kRemove, prompts_);
  EXPECT_TRUE(Holds(form.Message(), envwin::kNoGroupSelected));
}

// Of two sections of a name, the question says that both go; a group added
// in the window and removed again leaves nothing to save.
TEST_F(EnvSetFormTest, TheQuestionCountsDuplicatesAndANewGroupIsOnlyDropped) {
  env_.files[kIniPath] = Fixture("good.ini") + "[group3]\r\nPN=7\r\n";
  EnvSetForm form = Form();
  form.Press(EnvAction::kRemove, prompts_);
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_TRUE(Holds(prompts_.asked[0], Fill(envtexts::kRemoveDuplicates, {"2"})))
      << prompts_.asked[0];

  form.SetFieldText(EnvField::kName, "7");
  form.Press(EnvAction::kAdd, prompts_);
  ASSERT_EQ(form.Rows().size(), 3u);
  prompts_.answers = {true};
  form.Press(EnvAction::kRemove, prompts_);
  EXPECT_EQ(form.Rows().size(), 2u);
  EXPECT_EQ(form.Selected(), 1);
  EXPECT_FALSE(form.HasUnsaved());
}

// A pass that booked a result after the window read the file: the removal
// is refused with both values, the pass's file stays, and the group is back.
TEST_F(EnvSetFormTest, ARemovalThatRacesAPassIsRefusedAndTheGroupComesBack) {
  EnvSetForm form = Form();
  TRunState run;
  run.Arg_g = "3";
  run.SettingsPath = kIniPath;
  run.SectionName = GroupSection("3");
  LoadRun(run, env_);
  run.Ledger.Step += 1;
  run.Ledger.PN -= 400;
  test::WriteCommitKeys(run, env_);
  const std::string after_pass = File();

  prompts_.answers = {true};
  form.Press(EnvAction::kRemove, prompts_);
  form.Press(EnvAction::kSave, prompts_);
  EXPECT_EQ(File(), after_pass);
  ASSERT_EQ(prompts_.told.size(), 1u);
  EXPECT_TRUE(Holds(prompts_.told[0], "[Group3] PN")) << prompts_.told[0];
  EXPECT_TRUE(Holds(prompts_.told[0], "'50000'")) << prompts_.told[0];
  EXPECT_TRUE(Holds(prompts_.told[0], "'49600'")) << prompts_.told[0];
  ASSERT_EQ(form.Rows().size(), 2u);
  EXPECT_EQ(form.Rows()[0][12], "49600");
  EXPECT_FALSE(form.HasUnsaved());
}

TEST_F(EnvSetFormTest, ToggleSwitchesTheSelectedGroup) {
  EnvSetForm form = Form();
  ASSERT_TRUE(form.Select(1));
  form.Press(EnvAction::kToggle, prompts_);
  EXPECT_EQ(form.Rows()[1][1], envwin::kOn);
  EXPECT_EQ(form.FieldText(EnvField::kActive), "True");
  form.Press(EnvAction::kSave, prompts_);
  const std::string section = "Group" + form.Rows()[1][0];
  EXPECT_EQ(File(), Edited({{section.c_str(), "Active", "True"}}));
}

TEST_F(EnvSetFormTest, ANewGroupNeedsItsSettingsBeforeItIsSaved) {
  EnvSetForm form = Form();
  form.SetFieldText(EnvField::kName, "7");
  form.Press(EnvAction::kAdd, prompts_);
  ASSERT_EQ(form.Rows().size(), 3u);
  EXPECT_EQ(form.Selected(), 2);
  form.Press(EnvAction::kSave, prompts_);
  EXPECT_EQ(File(), Fixture("good.ini"));
  EXPECT_FALSE(form.Problem(EnvField::kType).empty());
  EXPECT_FALSE(form.Problem(EnvField::kMinOdd).empty());
  EXPECT_FALSE(form.Problem(EnvField::kPlus).empty()) << "a Plus that stakes is needed";
  form.SetFieldText(EnvField::kType, "T");
  form.SetFieldText(EnvField::kPopularity, "1");
  form.SetFieldText(EnvField::kMinOdd, "3.0");
  form.SetFieldText(EnvField::kPlus, "0");
  form.Press(EnvAction::kSave, prompts_);
  EXPECT_EQ(File(), Fixture("good.ini")) << "a Plus of 0 stakes 0 yen";
  EXPECT_FALSE(form.Problem(EnvField::kPlus).empty());
  form.SetFieldText(EnvField::kPlus, "500");
  form.Press(EnvAction::kSave, prompts_);
  EXPECT_TRUE(Holds(form.Message(), envtexts::kSaved)) << form.Message();
  const std::string file = File();
  EXPECT_EQ(file.substr(0, Fixture("good.ini").size()), Fixture("good.ini"));
  EXPECT_TRUE(Holds(file, "[Group7]\r\nActive=True\r\nType=T\r\nPopularity=1\r\n")) << file;
  EXPECT_EQ(form.Rows().size(), 3u);  // now read from the file

  form.SetFieldText(EnvField::kName, "");
  form.Press(EnvAction::kAdd, prompts_);
  EXPECT_FALSE(form.Problem(EnvField::kName).empty());
  EXPECT_EQ(form.Rows().size(), 3u);
}

// A new user's first start: no settings file yet. The window opens empty,
// and a group and the instruction folder make the file.
TEST_F(EnvSetFormTest, WithoutASettingsFileTheFirstSaveMakesOne) {
  env_.files.erase(kIniPath);
  EnvSetForm form = Form();
  EXPECT_TRUE(form.Rows().empty());
  EXPECT_EQ(form.Selected(), -1);
  form.Press(EnvAction::kApply, prompts_);
  EXPECT_TRUE(Holds(form.Message(), envwin::kNoGroupSelected));
  form.SetFieldText(EnvField::kName, "1");
  form.Press(EnvAction::kAdd, prompts_);
  form.SetFieldText(EnvField::kType, "W");
  form.SetFieldText(EnvField::kPopularity, "3");
  form.SetFieldText(EnvField::kMinOdd, "1.5");
  form.SetFieldText(EnvField::kPlus, "1000");
  form.SetFieldText(EnvField::kPN, "30000");
  form.SetFieldText(EnvField::kVontaroRead, "/data/vote/");
  form.Press(EnvAction::kSave, prompts_);
  EXPECT_TRUE(Holds(form.Message(), envtexts::kSaved)) << form.Message();
  const SettingsModel model = SettingsModel::Load(env_, kIniPath);
  ASSERT_EQ(model.Groups().size(), 1u);
  EXPECT_EQ(model.Groups()[0].ledger.PN, 30000);
  EXPECT_EQ(model.VontaroRead(), "/data/vote/");
  EXPECT_EQ(form.Rows().size(), 1u);
}

TEST_F(EnvSetFormTest, AFolderWithoutItsSeparatorIsOfferedWithIt) {
  EnvSetForm form = Form();
  form.SetFieldText(EnvField::kVontaroRead, "/data/other");
  form.Press(EnvAction::kSave, prompts_);  // the offer declined
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.defaults[0], EnvSetPrompts::Default::kYes) << "taking the offer loses nothing";
  EXPECT_TRUE(Holds(prompts_.asked[0], "'/data/other/'")) << prompts_.asked[0];
  EXPECT_EQ(File(), Fixture("good.ini"));
  EXPECT_FALSE(form.Problem(EnvField::kVontaroRead).empty());
  prompts_.answers = {true};
  form.Press(EnvAction::kSave, prompts_);
  EXPECT_EQ(File(), Edited({{"Dir", "VontaroRead", "/data/other/"}}));

  // The chooser's folder comes without its separator.
  prompts_.folder = "/data/vote";
  form.Press(EnvAction::kBrowse, prompts_);
  EXPECT_EQ(form.FieldText(EnvField::kVontaroRead), "/data/vote/");
}

TEST_F(EnvSetFormTest, ClosingAsksOnlyWhenSomethingIsUnsaved) {
  {
    EnvSetForm form = Form();
    form.Press(EnvAction::kClose, prompts_);
    EXPECT_TRUE(form.Closed());
    EXPECT_TRUE(prompts_.asked.empty());
  }
  for (bool typed_only : {true, false}) {
    EnvSetForm form = Form();
    form.SetFieldText(EnvField::kPlus, "5");
    if (!typed_only) form.Press(EnvAction::kApply, prompts_);
    prompts_.asked.clear();
    prompts_.defaults.clear();
    form.Press(EnvAction::kClose, prompts_);  // No
    EXPECT_FALSE(form.Closed());
    EXPECT_EQ(prompts_.asked.size(), 1u);
    EXPECT_EQ(prompts_.defaults, std::vector{EnvSetPrompts::Default::kNo})
        << "Enter must not throw the changes away";
    prompts_.answers = {true};
    form.Press(EnvAction::kClose, prompts_);
    EXPECT_TRUE(form.Closed());
    EXPECT_EQ(File(), Fixture("good.ini"));
  }
}

TEST_F(EnvSetFormTest, AnotherRowIsSelectedOnlyWhenTheTypedValuesPass) {
  EnvSetForm form = Form();
  form.SetFieldText(EnvField::kPopularity, "0");
  EXPECT_FALSE(form.Select(1));
  EXPECT_EQ(form.Selected(), 0);
  EXPECT_FALSE(form.Problem(EnvField::kPopularity).empty());
  form.SetFieldText(EnvField::kPopularity, "4");
  EXPECT_TRUE(form.Select(1));
  EXPECT_EQ(form.FieldText(EnvField::kPopularity), "5");
  EXPECT_EQ(form.Rows()[0][3], "4");  // staged for group 3
  EXPECT_TRUE(form.HasUnsaved());
}

// --- The risk page ------------------------------------------------------

// Counts the run's notes from its thread, and waits for them.
class Notes {
 public:
  std::function<void()> Notifier() {
    return [this] {
      std::lock_guard<std::mutex> lock(mutex_);
      ++count_;
      cv_.notify_all();
    };
  }
  // Calls UpdateRisk after each note until done holds; fails after a minute
  // without one (a hung run), never for being slow.
  template <class Done>
  bool WaitFor(EnvSetForm& form, Done done) {
    for (;;) {
      form.UpdateRisk();
      if (done()) return true;
      std::unique_lock<std::mutex> lock(mutex_);
      const int seen = count_;
      if (!cv_.wait_for(lock, std::chrono::minutes(1), [&] { return count_ != seen; })) {
        return false;
      }
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int count_ = 0;
};

// The request takes the group's values as the fields stand, typed or
// staged, before any save; the bankroll is the balance unless one is typed.
TEST_F(EnvSetFormTest, TheRiskRequestTakesTheFieldsAsTheyStandUnsaved) {
  EnvSetForm form = Form();
  std::string why;
  std::optional<RiskRequest> request = form.RiskRequestNow(&why);
  ASSERT_TRUE(request) << why;
  EXPECT_EQ(request->Group, "3");
  EXPECT_EQ(request->Ledger.Plus, 1000);
  EXPECT_EQ(request->Ledger.Total, 1500);
  EXPECT_EQ(request->Bankroll, 50000);
  EXPECT_EQ(request->Days, 100);
  EXPECT_EQ(request->RacesPerDay, 12);
  EXPECT_EQ(request->SettingsPath, kIniPath);

  form.SetFieldText(EnvField::kPlus, " 2500 ");   // typed, not applied
  form.SetFieldText(EnvField::kMinOdd, "3.5");
  form.SetFieldText(EnvField::kPN, "80000");
  request = form.RiskRequestNow(&why);
  ASSERT_TRUE(request) << why;
  EXPECT_EQ(request->Ledger.Plus, 2500);
  EXPECT_EQ(request->Ledger.MinOdd, "3.5");
  EXPECT_EQ(request->Bankroll, 80000);  // the balance typed
  form.SetFieldText(EnvField::kBankroll, "120000");
  form.SetFieldText(EnvField::kDays, "30");
  form.SetFieldText(EnvField::kRacesPerDay, "8");
  request = form.RiskRequestNow(&why);
  ASSERT_TRUE(request) << why;
  EXPECT_EQ(request->Bankroll, 120000);
  EXPECT_EQ(request->Ledger.PN, 80000);
  EXPECT_EQ(request->Days, 30);
  EXPECT_EQ(request->RacesPerDay, 8);

  // Applied (staged) values count as well; nothing is written by any of it.
  form.Press(EnvAction::kApply, prompts_);
  ASSERT_TRUE(form.Select(1));
  ASSERT_TRUE(form.Select(0));
  request = form.RiskRequestNow(&why);
  ASSERT_TRUE(request) << why;
  EXPECT_EQ(request->Ledger.Plus, 2500);
  EXPECT_EQ(File(), Fixture("good.ini"));
}

TEST_F(EnvSetFormTest, NoRiskRequestForARefusedValueOrASeasonOutOfRange) {
  struct Case {
    EnvField field;
    const char* text;
    std::string_view reason;
  };
  const Case cases[] = {
      {EnvField::kPlus, "1000 ; profit", envwin::kRiskFixFields},
      {EnvField::kPopularity, "6", envwin::kRiskFixFields},
      {EnvField::kBankroll, "0", envwin::kRiskBadBankroll},
      {EnvField::kBankroll, "50,000", envwin::kRiskBadBankroll},
      {EnvField::kBankroll, "2147483648", envwin::kRiskBadBankroll},
      {EnvField::kDays, "0", "100,000"},
      {EnvField::kDays, "100001", "100,000"},
      {EnvField::kRacesPerDay, "13", "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EnvSetForm form = Form();
    form.SetFieldText(c.field, c.text);
    std::string why;
    EXPECT_FALSE(form.RiskRequestNow(&why));
    EXPECT_TRUE(Holds(why, c.reason)) << why;
  }
  // A balance of 0 or less is no bankroll: one has to be typed.
  EnvSetForm form = Form();
  ASSERT_TRUE(form.Select(1));  // 東京, PN -3200
  std::string why;
  EXPECT_FALSE(form.RiskRequestNow(&why));
  EXPECT_EQ(why, envwin::kRiskBadBankroll);
}

// The plain words and the figures, from figures made by hand.
TEST(RiskFigureTextTest, PlainWordsFirstThenTheFiguresGroupedAndRounded) {
  RiskFigures f;
  f.Seasons = 2000;
  f.Bankroll = 50000;
  f.Ruin = {0.992, 0.98749, 0.995, {}};
  f.Bankroll5 = {123456.7, 100000, std::nullopt};
  f.Bankroll1Beyond = true;
  f.Ahead = {0.0125, 0.01, 0.02, {}};
  f.MedianFinal = -3200.4;
  f.ExpectedProfit = {-12345.6, -13000, -11000, {}};
  f.LargestStake = 1'062'107'700;
  f.LongestMisses = 17;
  const std::string summary = RiskFigureText(EnvOutput::kSummary, f, 100, false);
  // "この設定で1シーズン（100日）続けると、残高 50,000 円を使い切る確率は 99.2%（98.7%〜99.5%）です"
  EXPECT_TRUE(Holds(summary,
                    "\x82\xB1\x82\xCC\x90\xDD\x92\xE8\x82\xC5" "1\x83V\x81[\x83Y\x83\x93\x81i100\x93\xFA\x81j"
                    "\x91\xB1\x82\xAF\x82\xE9\x82\xC6\x81" "A\x8E" "c\x8D\x82 50,000 \x89~\x82\xF0\x8Eg\x82\xA2"
                    "\x90\xD8\x82\xE9\x8Am\x97\xA6\x82\xCD 99.2%\x81i98.7%\x81`99.5%\x81j\x82\xC5\x82\xB7"))
      << summary;
  // The balance for 5%: its interval open above; for 1%: beyond 32 bits.
  EXPECT_TRUE(Holds(summary, Fill(envwin::kRiskAmount, {"123,457", "100,000", envwin::kRiskOpenEnd})))
      << summary;
  EXPECT_TRUE(Holds(summary, envwin::kRiskBeyond)) << summary;
  EXPECT_FALSE(Holds(summary, "korvu"));  // no refused seasons, no line of them
  // A bankroll typed is named so (資金), not the balance (残高).
  EXPECT_TRUE(Holds(RiskFigureText(EnvOutput::kSummary, f, 30, true),
                    "\x81i" "30\x93\xFA\x81j\x91\xB1\x82\xAF\x82\xE9\x82\xC6\x81" "A\x8E\x91\x8B\xE0 50,000"));

  EXPECT_EQ(RiskFigureText(EnvOutput::kAhead, f, 100, false), "1.3%");
  EXPECT_EQ(RiskFigureText(EnvOutput::kMedian, f, 100, false), Fill(envwin::kRiskYen, {"-3,200"}));
  EXPECT_EQ(RiskFigureText(EnvOutput::kLoss, f, 100, false), Fill(envwin::kRiskYen, {"12,346"}));
  EXPECT_EQ(RiskFigureText(EnvOutput::kLargestStake, f, 100, false),
            Fill(envwin::kRiskYen, {"1,062,107,700"}));
  EXPECT_EQ(RiskFigureText(EnvOutput::kLongestMisses, f, 100, false), Fill(envwin::kRiskRaces, {"17"}));

  // A mean that a few seasons carry is no estimate; a stake past 32 bits is said.
  f.ExpectedProfit.Tail = {20, 0.9};
  f.LargestStake = std::numeric_limits<double>::infinity();
  f.Refused = 3;
  EXPECT_EQ(RiskFigureText(EnvOutput::kLoss, f, 100, false), envwin::kRiskUnreliable);
  EXPECT_EQ(RiskFigureText(EnvOutput::kLargestStake, f, 100, false),
            Fill(envwin::kRiskYen, {envwin::kRiskBeyondShort}));
  EXPECT_TRUE(Holds(RiskFigureText(EnvOutput::kSummary, f, 100, false), Fill(envwin::kRiskRefused, {"3"})));
}

// The page runs the seasons on a thread: the figures come, a changed Plus
// starts the run anew with other figures, and Cancel stops it with the
// figures it had. None of it writes anything.
TEST_F(EnvSetFormTest, TheRiskPageRunsAnewWhenASettingChangesAndCancelStopsIt) {
  Notes notes;
  EnvSetForm form = Form();
  form.SetRiskNotifier(notes.Notifier());
  EXPECT_EQ(form.Page(), EnvPage::kSettings);
  form.Press(EnvAction::kRisk, prompts_);
  EXPECT_EQ(form.Page(), EnvPage::kRisk);
  ASSERT_TRUE(notes.WaitFor(form, [&] { return !form.RiskCurve().empty(); }));
  const std::string summary = form.RiskText(EnvOutput::kSummary);
  EXPECT_TRUE(Holds(summary, " 50,000 ")) << summary;
  EXPECT_EQ(form.RiskBankroll(), 50000);
  const std::string stake = form.RiskText(EnvOutput::kLargestStake);
  EXPECT_FALSE(stake.empty());
  EXPECT_TRUE(Holds(form.RiskText(EnvOutput::kCommand), "--plus")) << form.RiskText(EnvOutput::kCommand);
  EXPECT_FALSE(form.RiskText(EnvOutput::kModel).empty());

  // Back to the settings, a larger Plus typed, and the page again: a new run.
  form.Press(EnvAction::kSettings, prompts_);
  form.SetFieldText(EnvField::kPlus, "3000");
  form.Press(EnvAction::kRisk, prompts_);
  EXPECT_TRUE(form.RiskCurve().empty());  // the old figures are gone at once
  EXPECT_EQ(form.RiskText(EnvOutput::kSummary), envwin::kRiskNoFigures);
  ASSERT_TRUE(notes.WaitFor(form, [&] { return !form.RiskCurve().empty(); }));
  EXPECT_NE(form.RiskText(EnvOutput::kLargestStake), stake);
  EXPECT_TRUE(Holds(form.RiskText(EnvOutput::kCommand), "3000")) << form.RiskText(EnvOutput::kCommand);

  // Cancel: the run ends, its last figures stay, and it says so.
  const std::string before = form.RiskText(EnvOutput::kSummary);
  form.Press(EnvAction::kRiskCancel, prompts_);
  ASSERT_TRUE(notes.WaitFor(form, [&] { return !form.RiskRunning(); }));
  const std::string progress = form.RiskText(EnvOutput::kProgress);
  EXPECT_TRUE(Holds(progress, envwin::kRiskCancelled.substr(0, 10))) << progress;
  EXPECT_FALSE(form.RiskCurve().empty());
  form.UpdateRisk();  // nothing changed: no new run
  EXPECT_FALSE(form.RiskRunning());
  EXPECT_EQ(form.RiskText(EnvOutput::kProgress), progress);

  // A value that fails its check stops the page with the reason.
  form.SetFieldText(EnvField::kPlus, "x");
  EXPECT_FALSE(form.RiskRunning());
  EXPECT_TRUE(form.RiskCurve().empty());
  EXPECT_TRUE(Holds(form.RiskText(EnvOutput::kProgress), envwin::kRiskFixFields));
  EXPECT_EQ(File(), Fixture("good.ini"));
  EXPECT_FALSE(form.Edit().HasChanges());
}

// A value on file that korvu stakes nothing with (a Type it does not know)
// passes no field's check, as nothing was typed: the run refuses it, and the
// page shows why instead of figures.
TEST_F(EnvSetFormTest, ARunRefusedForTheValuesOnFileShowsWhy) {
  env_.files[kIniPath] = Edited({{"Group3", "Type", "u"}});
  Notes notes;
  EnvSetForm form = Form();
  form.SetRiskNotifier(notes.Notifier());
  form.Press(EnvAction::kRisk, prompts_);
  ASSERT_TRUE(notes.WaitFor(form, [&] { return !form.RiskRunning(); }));
  EXPECT_TRUE(form.RiskCurve().empty());
  const std::string progress = form.RiskText(EnvOutput::kProgress);
  EXPECT_TRUE(Holds(progress, "Type")) << progress;
  EXPECT_TRUE(Holds(progress, "'u'")) << progress;
  EXPECT_TRUE(form.RiskText(EnvOutput::kCommand).empty());
}

// Open report: korvu-sim (beside the program) is run with the page's own
// command line and the page it wrote is opened; without korvu-sim the
// reason is shown and no browser is started.
class ReportEnv : public MemEnv {
 public:
  using MemEnv::MemEnv;
  int RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                 std::string* errors) override {
    std::lock_guard<std::mutex> lock(mutex);
    runs.push_back({path, arguments});
    if (errors != nullptr) errors->clear();
    return 0;
  }
  std::mutex mutex;
  std::vector<std::pair<std::string, std::vector<std::string>>> runs;
};

class RecordingOpener : public PageOpener {
 public:
  bool OpenPage(const std::string& path) override {
    opened.push_back(path);
    return true;
  }
  std::vector<std::string> opened;
};

TEST(RiskReportTest, OpenReportRunsKorvuSimForThePageAndOpensWhatItWrote) {
  ReportEnv env("/opt/korvu/KorvuEnvSet.exe");
  env.files[kIniPath] = Fixture("good.ini");
  ScriptedPrompts prompts;
  RecordingOpener opener;
  Notes notes;
  EnvSetForm form(env, kIniPath, Context());
  form.SetRiskNotifier(notes.Notifier());
  form.SetPageOpener(&opener);
  form.Press(EnvAction::kRisk, prompts);
  ASSERT_TRUE(notes.WaitFor(form, [&] { return !form.RiskCurve().empty(); }));
  form.Press(EnvAction::kRiskReport, prompts);  // korvu-sim is missing
  ASSERT_TRUE(notes.WaitFor(form, [&] { return !Holds(form.Message(), "KorvuG-risk.html"); }));
  EXPECT_TRUE(Holds(form.Message(), "/opt/korvu/korvu-sim")) << form.Message();
  EXPECT_TRUE(opener.opened.empty());

  env.files["/opt/korvu/korvu-sim"] = "";
  form.Press(EnvAction::kRiskReport, prompts);
  ASSERT_TRUE(notes.WaitFor(form, [&] { return !opener.opened.empty(); }));
  EXPECT_EQ(opener.opened, std::vector<std::string>{form.RiskReportPath()});
  EXPECT_EQ(form.RiskReportPath(), "/opt/korvu/KorvuG-risk.html");
  std::lock_guard<std::mutex> lock(env.mutex);
  ASSERT_EQ(env.runs.size(), 1u);
  EXPECT_EQ(env.runs[0].first, "/opt/korvu/korvu-sim");
  const std::vector<std::string>& args = env.runs[0].second;
  EXPECT_NE(std::find(args.begin(), args.end(), form.RiskReportPath()), args.end());
  EXPECT_TRUE(Holds(form.RiskText(EnvOutput::kCommand), form.RiskReportPath()));
}

// Both pages fit the window: no control reaches out of the client area,
// none overlaps another shown with it, and the focus moves through each
// page's controls in an order of their own.
TEST(EnvSetLayoutTest, EachPageFitsTheWindowWithoutOverlapsInItsOwnTabOrder) {
  const EnvWindowLayout& window = EnvSetWindow();
  const auto controls = EnvSetControls();
  const auto overlap = [](const LayoutRect& a, const LayoutRect& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
  };
  for (EnvPage page : {EnvPage::kSettings, EnvPage::kRisk}) {
    SCOPED_TRACE(static_cast<int>(page));
    std::vector<const EnvControl*> shown;
    for (const EnvControl& c : controls) {
      if (c.page == EnvPage::kAll || c.page == page) shown.push_back(&c);
    }
    std::set<int> tabs;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const LayoutRect& r = shown[i]->rect;
      EXPECT_GE(r.left, 0);
      EXPECT_GE(r.top, 0);
      EXPECT_LE(r.left + r.width, window.client_width) << shown[i]->caption;
      EXPECT_LE(r.top + r.height, window.client_height) << shown[i]->caption;
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        EXPECT_FALSE(overlap(r, shown[j]->rect))
            << "rows " << (shown[i] - controls.data()) << " and " << (shown[j] - controls.data());
      }
      if (shown[i]->tab_order >= 0) {
        EXPECT_TRUE(tabs.insert(shown[i]->tab_order).second) << shown[i]->tab_order;
      }
      // What the form writes is named; what takes the focus is reached.
      const EnvControlKind k = shown[i]->kind;
      if (k == EnvControlKind::kText || k == EnvControlKind::kFigure || k == EnvControlKind::kCopy) {
        EXPECT_NE(shown[i]->output, EnvOutput::kNone);
      }
      if (k == EnvControlKind::kEdit || k == EnvControlKind::kButton || k == EnvControlKind::kCopy) {
        EXPECT_GE(shown[i]->tab_order, 0);
      }
    }
    // Either page has the way to the other, and Save and Close.
    const EnvAction other = page == EnvPage::kRisk ? EnvAction::kSettings : EnvAction::kRisk;
    for (EnvAction action : {other, EnvAction::kSave, EnvAction::kClose}) {
      EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const EnvControl* c) {
        return c->kind == EnvControlKind::kButton && c->action == action;
      }));
    }
  }
}

}  // namespace
}  // namespace korvu
