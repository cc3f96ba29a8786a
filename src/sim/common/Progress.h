// The progress line of korvu-sim's long runs (a simulation, a replay, a
// sweep), one for all of them.
//
// Progress owns what the line needs besides its count: whether it is shown
// at all (not asked to be quiet, standard error a terminal), the time since
// the run began, the refresh (nothing in the first second, then at most
// every tenth of a second), and the clearing of a drawn line at the end, so
// that the figures after it start on a clean line. ProgressText is the line
// itself:
//
//   [##########..............................]  25% 1:02:03 left 1,234 / 4,936 seasons 3 / 12 combinations
//
// the bar only where the terminal has room for it beside the figures, the
// time left as M:SS or, from an hour, H:MM:SS ("-:--" before the first
// count), the whole cut to one column less than the terminal is wide (so
// that it never wraps) and led by a carriage return.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace korvu::sim {

// The line for done of total units after spent seconds, on a terminal of
// columns columns: "\r", then the text padded with blanks to columns - 1.
std::string ProgressText(std::size_t columns, int64_t done, int64_t total, double spent, std::string_view unit,
                         std::string_view detail = {});

class Progress {
 public:
  // Nothing before the first second of a run; then a line at most this often.
  static constexpr double kFirstAfter = 1.0, kEvery = 0.1;

  // Where the line goes: a terminal columns wide (measured again before
  // each line when measure is set: the user may resize it), written through
  // write, the time from clock (seconds, from any start). shown false:
  // nowhere.
  struct Terminal {
    bool shown = false;
    std::size_t columns = 80;
    std::function<std::size_t()> measure;
    std::function<void(std::string_view)> write;
    std::function<double()> clock;
  };
  // Standard error, when wanted and it is a terminal.
  static Terminal StandardError(bool wanted);

  // unit: what is counted ("seasons", "races").
  Progress(int64_t total, std::string unit, Terminal terminal);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // The count so far, with detail after it; draws the line when it is due.
  void Update(int64_t done, std::string_view detail = {});
  // Clears the line if one was drawn; nothing is drawn after it.
  void Finish();
  // Runs work, drawing done (with detail(), when given) from this thread
  // while it runs on a thread of its own (on this one when nothing is
  // shown), then finishes; an exception of work is raised here.
  void Watch(const std::atomic<int64_t>& done, const std::function<void()>& work,
             const std::function<std::string()>& detail = {});

 private:
  int64_t total_;
  std::string unit_;
  Terminal terminal_;
  double start_ = 0, last_ = 0;
  bool drawn_ = false, finished_ = false;
};

}  // namespace korvu::sim
