// The start-up computation and the form around it, in memory: the order in
// which the stages fill the display fields, the no-argument branch, the run
// mode, refused arguments, and how failures are shown in each run mode.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

#include "base/EnvWrapper.h"
#include "base/Exceptions.h"
#include "base/Texts.h"
#include "env/test/MemEnv.h"
#include "ledger/Booking.h"
#include "ledger/Journal.h"
#include "pass/Startup.h"
#include "ui/KorvuMain.h"

namespace korvu {
namespace {

constexpr const char* kExe = "/opt/korvu/Korvu.exe";
constexpr const char* kIni = "/opt/korvu/KorvuG.ini";

// A settings file with group `group`; ok_step nullopt leaves the key out.
std::string Ini(std::optional<std::string> ok_step = "False", const std::string& active = "True",
                const std::string& group = "3") {
  std::string text;
  if (ok_step) text += "[Options]\r\nOKStep=" + *ok_step + "\r\n";
  text += "[Dir]\r\nVontaroRead=/vote/\r\n[Group" + group + "]\r\nActive=" + active +
          "\r\nType=U\r\nPopularity=2\r\nStep=3\r\nTotal=1500\r\nBet=500\r\nOdd=5.0\r\n"
          "Plus=1000\r\nMinOdd=2.0\r\nMaxstep=10\r\nPN=-1200\r\n";
  return text;
}

// The arguments of a pass; the quinella odds for popularity 2 stand at 24.
std::vector<std::string> Race(const std::string& h, const std::string& RR = "4",
                              const std::string& r = "5") {
  std::vector<std::string> args = {"3", "J", "JJ", r, RR, "1015", h};
  args.resize(32, "3.0");
  args[24 - 1] = "8.5";
  return args;
}

MemEnv EnvWith(std::vector<std::string> args, const std::string& ini = Ini()) {
  MemEnv env(kExe, std::move(args));
  env.folders.insert("/vote/");
  env.files[kIni] = ini;
  return env;
}

// A sink that keeps every write, in order, by field name.
class RecordingFields : public DisplayFields {
 public:
  void Set(Field field, std::string text) override {
    log.emplace_back(std::string(FieldName(field)), text);
    DisplayFields::Set(field, std::move(text));
  }
  std::vector<std::pair<std::string, std::string>> log;
};

// A form whose window availability is fixed and counts how often it is asked.
struct Form {
  Form(MemEnv& env, bool window)
      : form(env, TCommandLine(env.ExecutablePath(), env.Arguments()), [this, window] {
          ++window_asked;
          return window;
        }) {}
  int window_asked = 0;
  TForm1 form;
};

std::string Boxed(std::string_view message) { return std::string(message) + "."; }

TEST(StartupTest, StagesFillTheDisplayFieldsInOrder) {
  MemEnv env = EnvWith(Race("2.5"), Ini("True"));
  const auto files = env.files;
  TRunState run;
  RecordingFields fields;
  PassLedger book(env);
  RunStartup(run, fields, env, book, TCommandLine(kExe, env.arguments), [] { return true; });

  const std::vector<std::pair<std::string, std::string>> expected = {
      // the arguments
      {"Edit_g", "3"}, {"Edit_j", "J"}, {"Edit_JJ", "JJ"}, {"Edit_r", "5"}, {"Edit_RR", "4"},
      {"Edit_T", "1015"}, {"Edit_h", "2.5"},
      // the loaded values
      {"Edit_preBet", "500"}, {"Edit_preOdd", "5.0"}, {"Edit_Total1", "1500"}, {"Edit_Step", "3"},
      {"Edit_Popu", "2"}, {"Edit_mOdd", "2.0"}, {"Edit_maxStep", "10"}, {"Edit_PN", "-1200"},
      // a hit at 2.5 on 500
      {"Edit_han", "\x93I\x92\x86"},  // 的中
      {"Edit_Total2", "250"}, {"Edit_hai", "1250"}, {"Edit_preOdd", "2.5"}, {"Edit_PN", "50"},
      // the next stake
      {"Edit_Type", "\x94n\x98" "A  "},  // 馬連 and two blanks
      {"Edit_nextBet", "200"}, {"Edit_Total3", "450"}, {"Edit_nextOdd", "8.5"},
      {"Edit_Plus", "1000"}, {"Edit_nStep", "1"},
  };
  EXPECT_EQ(fields.log, expected);
  EXPECT_EQ(run.RunMode, "stop");
  EXPECT_EQ(env.files, files);  // confirm mode: nothing committed yet
}

TEST(StartupTest, RaceOneSkipsTheSettlement) {
  // $h "abc" would fail any settlement; $R 12 would make it a day-end save.
  const struct {
    std::string RR;
    bool commits;  // $R 12 stops the commit's gate: then nothing is written at all
  } cases[] = {{"4", true}, {"12", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.RR);
    MemEnv env = EnvWith(Race("abc", c.RR, "1"));
    const std::string ini = env.files[kIni];
    Form f(env, true);
    f.form.FormCreate();

    EXPECT_TRUE(env.error_boxes.empty());
    for (Field field : {Field::Edit_han, Field::Edit_Total2, Field::Edit_hai}) {
      EXPECT_EQ(f.form.Fields().Text(field), "") << FieldName(field);
    }
    EXPECT_EQ(f.form.Fields().Text(Field::Edit_nextBet), "400");
    EXPECT_EQ(f.form.Run().Ledger.Step, 4);
    EXPECT_EQ(env.files.count("/vote/31.INS"), c.commits ? 1u : 0u);
    if (!c.commits) {
      EXPECT_EQ(env.files[kIni], ini);
      EXPECT_EQ(env.locks_taken, 1);  // the read, let go at the end of start-up
      EXPECT_EQ(env.locks_held, 0);
    }
  }
}

TEST(StartupTest, NoArgumentsOnlyStartsTheSettingsProgram) {
  const struct {
    std::string exe, program;
  } cases[] = {
      {kExe, "/opt/korvu/KorvuEnvSet.exe"},
      {"/opt/My Tools/Korvu.exe", "/opt/My Tools/KorvuEnvSet.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exe);
    MemEnv env(c.exe, {});
    // Even a settings file asking for confirm mode is not read.
    env.files["/opt/korvu/KorvuG.ini"] = Ini("True");
    const auto files = env.files;
    Form f(env, true);
    f.form.FormCreate();

    EXPECT_EQ(env.started_programs, std::vector<std::string>{c.program});
    EXPECT_EQ(f.form.Run().SettingsProgramPath, c.program);
    EXPECT_EQ(f.form.Run().RunMode, "nonstop");
    EXPECT_EQ(f.form.Run().SettingsPath, "");
    EXPECT_FALSE(f.form.ShowsWindow());
    EXPECT_FALSE(f.form.FailureShown());
    EXPECT_TRUE(env.error_boxes.empty());
    EXPECT_EQ(env.files, files);
    EXPECT_EQ(env.locks_taken, 0);
    EXPECT_EQ(f.window_asked, 0);
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      EXPECT_EQ(f.form.Fields().Text(static_cast<Field>(i)), "") << FieldName(static_cast<Field>(i));
    }
  }
}

TEST(StartupTest, SwitchedOffGroupEndsBeforeAnyWork) {
  for (const char* ok_step : {"False", "True"}) {
    SCOPED_TRACE(ok_step);
    MemEnv env = EnvWith(Race("2.5"), Ini(ok_step, "False"));
    const auto files = env.files;
    Form f(env, true);
    f.form.FormCreate();

    EXPECT_EQ(f.form.Run().RunMode, "nonstop");
    EXPECT_FALSE(f.form.ShowsWindow());
    EXPECT_TRUE(env.error_boxes.empty());
    EXPECT_EQ(env.files, files);
    EXPECT_EQ(env.locks_taken, 1);  // the read, let go at the end of start-up
    EXPECT_EQ(env.locks_held, 0);
    // Arguments and loaded values are shown; nothing is settled or computed.
    EXPECT_EQ(f.form.Fields().Text(Field::Edit_g), "3");
    EXPECT_EQ(f.form.Fields().Text(Field::Edit_Total1), "1500");
    EXPECT_EQ(f.form.Fields().Text(Field::Edit_han), "");
    EXPECT_EQ(f.form.Fields().Text(Field::Edit_nextBet), "");
  }
}

TEST(StartupTest, OnlyOKStepTrueExactlySelectsConfirmMode) {
  const struct {
    std::optional<std::string> ok_step;
    bool confirm;
  } cases[] = {
      {"True", true}, {"true", false}, {"TRUE", false}, {"False", false}, {"", false},
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ok_step.value_or("(no key)"));
    MemEnv env = EnvWith(Race("0.0"), Ini(c.ok_step));
    Form f(env, true);
    f.form.FormCreate();

    EXPECT_TRUE(env.error_boxes.empty());
    EXPECT_EQ(f.form.ShowsWindow(), c.confirm);
    EXPECT_EQ(f.window_asked, c.confirm ? 1 : 0);
    // Automatic mode commits at once; confirm mode waits for Execute.
    EXPECT_EQ(env.files.count("/vote/35.INS"), c.confirm ? 0u : 1u);
  }
}

TEST(StartupTest, ArgumentsThatWouldChangeFileNamesOrLinesAreRefused) {
  const struct {
    std::size_t position;
    std::string value;
  } refused[] = {
      {1, "../x"}, {1, "a/b"}, {1, "a\\b"}, {1, "a:b"}, {1, "a]b"}, {1, "a\x7F"}, {1, "a\x1F"},
      {1, "3 "},      // the header would read back as Group3
      {1, "3\x81"},   // a lone lead byte would swallow the header's "]"
      {2, "a\nb"}, {2, "\x7F"}, {4, "5\t"}, {4, "\r5"}, {6, "10\r"}, {6, "a\x01"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(testing::Message() << "position " << c.position);
    std::vector<std::string> args = Race("0.0");
    args[c.position - 1] = c.value;
    MemEnv env = EnvWith(args);
    const auto files = env.files;
    Form f(env, true);
    f.form.FormCreate();

    ASSERT_EQ(env.error_boxes.size(), 1u);
    EXPECT_EQ(env.error_boxes[0].caption, "Korvu");
    EXPECT_EQ(env.error_boxes[0].message, Boxed(Format(texts::kForbiddenChars, c.value)));
    EXPECT_EQ(env.files, files);
    EXPECT_EQ(env.locks_taken, 0);
    EXPECT_FALSE(f.form.ShowsWindow());
    // Refused right after the arguments were shown, before the load.
    EXPECT_EQ(f.form.Fields().Text(Field::Edit_h), "0.0");
    EXPECT_EQ(f.form.Fields().Text(Field::Edit_Total1), "");
  }
}

TEST(StartupTest, ArgumentsWithHarmlessBytesAreUsedAsPassed) {
  const struct {
    std::size_t position;
    std::string value;
    std::string group;  // the section and file-name part
  } accepted[] = {
      {1, "\x95\x5C", "\x95\x5C"},  // 表: trail byte 0x5C is no backslash
      {1, "\x83\x5D", "\x83\x5D"},  // ゾ: trail byte 0x5D is no "]"
      {1, "03", "03"},
      {1, " 3", " 3"},
      {3, "J\x01", "3"},  // $J is only shown
  };
  for (const auto& c : accepted) {
    SCOPED_TRACE(testing::Message() << "position " << c.position);
    std::vector<std::string> args = Race("0.0");
    args[c.position - 1] = c.value;
    MemEnv env = EnvWith(args, Ini("False", "True", c.group));
    Form f(env, true);
    f.form.FormCreate();

    EXPECT_TRUE(env.error_boxes.empty());
    EXPECT_EQ(env.files.count("/vote/" + c.group + "5.INS"), 1u);
    EXPECT_NE(env.files[kIni].find("[Group" + c.group + "]\r\nActive=True\r\nType=U\r\n"
                                   "Popularity=2\r\nStep=4\r\nTotal=1900\r\nBet=400\r\n"),
              std::string::npos);
  }
}

TEST(StartupTest, ConfirmModeWithoutWindowFailsBeforeAnyWork) {
  MemEnv env = EnvWith(Race("2.5"), Ini("True"));
  const auto files = env.files;
  Form f(env, false);
  f.form.FormCreate();

  ASSERT_EQ(env.error_boxes.size(), 1u);
  EXPECT_EQ(env.error_boxes[0].message, Boxed(texts::kNoWindow));
  EXPECT_TRUE(f.form.FailureShown());
  EXPECT_FALSE(f.form.ShowsWindow());
  EXPECT_EQ(env.files, files);
  EXPECT_EQ(env.locks_taken, 1);  // the read, let go at the end of start-up
  EXPECT_EQ(env.locks_held, 0);
  EXPECT_EQ(f.form.Fields().Text(Field::Edit_han), "");
  EXPECT_EQ(f.form.Run().Ledger.PN, -1200);
}

TEST(StartupTest, FailureEndsAnAutomaticPassAndOpensTheConfirmWindow) {
  const std::string message = Boxed(Format(texts::kNotADecimal, "abc"));
  {
    SCOPED_TRACE("automatic");
    MemEnv env = EnvWith(Race("abc"));
    const auto files = env.files;
    Form f(env, true);
    f.form.FormCreate();

    ASSERT_EQ(env.error_boxes.size(), 1u);
    EXPECT_EQ(env.error_boxes[0].message, message);
    EXPECT_TRUE(f.form.FailureShown());
    EXPECT_FALSE(f.form.ShowsWindow());
    EXPECT_EQ(env.files, files);
  }
  {
    SCOPED_TRACE("confirm");
    MemEnv env = EnvWith(Race("abc"), Ini("True"));
    const auto files = env.files;
    Form f(env, true);
    f.form.FormCreate();

    ASSERT_EQ(env.error_boxes.size(), 1u);
    EXPECT_EQ(env.error_boxes[0].message, message);
    EXPECT_TRUE(f.form.ShowsWindow());
    EXPECT_FALSE(f.form.ExecuteEnabled());
    // The fields as far as the pass got.
    EXPECT_EQ(f.form.Fields().Text(Field::Edit_h), "abc");
    EXPECT_EQ(f.form.Fields().Text(Field::Edit_PN), "-1200");
    EXPECT_EQ(f.form.Fields().Text(Field::Edit_han), "");

    // The partial record is never committed; the window stays open.
    f.form.ExecuteClick();
    ASSERT_EQ(env.error_boxes.size(), 2u);
    EXPECT_EQ(env.error_boxes[1].message, Boxed(texts::kStartupFailed));
    EXPECT_FALSE(f.form.Closed());
    f.form.CancelClick();
    EXPECT_TRUE(f.form.Closed());
    EXPECT_EQ(env.files, files);
    EXPECT_EQ(env.locks_taken, 1);  // the read, let go at the end of start-up
    EXPECT_EQ(env.locks_held, 0);
  }
}

// A settings file that is there but cannot be read is not a missing one: its
// defaults would be computed on and committed over the group's real ledger.
TEST(StartupTest, AnUnreadableSettingsFileEndsThePassWithNothingWritten) {
  MemEnv env = EnvWith(Race("0.0"));
  env.unreadable.insert(kIni);
  const auto files = env.files;
  Form f(env, false);
  f.form.FormCreate();
  ASSERT_EQ(env.error_boxes.size(), 1u);
  EXPECT_EQ(env.error_boxes[0].message, Boxed(Format(texts::kCannotRead, kIni)));
  EXPECT_FALSE(f.form.ShowsWindow());
  EXPECT_EQ(env.files, files);
}

// --- Failures that are not the system's own ---------------------------------

// An Env whose reading, locking or creating of a file throws what raise
// throws, as a failure from below the pass would arrive: no memory left, a
// fault inside the standard library, anything at all.
class ThrowingEnv : public EnvWrapper {
 public:
  explicit ThrowingEnv(Env& target) : EnvWrapper(target) {}

  void Arm(std::string operation, std::function<void()> raise) {
    operation_ = std::move(operation);
    raise_ = std::move(raise);
  }
  void Disarm() { raise_ = nullptr; }

  ReadResult ReadFile(const std::string& path, std::string* contents) override {
    Maybe("read");
    return Target().ReadFile(path, contents);
  }
  LockResult LockFile(const std::string& path, int wait_ms,
                      std::unique_ptr<FileLock>* lock) override {
    Maybe("lock");
    return Target().LockFile(path, wait_ms, lock);
  }
  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path,
                                                const std::string& permissions_from) override {
    Maybe("create");
    return Target().NewWritableFile(path, permissions_from);
  }

 private:
  void Maybe(const std::string& operation) {
    if (raise_ && operation == operation_) raise_();
  }
  std::string operation_;
  std::function<void()> raise_;
};

struct Wordless : std::exception {
  const char* what() const noexcept override { return ""; }
};

struct Foreign {
  const char* name;
  std::function<void()> raise;
  std::string message;  // as the box shows it
};

std::vector<Foreign> ForeignFailures() {
  return {
      {"std::bad_alloc", [] { throw std::bad_alloc(); }, Boxed(texts::kOutOfMemory)},
      {"std::length_error", [] { throw std::length_error("basic_string::_M_create"); },
       Boxed(Format(texts::kUnexpectedErrorWith, "basic_string::_M_create"))},
      {"a std::exception without words", [] { throw Wordless(); }, Boxed(texts::kUnexpectedError)},
      {"an int", [] { throw 42; }, Boxed(texts::kUnexpectedError)},
  };
}

TEST(StartupTest, EveryFailureOfTheStartupIsShownAndNothingIsWritten) {
  // The settings file's read (before the run mode is known) and the
  // automatic commit's lock (before anything is written).
  for (const char* operation : {"read", "lock"}) {
    for (const Foreign& failure : ForeignFailures()) {
      SCOPED_TRACE(testing::Message() << failure.name << " at " << operation);
      MemEnv memory = EnvWith(Race("0.0"));
      const auto files = memory.files;
      ThrowingEnv env(memory);
      env.Arm(operation, failure.raise);
      bool window_asked = false;
      TForm1 form(env, TCommandLine(kExe, memory.arguments), [&] { return window_asked = true; });
      form.FormCreate();

      ASSERT_EQ(memory.error_boxes.size(), 1u);
      EXPECT_EQ(memory.error_boxes[0].caption, "Korvu");
      EXPECT_EQ(memory.error_boxes[0].message, failure.message);
      EXPECT_TRUE(form.FailureShown());
      EXPECT_FALSE(form.ShowsWindow());
      EXPECT_FALSE(form.ExecuteEnabled());
      EXPECT_EQ(memory.files, files);
      EXPECT_EQ(memory.locks_held, 0);
    }
  }
}

TEST(StartupTest, EveryFailureOfExecuteIsShownAndTheWindowStaysOpen) {
  for (const Foreign& failure : ForeignFailures()) {
    SCOPED_TRACE(failure.name);
    MemEnv memory = EnvWith(Race("0.0"), Ini("True"));
    const auto files = memory.files;
    ThrowingEnv env(memory);
    TForm1 form(env, TCommandLine(kExe, memory.arguments), [] { return true; });
    form.FormCreate();
    ASSERT_TRUE(memory.error_boxes.empty());
    ASSERT_TRUE(form.ShowsWindow());

    // The temporary file cannot be made: under the lock, before any byte.
    env.Arm("create", failure.raise);
    form.ExecuteClick();
    ASSERT_EQ(memory.error_boxes.size(), 1u);
    EXPECT_EQ(memory.error_boxes[0].message, failure.message);
    EXPECT_FALSE(form.Closed());
    EXPECT_TRUE(form.ExecuteEnabled());
    EXPECT_EQ(memory.locks_held, 0);
    // Nothing is booked; the journal tells of the refusal.
    auto after = memory.files;
    const std::string journal = after["/opt/korvu/KorvuG-journal.csv"];
    after.erase("/opt/korvu/KorvuG-journal.csv");
    EXPECT_EQ(after, files);
    ASSERT_FALSE(ParseJournal(journal).empty());
    EXPECT_EQ(ParseJournal(journal).back().Kind, JournalKind::kRefused);

    // Pressed again once the fault is gone: committed, the stake of 400
    // taken off the balance once.
    env.Disarm();
    form.ExecuteClick();
    EXPECT_TRUE(form.Closed());
    EXPECT_EQ(memory.error_boxes.size(), 1u);
    EXPECT_NE(memory.files[kIni].find("\r\nStep=4\r\nTotal=1900\r\nBet=400\r\nOdd=8.5\r\n"
                                      "Plus=1000\r\nMinOdd=2.0\r\nMaxstep=10\r\nPN=-1600\r\n"),
              std::string::npos);
    EXPECT_EQ(memory.files.count("/vote/35.INS"), 1u);
  }
}

}  // namespace
}  // namespace korvu
