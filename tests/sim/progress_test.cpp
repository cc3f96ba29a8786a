// korvu-sim's progress line: its text (the share, the time left as M:SS or
// H:MM:SS, the counts, the bar where it fits, the cut to the terminal's
// width) and when Progress draws and clears it, on a clock and a terminal
// of the test's own: nothing here waits for time to pass.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sim/common/Progress.h"
#include "sim/common/SimText.h"

namespace korvu::sim {
namespace {

TEST(SimProgress, ClockShowsMinutesAndSecondsAndHoursFromAnHour) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "0:00"},         {-3, "0:00"},          {9.4, "0:09"},       {59.5, "1:00"},
      {61, "1:01"},        {3599.4, "59:59"},     {3600, "1:00:00"},   {3661, "1:01:01"},
      {10504, "2:55:04"},  {36000, "10:00:00"},   {1e300, "99999:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(Clock(c.seconds), c.text) << c.seconds;
}

TEST(SimProgress, TheLineShowsShareTimeLeftAndCountsWithABarWhereItFits) {
  const struct {
    std::size_t columns;
    int64_t done, total;
    double spent;
    const char* detail;
    std::string line;  // after the carriage return, blanks at the end dropped
  } cases[] = {
      // A quarter done in 20 minutes: an hour left.
      {100, 1250, 5000, 1200, "",
       "[##########..............................]  25% 1:00:00 left 1,250 / 5,000 seasons"},
      // Nothing counted yet: no time left to tell.
      {100, 0, 5000, 3, "", "[........................................]   0% -:-- left 0 / 5,000 seasons"},
      {100, 5000, 5000, 42, "", "[########################################] 100% 0:00 left 5,000 / 5,000 seasons"},
      // Beside the detail the bar has fewer cells; too few, and it goes.
      {80, 10, 40, 30, "3 / 12 combinations",
       "[######....................]  25% 1:30 left 10 / 40 seasons 3 / 12 combinations"},
      {50, 10, 40, 30, "3 / 12 combinations", " 25% 1:30 left 10 / 40 seasons 3 / 12 combination"},
      {20, 10, 40, 30, "", " 25% 1:30 left 10 /"},
  };
  for (const auto& c : cases) {
    const std::string text = ProgressText(c.columns, c.done, c.total, c.spent, "seasons", c.detail);
    ASSERT_EQ(text.substr(0, 1), "\r");
    // Always one column less than the terminal: it never wraps.
    EXPECT_EQ(DisplayWidth(text.substr(1)), c.columns - 1) << c.line;
    const std::size_t end = text.find_last_not_of(' ');
    EXPECT_EQ(text.substr(1, end), c.line);
  }
}

TEST(SimProgress, ACutNeverSplitsAWideCharacter) {
  // "残り" takes four columns; a cut inside the second character drops it
  // whole, and a blank fills its first column.
  const std::string text = ProgressText(31, 1, 2, 1, "races", "\xE6\xAE\x8B\xE3\x82\x8A");
  EXPECT_EQ(text, "\r 50% 0:01 left 1 / 2 races \xE6\xAE\x8B ");
  EXPECT_EQ(DisplayWidth(text.substr(1)), 30u);
}

// A terminal of the test's own: the lines written, and a clock set by hand.
struct FakeTerminal {
  std::vector<std::string> written;
  double now = 0;
  Progress::Terminal Make(std::size_t columns = 60) {
    Progress::Terminal t;
    t.shown = true;
    t.columns = columns;
    t.write = [this](std::string_view s) { written.emplace_back(s); };
    t.clock = [this] { return now; };
    return t;
  }
};

TEST(SimProgress, DrawsAfterTheFirstSecondAtMostEveryTenthAndClearsWhatItDrew) {
  FakeTerminal term;
  Progress progress(1000, "races", term.Make());
  const struct {
    double at;
    int64_t done;
    bool drawn;
  } steps[] = {{0.5, 100, false},     {0.99, 150, false},  {1.0, 200, true},  {1.0625, 210, false},
               {1.125, 220, true},    {1.1875, 230, false}, {3.0, 900, true}};
  std::size_t lines = 0;
  for (const auto& s : steps) {
    term.now = s.at;
    progress.Update(s.done);
    if (s.drawn) ++lines;
    ASSERT_EQ(term.written.size(), lines) << "at " << s.at;
    if (s.drawn) {
      EXPECT_NE(term.written.back().find(" / 1,000 races"), std::string::npos) << term.written.back();
    }
  }
  EXPECT_NE(term.written[0].find(" 20% 0:04 left 200 / "), std::string::npos) << term.written[0];
  EXPECT_EQ(term.written[0].size(), 60u);  // "\r" and 59 columns
  progress.Finish();
  ASSERT_EQ(term.written.size(), lines + 1);
  EXPECT_EQ(term.written.back(), "\r" + std::string(59, ' ') + "\r");
  // Finished: nothing more, not even from the destructor.
  term.now += 10;
  progress.Update(1000);
  progress.Finish();
  EXPECT_EQ(term.written.size(), lines + 1);
}

TEST(SimProgress, ATerminalMadeNarrowerGetsShorterLinesAndClearing) {
  FakeTerminal term;
  std::size_t columns = 60;
  Progress::Terminal t = term.Make(columns);
  t.measure = [&] { return columns; };
  Progress progress(1000, "races", t);
  term.now = 1;
  progress.Update(100);
  columns = 30;
  term.now = 2;
  progress.Update(200);
  progress.Finish();
  ASSERT_EQ(term.written.size(), 3u);
  EXPECT_EQ(term.written[0].size(), 60u);
  EXPECT_EQ(term.written[1].size(), 30u);
  EXPECT_EQ(term.written[2], "\r" + std::string(29, ' ') + "\r");
}

TEST(SimProgress, ARunOverInASecondOrNotShownWritesNothing) {
  FakeTerminal quick;
  {
    Progress progress(10, "seasons", quick.Make());
    quick.now += 0.9;
    progress.Update(10);
  }  // the destructor finishes it
  EXPECT_TRUE(quick.written.empty());

  FakeTerminal off;
  Progress::Terminal t = off.Make();
  t.shown = false;
  Progress progress(10, "seasons", t);
  off.now += 5;
  progress.Update(5);
  progress.Finish();
  EXPECT_TRUE(off.written.empty());
}

TEST(SimProgress, WatchRunsTheWorkOnThisThreadWhenNothingIsShownAndRaisesItsFailure) {
  FakeTerminal off;
  Progress::Terminal t = off.Make();
  t.shown = false;
  std::atomic<int64_t> done{0};
  std::thread::id ran_on;
  Progress(3, "seasons", t).Watch(done, [&] {
    ran_on = std::this_thread::get_id();
    done = 3;
  });
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_THROW(Progress(3, "seasons", t).Watch(done, [] { throw std::runtime_error("out of memory"); }),
               std::runtime_error);
  EXPECT_TRUE(off.written.empty());
}

TEST(SimProgress, WatchRaisesTheWorksFailureFromItsOwnThread) {
  FakeTerminal term;
  std::atomic<int64_t> done{0};
  std::thread::id ran_on = std::this_thread::get_id();
  EXPECT_THROW(Progress(3, "seasons", term.Make()).Watch(done,
                                                         [&] {
                                                           ran_on = std::this_thread::get_id();
                                                           throw std::runtime_error("out of memory");
                                                         }),
               std::runtime_error);
  EXPECT_NE(ran_on, std::this_thread::get_id());
  // The fake clock never moved: no line, so nothing to clear.
  EXPECT_TRUE(term.written.empty());
}

}  // namespace
}  // namespace korvu::sim
