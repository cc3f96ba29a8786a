// The process entry in memory: whatever escapes the form's own handlers
// (making the form, the window toolkit opening or running the window) is
// shown in the error box like any failure, the status is 1, and nothing more
// is written.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/EnvWrapper.h"
#include "base/Texts.h"
#include "entry/RunProcess.h"
#include "base/SjisUtf8.h"
#include "env/test/MemEnv.h"
#include "ui/FormView.h"

namespace korvu {
namespace {

constexpr const char* kExe = "/opt/korvu/Korvu.exe";
constexpr const char* kIni = "/opt/korvu/KorvuG.ini";

// A confirm-mode pass of group 3 at race 5: a miss, then 400 at 8.5.
MemEnv ConfirmPass() {
  std::vector<std::string> args = {"3", "J", "JJ", "5", "4", "1015", "0.0"};
  args.resize(32, "3.0");
  args[24 - 1] = "8.5";
  MemEnv env(kExe, args);
  env.folders.insert("/vote/");
  env.files[kIni] =
      "[Options]\r\nOKStep=True\r\n[Dir]\r\nVontaroRead=/vote/\r\n[Group3]\r\nActive=True\r\n"
      "Type=U\r\nPopularity=2\r\nStep=3\r\nTotal=1500\r\nBet=500\r\nOdd=5.0\r\nPlus=1000\r\n"
      "MinOdd=2.0\r\nPN=-1200\r\n";
  return env;
}

// A window toolkit whose opening and message loop do what a test says; it
// shows no boxes of its own, so every box reaches the Env.
class ScriptedWindows : public WindowSystem {
 public:
  std::function<void()> on_open;
  std::function<void(FormController&)> on_run;

  bool Available() override { return true; }
  std::unique_ptr<FormView> OpenFormView() override {
    if (on_open) on_open();
    return std::make_unique<View>(*this);
  }
  bool ShowErrorBox(const std::string&, const std::string&) override { return false; }

 private:
  class View : public FormView {
   public:
    explicit View(ScriptedWindows& windows) : windows_(windows) {}
    void Run(FormController& form) override {
      if (windows_.on_run) windows_.on_run(form);
    }

   private:
    ScriptedWindows& windows_;
  };
};

// An Env whose arguments cannot be had: the form itself cannot be made.
class NoMemoryForArguments : public EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  std::vector<std::string> Arguments() override { throw std::bad_alloc(); }
};

std::string Boxed(std::string_view message) { return std::string(message) + "."; }

TEST(RunProcessTest, WhatEscapesTheFormIsShownAndEndsWithStatusOne) {
  const struct {
    const char* name;
    std::function<void()> on_open;
    std::function<void(FormController&)> on_run;
    std::string message;
  } cases[] = {
      {"the toolkit runs out of memory opening the window", [] { throw std::bad_alloc(); }, nullptr,
       Boxed(texts::kOutOfMemory)},
      {"the message loop fails", nullptr,
       [](FormController&) { throw std::runtime_error("toolkit"); },
       Boxed(Format(texts::kUnexpectedErrorWith, "toolkit"))},
      {"something that is no exception", nullptr, [](FormController&) { throw 7; },
       Boxed(texts::kUnexpectedError)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemEnv env = ConfirmPass();
    const auto files = env.files;
    ScriptedWindows windows;
    windows.on_open = c.on_open;
    windows.on_run = c.on_run;

    EXPECT_EQ(RunProcess(env, &windows), 1);
    ASSERT_EQ(env.error_boxes.size(), 1u);
    EXPECT_EQ(env.error_boxes[0].caption, "Korvu");
    EXPECT_EQ(env.error_boxes[0].message, c.message);
    EXPECT_EQ(env.files, files);
  }
}

TEST(RunProcessTest, AFormThatCannotBeMadeIsShownAndEndsWithStatusOne) {
  MemEnv memory = ConfirmPass();
  const auto files = memory.files;
  NoMemoryForArguments env(memory);
  ScriptedWindows windows;
  EXPECT_EQ(RunProcess(env, &windows), 1);
  ASSERT_EQ(memory.error_boxes.size(), 1u);
  EXPECT_EQ(memory.error_boxes[0].message, Boxed(texts::kOutOfMemory));
  EXPECT_EQ(memory.files, files);
}

TEST(RunProcessTest, ExecuteInTheWindowCommitsWithStatusZero) {
  MemEnv env = ConfirmPass();
  ScriptedWindows windows;
  windows.on_run = [](FormController& form) { form.ExecuteClick(); };
  EXPECT_EQ(RunProcess(env, &windows), 0);
  for (const auto& box : env.error_boxes) ADD_FAILURE() << SjisToUtf8(box.message);
  EXPECT_NE(env.files[kIni].find("PN=-1600\r\n"), std::string::npos);
  EXPECT_EQ(env.files.count("/vote/35.INS"), 1u);
}

}  // namespace
}  // namespace korvu
