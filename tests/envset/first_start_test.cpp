// The settings file made from the sample on the first start: made whole or
// not at all, never over a settings file that is there (or appears while it
// waits for the lock), and not where a journal holds the groups' ledgers.
#include "envset/FirstStart.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "env/test/FaultEnv.h"
#include "env/test/MemEnv.h"
#include "support/before_lock_env.h"

namespace korvu {
namespace {

const std::string kFolder = "/opt/korvu/";
const std::string kIni = kFolder + "KorvuG.ini";
const std::string kSample = kFolder + "KorvuG.sample.ini";
const std::string kJournal = kFolder + "KorvuG-journal.csv";
const std::string kSampleBytes =
    "[Options]\r\nOKStep=True\r\n\r\n[Group3]\r\nStep=0\r\nTotal=0\r\nPN=50000\r\n";

// Another program that makes the settings file the moment the first start
// asks for the lock.
using FirstToTheLockEnv = test::BeforeLockEnv;

class FirstStartTest : public testing::Test {
 protected:
  FirstStartTest() : env_(kFolder + "KorvuEnvSet.exe") { env_.files[kSample] = kSampleBytes; }
  MemEnv env_;
};

TEST_F(FirstStartTest, MakesTheSettingsFileFromTheSampleUnderTheLock) {
  EXPECT_EQ(SampleSettingsPath(env_), kSample);
  const FirstStartResult result = CreateSettingsOnFirstStart(env_);
  EXPECT_EQ(result.outcome, FirstStart::kCreated);
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(env_.files[kIni], kSampleBytes);
  EXPECT_EQ(env_.files[kSample], kSampleBytes);
  EXPECT_EQ(env_.files.size(), 2u);  // no temporary file left
  EXPECT_EQ(env_.lock_files.count(kIni + ".lock"), 1u);
  EXPECT_EQ(env_.locks_held, 0);

  // The second start finds it, and leaves it (and its ledger) alone.
  env_.files[kIni] = "[Group3]\r\nStep=4\r\nTotal=3100\r\n";
  EXPECT_EQ(CreateSettingsOnFirstStart(env_).outcome, FirstStart::kSettingsPresent);
  EXPECT_EQ(env_.files[kIni], "[Group3]\r\nStep=4\r\nTotal=3100\r\n");
}

TEST_F(FirstStartTest, MakesNothingWhereTheFolderWasUsedOrHasNoSample) {
  struct Case {
    const char* name;
    std::function<void(MemEnv&)> set_up;
    FirstStart outcome;
  };
  const Case cases[] = {
      {"a settings file, even an empty one", [](MemEnv& e) { e.files[kIni] = ""; },
       FirstStart::kSettingsPresent},
      {"a settings file that cannot be read",
       [](MemEnv& e) { e.files[kIni] = "[Group3]\r\n"; e.unreadable.insert(kIni); },
       FirstStart::kSettingsPresent},
      {"a journal without a settings file",
       [](MemEnv& e) { e.files[kJournal] = "\xEF\xBB\xBFNo\r\n1\r\n"; }, FirstStart::kJournalPresent},
      {"a journal that cannot be read",
       [](MemEnv& e) { e.files[kJournal] = "x"; e.unreadable.insert(kJournal); },
       FirstStart::kJournalPresent},
      {"no sample", [](MemEnv& e) { e.files.erase(kSample); }, FirstStart::kNoSample},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemEnv env(kFolder + "KorvuEnvSet.exe");
    env.files[kSample] = kSampleBytes;
    c.set_up(env);
    const auto before = env.files;
    const FirstStartResult result = CreateSettingsOnFirstStart(env);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(env.files, before);
  }
}

TEST_F(FirstStartTest, AnEmptyJournalIsNoUsedFolder) {
  env_.files[kJournal] = "";
  EXPECT_EQ(CreateSettingsOnFirstStart(env_).outcome, FirstStart::kCreated);
  EXPECT_EQ(env_.files[kIni], kSampleBytes);
}

TEST_F(FirstStartTest, NeverReplacesASettingsFileMadeWhileItWaitedForTheLock) {
  const std::string theirs = "[Group3]\r\nStep=2\r\nTotal=1500\r\n";
  FirstToTheLockEnv env(env_, [this, &theirs] { env_.files[kIni] = theirs; });
  EXPECT_EQ(CreateSettingsOnFirstStart(env).outcome, FirstStart::kSettingsPresent);
  EXPECT_EQ(env_.files[kIni], theirs);
  EXPECT_EQ(env_.files.size(), 2u);
}

TEST_F(FirstStartTest, FailuresLeaveNoFileAndSayWhy) {
  // The lock held by another program for the whole wait.
  env_.locked_elsewhere.insert(kIni + ".lock");
  FirstStartResult result = CreateSettingsOnFirstStart(env_);
  EXPECT_EQ(result.outcome, FirstStart::kFailed);
  EXPECT_NE(result.message.find(kIni + " \x82\xCD\x91\xBC\x82\xCC"), std::string::npos)  // は他の
      << result.message;
  env_.locked_elsewhere.clear();

  // A sample that cannot be read.
  env_.unreadable.insert(kSample);
  result = CreateSettingsOnFirstStart(env_);
  EXPECT_EQ(result.outcome, FirstStart::kFailed);
  EXPECT_EQ(result.message, kSample + " \x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1");
  EXPECT_EQ(env_.files.count(kIni), 0u);
}

// Every call on the way to the disk fails in turn (the lock, the temporary
// file's creation, append, flush, close, the rename, the folder's flush):
// each run either makes the whole file or leaves none, and no temporary file.
TEST_F(FirstStartTest, EachFailingStepLeavesNoFileOrAWholeOne) {
  bool completed = false;
  for (int n = 1; !completed && n < 20; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n));
    MemEnv base(kFolder + "KorvuEnvSet.exe");
    base.files[kSample] = kSampleBytes;
    FaultEnv env(base);
    env.FailAt(n);
    const FirstStartResult result = CreateSettingsOnFirstStart(env);
    completed = !env.Failed();
    if (completed) {
      EXPECT_EQ(result.outcome, FirstStart::kCreated);
      EXPECT_EQ(base.files[kIni], kSampleBytes);
    } else {
      EXPECT_EQ(result.outcome, FirstStart::kFailed);
      EXPECT_EQ(result.message, kIni + " \x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1");
      EXPECT_EQ(base.files.count(kIni), 0u);
    }
    EXPECT_EQ(base.files.count(kIni + ".tmp"), 0u);
    EXPECT_EQ(base.files.at(kSample), kSampleBytes);
  }
  EXPECT_TRUE(completed);
}

}  // namespace
}  // namespace korvu
