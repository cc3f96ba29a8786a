/*
 * Draws and clears a single progress line. Progress decides when a line is due, and ProgressText
 * builds it from its arguments alone; screen and clock are reached only through Terminal's
 * functions. In Watch the work runs on a second thread while the calling thread redraws from the
 * atomic count, and the mutex guards only the flag that says the work has ended.
 */
#include "sim/common/Progress.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "sim/common/Console.h"
#include "sim/common/SimText.h"

namespace korvu::sim {
namespace {

constexpr std::size_t kMostCells = 40;
// A bar is drawn only when it gets at least this many cells.
constexpr std::size_t kLeastCells = 10;

// The first characters of a UTF-8 text that fill at most width columns.
std::string_view CutToWidth(std::string_view utf8, std::size_t width) {
  // Steps over whole characters, so a cut never splits one. With width 5, three double-width
  // characters are cut to two, filling 4 columns.
  std::size_t at = 0, used = 0;
  while (at < utf8.size()) {
    std::size_t next = at + 1;
    while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80) ++next;
    const std::size_t w = DisplayWidth(utf8.substr(at, next - at));
    if (used + w > width) break;
    used += w;
    at = next;
  }
  return utf8.substr(0, at);
}

}  // namespace

std::string ProgressText(std::size_t columns, int64_t done, int64_t total, double spent, std::string_view unit,
                         std::string_view detail) {
  const int64_t count = std::clamp<int64_t>(done, 0, std::max<int64_t>(total, 0));
  // Division rounds down, so 999 of 1000 shows 99% and 100% waits for the full count. A total of 0
  // counts as done.
  const int64_t percent = total > 0 ? 100 * count / total : 100;
  // Assumes the pace so far holds: 25 of 100 after 10 seconds gives 10 * 75 / 25 = 30 seconds
  // left.
  const std::string left =
      count > 0 ? Clock(std::max(0.0, spent) * double(total - count) / double(count)) : std::string("-:--");
  std::string figures = PadLeft(std::to_string(percent), 3) + "% " + left + " left " + Grouped(count) + " / " +
                        Grouped(total) + " " + std::string(unit);
  if (!detail.empty()) figures += " " + std::string(detail);
  const std::size_t width = columns > 1 ? columns - 1 : 1;
  // The 3 columns are the brackets and the blank after them. Comparing before subtracting keeps
  // the unsigned result from wrapping: 80 columns and figures 40 wide leave 79 - 40 - 3 = 36
  // cells.
  const std::size_t room = width > DisplayWidth(figures) + 3 ? width - DisplayWidth(figures) - 3 : 0;
  std::string line;
  if (room >= kLeastCells) {
    const std::size_t cells = std::min(room, kMostCells);
    const std::size_t filled = total > 0 ? cells * static_cast<std::size_t>(count) / static_cast<std::size_t>(total)
                                         : cells;
    line = "[" + std::string(filled, '#') + std::string(cells - filled, '.') + "] ";
  }
  line += figures;
  // The padding overwrites what a longer earlier line left behind.
  return "\r" + PadRight(CutToWidth(line, width), width);
}

Progress::Terminal Progress::StandardError(bool wanted) {
  Terminal t;
  t.shown = wanted && ErrIsTerminal();
  // A terminal that is not shown has no write or clock function, so shown must be checked before
  // either is called.
  if (!t.shown) return t;
  t.columns = ErrColumns();
  t.measure = [] { return ErrColumns(); };
  t.write = [](std::string_view text) { WriteErr(text); };
  t.clock = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  return t;
}

Progress::Progress(int64_t total, std::string unit, Terminal terminal)
    : total_(total), unit_(std::move(unit)), terminal_(std::move(terminal)) {
  if (terminal_.shown) start_ = last_ = terminal_.clock();
}

Progress::~Progress() { Finish(); }

void Progress::Update(int64_t done, std::string_view detail) {
  if (!terminal_.shown || finished_) return;
  const double now = terminal_.clock();
  if (now - start_ < kFirstAfter || (drawn_ && now - last_ < kEvery)) return;
  last_ = now;
  // The width is stored because Finish blanks as many columns as the last line used.
  if (terminal_.measure) terminal_.columns = terminal_.measure();
  terminal_.write(ProgressText(terminal_.columns, done, total_, now - start_, unit_, detail));
  drawn_ = true;
}

void Progress::Finish() {
  if (finished_) return;
  // Makes a second call harmless, as when the destructor follows Watch.
  finished_ = true;
  if (drawn_) {
    const std::size_t width = terminal_.columns > 1 ? terminal_.columns - 1 : 1;
    std::string blank(width + 2, ' ');  // a carriage return, the blanks, a carriage return
    blank.front() = blank.back() = '\r';
    terminal_.write(blank);
  }
}

void Progress::Watch(const std::atomic<int64_t>& done, const std::function<void()>& work,
                     const std::function<std::string()>& detail) {
  if (!terminal_.shown) {
    work();
    Finish();
    return;
  }
  std::mutex mutex;
  std::condition_variable ended_cv;
  bool ended = false;
  std::exception_ptr error;
  std::thread runner([&] {
    // An exception leaving a thread's function would end the program, so it is kept for the
    // calling thread.
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex);
    ended = true;
    ended_cv.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    const auto every = std::chrono::duration<double>(kEvery);
    // Wakes as soon as the work ends; each timeout of kEvery offers a redraw. detail runs here
    // alongside work, so the two must tolerate running at once.
    while (!ended_cv.wait_for(lock, every, [&] { return ended; })) {
      Update(done.load(), detail ? detail() : std::string());
    }
  }
  // error may be read only after the join. The line is cleared before the exception goes on, so a
  // message about it starts on a clean line.
  runner.join();
  Finish();
  if (error) std::rethrow_exception(error);
}

}  // namespace korvu::sim
