// Time from starting korvu in confirm mode to its window being mapped on the
// display, per process: the part of a confirm-mode pass that the user waits
// for before anything can be read. The window program is started on demand, so
// this is where the toolkit's start-up cost lands (an automatic pass never
// pays it; see pass_bench).
//
// Runs on $DISPLAY when it is set, otherwise on an Xvfb display of its own.
// Each iteration spawns korvu from a folder holding the executable, the
// window program, a settings file in confirm mode and an instruction folder;
// the clock stops at the MapNotify of the new top-level window, and the
// process is then ended with SIGTERM, so nothing is committed.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

pid_t Spawn(const std::vector<std::string>& argv, const std::string& folder) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// An X server to map windows on: $DISPLAY, or Xvfb on a free display.
class Screen {
 public:
  Screen() {
    if (std::getenv("DISPLAY") == nullptr) {
      int n = 90;
      while (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) ++n;
      name_ = ":" + std::to_string(n);
      xvfb_ = Spawn({"/usr/bin/Xvfb", name_, "-screen", "0", "1024x768x24"}, "/");
      setenv("DISPLAY", name_.c_str(), 1);
    }
    for (int i = 0; i < 100 && display_ == nullptr; ++i) {
      display_ = XOpenDisplay(nullptr);
      if (display_ == nullptr) usleep(50000);
    }
    if (display_ != nullptr) {
      XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    }
  }
  ~Screen() {
    if (display_ != nullptr) XCloseDisplay(display_);
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }
  Display* display() const { return display_; }

 private:
  std::string name_;
  pid_t xvfb_ = -1;
  Display* display_ = nullptr;
};

void BM_ConfirmWindowMapped(benchmark::State& state) {
  // One display for every run of the benchmark in this process.
  static Screen screen;
  if (screen.display() == nullptr) {
    state.SkipWithError("no X display (is Xvfb installed?)");
    return;
  }
  const fs::path exe = KORVU_EXE;
  const fs::path window = exe.parent_path() / "korvu-window";
  if (!fs::exists(window)) {
    state.SkipWithError("korvu-window is not built beside korvu");
    return;
  }
  const fs::path folder = fs::temp_directory_path() / ("korvu-window-bench." + std::to_string(getpid()));
  fs::create_directories(folder / "vote");
  fs::copy_file(exe, folder / "korvu", fs::copy_options::overwrite_existing);
  fs::copy_file(window, folder / "korvu-window", fs::copy_options::overwrite_existing);
  std::ofstream(folder / "KorvuG.ini", std::ios::binary)
      << "[Options]\r\nOKStep=True\r\n[Dir]\r\nVontaroRead=vote/\r\n"
         "[Group3]\r\nType=U\r\nPopularity=2\r\nTotal=1500\r\nPlus=1000\r\nMinOdd=2.0\r\n";
  std::vector<std::string> argv = {(folder / "korvu").string(), "3", "J", "JJ", "5", "4",
                                   "1015", "0.0"};
  for (int p = 8; p <= 32; ++p) argv.push_back(p == 24 ? "8.5" : "3.0");

  Display* display = screen.display();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(argv, folder.string());
    if (pid < 0) {
      state.SkipWithError("cannot start korvu");
      break;
    }
    bool mapped = false;
    while (!mapped) {
      XEvent event;
      XNextEvent(display, &event);
      mapped = event.type == MapNotify;
    }
    const auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    // Drop the events of the window going away.
    XSync(display, True);
  }
  fs::remove_all(folder);
}

BENCHMARK(BM_ConfirmWindowMapped)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
