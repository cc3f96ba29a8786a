// One booking per race, in memory: a repeat books nothing, a confirm window
// whose group changed meanwhile (a save, a reset or a removal of the
// settings program) books nothing, a lock held too long and a file in another
// encoding stop the pass before anything is written, the journal finds a
// booking that never reached the file, and group names that Windows cannot
// use are refused.
#include "ledger/Booking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "base/Texts.h"
#include "env/test/MemEnv.h"
#include "envset/SettingsEdit.h"
#include "envset/SettingsModel.h"
#include "ledger/GroupName.h"
#include "ledger/IniDocument.h"
#include "ledger/Journal.h"
#include "output/VoteInstruction.h"
#include "ui/KorvuMain.h"

namespace korvu {
namespace {

constexpr const char* kExe = "/opt/korvu/Korvu.exe";
constexpr const char* kIni = "/opt/korvu/KorvuG.ini";
constexpr const char* kJournal = "/opt/korvu/KorvuG-journal.csv";
constexpr const char* kInstruction = "/vote/35.INS";

// The sample group: R 4, Step 2, Total 1500, Bet 300, PN 10000; a miss at
// race 4 and 8.5 at race 5 book Step 3, Total 1900, Bet 400, PN 9600.
std::string Ini(const std::string& ok_step) {
  return "[Options]\r\nOKStep=" + ok_step + "\r\n[Dir]\r\nVontaroRead=/vote/\r\n[Group3]\r\n"
         "Active=True\r\nType=U\r\nPopularity=2\r\nR=4\r\nStep=2\r\nTotal=1500\r\nBet=300\r\n"
         "Odd=6.1\r\nPlus=1000\r\nMinOdd=2.0\r\nMaxstep=10\r\nPN=10000\r\n";
}

std::vector<std::string> Race(const std::string& h = "0.0", const std::string& r = "5",
                              const std::string& rr = "4") {
  std::vector<std::string> args = {"3", "J", "JJ", r, rr, "1015", h};
  args.resize(32, "3.0");
  args[24 - 1] = "8.5";
  return args;
}

MemEnv EnvWith(const std::string& ok_step = "False") {
  MemEnv env(kExe);
  env.folders.insert("/vote/");
  env.files[kIni] = Ini(ok_step);
  return env;
}

std::string Key(MemEnv& env, const char* key) {
  return IniDocument(env.files[kIni]).Find("Group3", key).value_or("<missing>");
}

std::vector<JournalRow> Rows(MemEnv& env) { return ParseJournal(env.files[kJournal]); }

// A whole pass as the process runs it; true when it showed no failure.
struct Pass {
  Pass(MemEnv& env, std::vector<std::string> args, bool window = false)
      : form(env, TCommandLine(kExe, std::move(args)), [window] { return window; }) {
    form.FormCreate();
  }
  TForm1 form;
};

TEST(BookingTest, ARetryOfTheLastBookedPassBooksNothing) {
  for (const char* h : {"0.0", "5.0"}) {
    SCOPED_TRACE(std::string("$h ") + h);
    MemEnv env = EnvWith();
    Pass first(env, Race(h));
    ASSERT_FALSE(first.form.FailureShown());
    const std::string booked = env.files[kIni];
    const std::string instruction = env.files[kInstruction];
    EXPECT_EQ(Key(env, "PN"), h == std::string("0.0") ? "9600" : "11300");

    for (int retry = 0; retry < 2; ++retry) {
      Pass again(env, Race(h));
      EXPECT_FALSE(again.form.FailureShown());
      EXPECT_FALSE(again.form.ShowsWindow());
      EXPECT_EQ(env.files[kIni], booked);
      EXPECT_EQ(env.files[kInstruction], instruction);
      ASSERT_EQ(env.notices.size(), static_cast<std::size_t>(retry + 1));
      EXPECT_EQ(env.notices.back().message, Format(texts::kRepeatPass, "Group3"));
      EXPECT_EQ(Rows(env).back().Kind, JournalKind::kRepeat);
    }
    // The next race is no repeat; nor is a pass that differs in one odds.
    std::vector<std::string> other = Race(h);
    other[8] = "3.1";
    Pass next(env, other);
    EXPECT_FALSE(next.form.FailureShown());
    EXPECT_NE(env.files[kIni], booked);
  }
}

TEST(BookingTest, ARepeatInConfirmModeOpensNoWindow) {
  MemEnv env = EnvWith("True");
  Pass first(env, Race(), true);
  ASSERT_TRUE(first.form.ShowsWindow());
  first.form.ExecuteClick();
  ASSERT_TRUE(first.form.Closed());
  const std::string booked = env.files[kIni];

  Pass again(env, Race(), true);
  EXPECT_FALSE(again.form.ShowsWindow());
  EXPECT_FALSE(again.form.FailureShown());
  EXPECT_EQ(env.files[kIni], booked);
  EXPECT_EQ(env.notices.size(), 1u);
}

// A change of the settings program while a confirm window is open: the
// window's Execute is refused with what changed, and writes nothing.
TEST(BookingTest, AGroupThatChangedWhileTheWindowWasOpenIsNotBooked) {
  const struct {
    const char* name;
    std::function<void(SettingsEdit&)> change;
    const char* changed;  // what the refusal names
  } cases[] = {
      {"a new balance", [](SettingsEdit& e) { ASSERT_FALSE(e.SetGroupValue("3", "PN", "50000")); },
       "PN: 10000 -> 50000"},
      {"a reset", [](SettingsEdit& e) { ASSERT_FALSE(e.ResetProgression("3")); },
       "Total: 1500 -> 0"},
      {"a removal", [](SettingsEdit& e) { ASSERT_FALSE(e.RemoveGroup("3")); }, "Type: U -> -"},
      {"the instruction folder",
       [](SettingsEdit& e) { ASSERT_FALSE(e.SetOption("VontaroRead", "/other/")); },
       "VontaroRead: /vote/ -> /other/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemEnv env = EnvWith("True");
    env.folders.insert("/other/");
    Pass pass(env, Race(), true);
    ASSERT_TRUE(pass.form.ShowsWindow());

    const SettingsModel model = SettingsModel::Load(env, kIni);
    ValueContext context;
    context.folder_exists = [](const std::string&) { return true; };
    SettingsEdit edit(model, context);
    c.change(edit);
    ASSERT_TRUE(edit.Save(env).saved);
    const std::string saved = env.files[kIni];

    pass.form.ExecuteClick();
    EXPECT_FALSE(pass.form.Closed());
    ASSERT_EQ(env.error_boxes.size(), 1u);
    EXPECT_NE(env.error_boxes[0].message.find(c.changed), std::string::npos)
        << env.error_boxes[0].message;
    EXPECT_EQ(env.files[kIni], saved);
    EXPECT_EQ(env.files.count(kInstruction), 0u);
    EXPECT_EQ(Rows(env).back().Kind, JournalKind::kRefused);
    EXPECT_EQ(Rows(env).back().Note + ".", env.error_boxes[0].message);
  }
}

TEST(BookingTest, ALockHeldTooLongStopsThePassBeforeAnything) {
  MemEnv env = EnvWith();
  env.locked_elsewhere.insert(std::string(kIni) + ".lock");
  const auto before = env.files;
  Pass pass(env, Race());
  ASSERT_EQ(env.error_boxes.size(), 1u);
  EXPECT_EQ(env.error_boxes[0].message,
            Format(Format(texts::kSettingsBusy, kIni), "5") + ".");
  EXPECT_EQ(env.files, before);
}

TEST(BookingTest, ASettingsFileWithAByteOrderMarkIsRefusedBeforeAnything) {
  for (const std::string mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
    SCOPED_TRACE(mark.size());
    MemEnv env = EnvWith("True");  // read as UTF-8, [Options] would be missed
    env.files[kIni] = mark + env.files[kIni];
    const auto before = env.files;
    Pass pass(env, Race(), true);
    ASSERT_EQ(env.error_boxes.size(), 1u);
    EXPECT_EQ(env.error_boxes[0].message, Format(texts::kNotShiftJis, kIni) + ".");
    EXPECT_FALSE(pass.form.ShowsWindow());
    EXPECT_EQ(env.files, before);
  }
}

// A booking row whose settings file never came (the program was killed in
// between) is found void by the next step, before its own row; a commit
// whose instruction file stayed under its temporary name is noted and the
// file removed. Either way the last row of the group then holds the file's
// keys.
TEST(BookingTest, TheNextStepFindsABookingThatNeverArrived) {
  for (const bool arrived : {false, true}) {
    SCOPED_TRACE(arrived ? "booked, instruction file not placed" : "never booked");
    MemEnv env = EnvWith();
    Pass first(env, Race());
    ASSERT_FALSE(first.form.FailureShown());
    const std::string booked = env.files[kIni];
    // What a pass killed at the next race leaves: its row, and maybe the
    // settings file, but no instruction file in place.
    env.files.erase("/vote/36.INS");
    Pass second(env, Race("0.0", "6", "5"));
    ASSERT_FALSE(second.form.FailureShown());
    const std::string rows_before = env.files[kJournal];
    env.files["/vote/36.INS.tmp"] = env.files["/vote/36.INS"];
    env.files.erase("/vote/36.INS");
    if (!arrived) env.files[kIni] = booked;

    Pass third(env, Race("0.0", "7", "6"));
    ASSERT_FALSE(third.form.FailureShown());
    const std::vector<JournalRow> rows = Rows(env);
    const uint64_t second_row = ParseJournal(rows_before).back().Number;
    ASSERT_GE(rows.size(), 2u);
    const JournalRow& note = rows[rows.size() - 2];
    EXPECT_EQ(note.Kind, arrived ? JournalKind::kUnplaced : JournalKind::kVoid);
    EXPECT_EQ(note.Note, Format(arrived ? texts::kUnplacedNote : texts::kVoidNote,
                                std::to_string(second_row)));
    EXPECT_EQ(env.files.count("/vote/36.INS.tmp"), 0u);
    EXPECT_EQ(rows.back().Kind, JournalKind::kCommit);
    EXPECT_EQ(rows.back().LastPass, Key(env, "LastPass"));
    EXPECT_EQ(rows.back().PN, Key(env, "PN"));
  }
}

TEST(BookingTest, GroupNamesThatWindowsCannotUseAreRefused) {
  const struct {
    std::string name;
    GroupNameFault fault;
  } cases[] = {
      {"3", GroupNameFault::kNone},
      {"\x93\x8C\x8B\x9E", GroupNameFault::kNone},  // 東京
      {"\x83\x5C", GroupNameFault::kNone},          // ソ: its trail byte is a backslash
      {"COM10", GroupNameFault::kNone},
      {"CONSOLE", GroupNameFault::kNone},
      {"a.b", GroupNameFault::kNone},
      {"CON", GroupNameFault::kReservedName},
      {"con", GroupNameFault::kReservedName},
      {"Nul.txt", GroupNameFault::kReservedName},
      {"aux .x", GroupNameFault::kReservedName},
      {"PRN", GroupNameFault::kReservedName},
      {"COM1", GroupNameFault::kReservedName},
      {"com9.ini", GroupNameFault::kReservedName},
      {"LPT1", GroupNameFault::kReservedName},
      {"lpt9", GroupNameFault::kReservedName},
      {"A?", GroupNameFault::kForbiddenChars},
      {"*", GroupNameFault::kForbiddenChars},
      {"<", GroupNameFault::kForbiddenChars},
      {">", GroupNameFault::kForbiddenChars},
      {"|", GroupNameFault::kForbiddenChars},
      {"\"", GroupNameFault::kForbiddenChars},
      {"a:b", GroupNameFault::kForbiddenChars},
      {"a/b", GroupNameFault::kForbiddenChars},
      {"a\\b", GroupNameFault::kForbiddenChars},
      {"a]b", GroupNameFault::kForbiddenChars},
      {"a\tb", GroupNameFault::kForbiddenChars},
      {"a.", GroupNameFault::kForbiddenChars},
      {"a ", GroupNameFault::kForbiddenChars},
      {"3\x81", GroupNameFault::kForbiddenChars},  // a lone lead byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GroupNameFaultOf(c.name), c.fault) << c.name;
  }
  // The pass refuses them before anything is read: no lock is taken.
  for (const std::string name : {"CON", "A?", "lpt1.txt"}) {
    MemEnv env = EnvWith();
    std::vector<std::string> args = Race();
    args[0] = name;
    Pass pass(env, args);
    ASSERT_EQ(env.error_boxes.size(), 1u);
    EXPECT_EQ(env.error_boxes[0].message,
              Format(GroupNameMessage(GroupNameFaultOf(name)), name) + ".");
    EXPECT_EQ(env.locks_taken, 0);
  }
}

}  // namespace
}  // namespace korvu
