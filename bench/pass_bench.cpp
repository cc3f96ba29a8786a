// One whole automatic pass of the real korvu executable, timed per process
// (spawn, run, wait), against two yardsticks:
//   - a null process that only starts and exits;
//   - minimal_pass, which does only the unavoidable work of a pass: start,
//     read the settings file, write the settings file and the instruction
//     file durably (temporary file, fsync, rename, fsync of the folder).
// The goal for korvu is at most 1.5 times the minimal pass.
//
// Each program runs from its own fresh folder under $KORVU_BENCH_DIR (or
// $TMPDIR, or /tmp): the executable copied in, a settings file beside it (ten
// groups; BM_Interleaved takes the number of groups as its argument) and an
// empty instruction folder "vote/". The pass is group 3 (in BM_Interleaved
// the file's last group), race 5, $R 4, a hit at 8.5 and 25 odds with 8.5 at
// the group's position: after its first pass the group sits at a steady stake
// of 200 (the hit pays back all of Total), so every timed pass settles,
// computes and commits the same work without the file being reset between
// passes.
//
// Programs are found as: korvu from the environment variable KORVU_PASS_EXE
// (to measure another build) or else the build definition KORVU_EXE;
// minimal_pass from the build
// definition KORVU_MINIMAL_PASS or the environment variable
// KORVU_MINIMAL_PASS_EXE; the static null program from KORVU_NULL_PASS or
// KORVU_NULL_PASS_EXE. A benchmark whose program is missing reports an error
// instead of running. /bin/true always serves as a second null process.
//
// BM_Interleaved runs null, minimal and korvu passes in turn within each
// iteration, so all three see the same state of the disk; its counters give
// the medians and the ratio korvu / minimal. Nothing here fails on a slow
// machine: a pass is only checked for its exit status and its files.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/RunState.h"
#include "env/posix/PosixEnv.h"
#include "ledger/SettingsBatches.h"

extern char** environ;

namespace korvu {
namespace {

namespace fs = std::filesystem;

std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string MinimalPassPath() {
  std::string path = FromEnvironment("KORVU_MINIMAL_PASS_EXE");
#ifdef KORVU_MINIMAL_PASS
  if (path.empty()) path = KORVU_MINIMAL_PASS;
#endif
  return path;
}

std::string KorvuPath() {
  const std::string path = FromEnvironment("KORVU_PASS_EXE");
  return path.empty() ? std::string(KORVU_EXE) : path;
}

std::string NullPassPath() {
  std::string path = FromEnvironment("KORVU_NULL_PASS_EXE");
#ifdef KORVU_NULL_PASS
  if (path.empty()) path = KORVU_NULL_PASS;
#endif
  return path;
}

constexpr int kGroups = 10;
constexpr int32_t kStartBalance = 50000;

// `groups` full group sections (ten: a small day's settings file).
std::string MakeSettings(const std::string& vote_folder, int groups) {
  std::string text = "[Options]\r\nOKStep=False\r\n\r\n[Dir]\r\nPatData=" + vote_folder +
                     "\r\nVontaroRead=" + vote_folder + "\r\n\r\n";
  for (int g = 1; g <= groups; ++g) {
    const std::string n = std::to_string(g);
    // "; 第N グループ" (group N)
    text += "; \x91\xe6" + n + "\x83\x4f\x83\x8b\x81\x5b\x83\x76\r\n";
    text += "[Group" + n + "]\r\n";
    text +=
        "Active=True\r\nType=U\r\nPopularity=2\r\nBb=0\r\nR=4\r\nStep=2\r\n"
        "Total=1500\r\nBet=600\r\nOdd=6.1\r\nPlus=1000\r\nSkip=0\r\nMinOdd=2.0\r\n"
        "Maxstep=10\r\nPN=" +
        std::to_string(kStartBalance) + "\r\n\r\n";
  }
  return text;
}

// The balance of a group after `passes` passes of PassArguments: the first
// pays 8.5 x 600 and stakes 200, every later one pays 8.5 x 200 and stakes 200.
int64_t BalanceAfter(int64_t passes) {
  if (passes == 0) return kStartBalance;
  return kStartBalance + (5100 - 200) + (passes - 1) * (1700 - 200);
}

// $g $j $J $r $R $T $h and 25 odds (T, F, W, U, K, ranks 1 to 5); U rank 2,
// position 24, is 8.5.
std::vector<std::string> PassArguments(int group) {
  std::vector<std::string> args = {std::to_string(group), "1", "1", "5", "4", "1", "8.5"};
  const std::array<const char*, 25> odds = {
      "2.1", "4.3", "6.0", "9.8", "15.2",   // T
      "1.2", "1.6", "2.0", "2.7", "3.9",    // F
      "4.4", "7.9", "12.5", "20.1", "33.0", // W
      "5.6", "8.5", "14.7", "26.3", "41.8", // U
      "1.9", "2.8", "4.0", "6.6", "9.1"};   // K
  args.insert(args.end(), odds.begin(), odds.end());
  return args;
}

bool WritePlainFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && ok;
}

constexpr char kWindowModule[] = "korvu-window.so";

// A fresh folder holding a copy of one program (and of the window module
// when one lies beside it), a settings file of `groups` groups beside it
// and an empty "vote/" folder; removed with everything in it.
class Stage {
 public:
  explicit Stage(const std::string& program, int groups = kGroups) : groups_(groups) {
    std::string base = FromEnvironment("KORVU_BENCH_DIR");
    if (base.empty()) base = FromEnvironment("TMPDIR");
    if (base.empty()) base = "/tmp";
    std::string pattern = base + "/korvu-pass-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern + "/";
    std::error_code error;
    exe_ = folder_ + fs::path(program).filename().string();
    fs::copy_file(program, exe_, error);
    if (error) return;
    // The window module of an installed korvu lies beside it; an automatic
    // pass must not open it, but it is there as it would be.
    const fs::path module = fs::path(program).parent_path() / kWindowModule;
    if (fs::exists(module, error)) fs::copy_file(module, folder_ + kWindowModule, error);
    if (error) return;
    fs::permissions(exe_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec, error);
    if (error || ::mkdir(vote_folder().c_str(), 0755) != 0) return;
    ok_ = ResetSettings();
  }
  ~Stage() {
    if (folder_.empty()) return;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  bool ok() const { return ok_; }
  const std::string& exe() const { return exe_; }
  std::string settings_path() const { return folder_ + "KorvuG.ini"; }
  std::string vote_folder() const { return folder_ + "vote/"; }
  std::string instruction_path(int group) const {
    return vote_folder() + std::to_string(group) + "5.INS";
  }
  bool ResetSettings() const {
    return WritePlainFile(settings_path(), MakeSettings(vote_folder(), groups_));
  }

 private:
  int groups_;
  std::string folder_;
  std::string exe_;
  bool ok_ = false;
};

// argv for posix_spawn: the program's path, then the arguments.
class Argv {
 public:
  Argv(const std::string& exe, const std::vector<std::string>& args) : strings_{exe} {
    strings_.insert(strings_.end(), args.begin(), args.end());
    for (std::string& s : strings_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  char* const* get() const { return pointers_.data(); }
  const char* path() const { return strings_.front().c_str(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// CPU time of the children as the kernel accounts it (user and system).
struct ChildCpu {
  double us = 0;
};

// Starts the program and waits for it; true when it exited with status 0.
bool Spawn(const Argv& argv, ChildCpu* cpu = nullptr) {
  pid_t pid;
  if (::posix_spawn(&pid, argv.path(), nullptr, nullptr, argv.get(), environ) != 0) return false;
  int status = 0;
  struct rusage usage {};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return false;
  }
  if (cpu != nullptr) {
    cpu->us += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One pass on a fresh stage, checked for its files, before anything is timed.
bool FirstPassWorks(const Stage& stage, const Argv& argv, int group) {
  std::error_code error;
  return Spawn(argv) && fs::exists(stage.instruction_path(group), error) &&
         !fs::exists(stage.settings_path() + ".tmp", error);
}

void SetChildCounters(benchmark::State& state, const ChildCpu& cpu) {
  const double n = static_cast<double>(state.iterations());
  if (n == 0) return;
  state.counters["child_cpu_us"] = cpu.us / n;
}

// --- Null processes -------------------------------------------------------------

void RunNull(benchmark::State& state, const std::string& program) {
  if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
    state.SkipWithError("null program not found (set KORVU_NULL_PASS_EXE)");
    return;
  }
  const Argv argv(program, {});
  ChildCpu cpu;
  for (auto _ : state) {
    if (!Spawn(argv, &cpu)) {
      state.SkipWithError("null program failed");
      return;
    }
  }
  SetChildCounters(state, cpu);
}

void BM_Null_BinTrue(benchmark::State& state) { RunNull(state, "/bin/true"); }
void BM_Null_Static(benchmark::State& state) { RunNull(state, NullPassPath()); }

// --- Whole passes ---------------------------------------------------------------

void RunPass(benchmark::State& state, const std::string& program, const char* missing) {
  if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
    state.SkipWithError(missing);
    return;
  }
  const Stage stage(program);
  const Argv argv(stage.exe(), PassArguments(3));
  if (!stage.ok() || !FirstPassWorks(stage, argv, 3)) {
    state.SkipWithError("the pass did not complete on its stage");
    return;
  }
  ChildCpu cpu;
  for (auto _ : state) {
    if (!Spawn(argv, &cpu)) {
      state.SkipWithError("a pass exited with a failure");
      return;
    }
  }
  SetChildCounters(state, cpu);
}

void BM_MinimalPass(benchmark::State& state) {
  RunPass(state, MinimalPassPath(), "minimal_pass not found (set KORVU_MINIMAL_PASS_EXE)");
}

void BM_KorvuPass(benchmark::State& state) {
  RunPass(state, KorvuPath(), "korvu not found at KORVU_PASS_EXE or KORVU_EXE");
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t mid = v.size() / 2;
  return v.size() % 2 == 1 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

double Mean(const std::vector<double>& v) {
  if (v.empty()) return 0;
  double sum = 0;
  for (double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

// Null, minimal and korvu in turn, the order rotating every iteration, on a
// settings file of range(0) groups; the pass is the file's last group.
void BM_Interleaved(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  std::string null_program = NullPassPath();
  if (null_program.empty() || ::access(null_program.c_str(), X_OK) != 0) null_program = "/bin/true";
  const std::string minimal = MinimalPassPath();
  if (minimal.empty() || ::access(minimal.c_str(), X_OK) != 0) {
    state.SkipWithError("minimal_pass not found (set KORVU_MINIMAL_PASS_EXE)");
    return;
  }
  const Stage minimal_stage(minimal, groups);
  const Stage korvu_stage(KorvuPath(), groups);
  const Argv null_argv(null_program, {});
  const Argv minimal_argv(minimal_stage.exe(), PassArguments(groups));
  const Argv korvu_argv(korvu_stage.exe(), PassArguments(groups));
  if (!minimal_stage.ok() || !korvu_stage.ok() ||
      !FirstPassWorks(minimal_stage, minimal_argv, groups) ||
      !FirstPassWorks(korvu_stage, korvu_argv, groups)) {
    state.SkipWithError("a pass did not complete on its stage");
    return;
  }
  const std::array<const Argv*, 3> programs = {&null_argv, &minimal_argv, &korvu_argv};
  std::array<std::vector<double>, 3> times;
  std::size_t turn = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < programs.size(); ++k) {
      const std::size_t which = (turn + k) % programs.size();
      const auto start = std::chrono::steady_clock::now();
      const bool ok = Spawn(*programs[which]);
      const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
      if (!ok) {
        state.SkipWithError("a pass exited with a failure");
        return;
      }
      times[which].push_back(took.count());
    }
    ++turn;
  }
  const double null_ms = Median(times[0]);
  const double minimal_ms = Median(times[1]);
  const double korvu_ms = Median(times[2]);
  state.counters["null_ms"] = null_ms;
  state.counters["minimal_ms"] = minimal_ms;
  state.counters["korvu_ms"] = korvu_ms;
  if (minimal_ms > 0) state.counters["ratio"] = korvu_ms / minimal_ms;
  if (minimal_ms > null_ms) state.counters["net_ratio"] = (korvu_ms - null_ms) / (minimal_ms - null_ms);
  // Means as well: a slow tail (a late fsync) shows there and not in the median.
  const double minimal_mean = Mean(times[1]);
  if (minimal_mean > 0) state.counters["mean_ratio"] = Mean(times[2]) / minimal_mean;
}

// --- Passes at the same time ------------------------------------------------------

// `range(0)` korvu passes started at once, one per group, all committing to
// the one settings file (the lock makes their write batches take turns).
// Afterwards every group's balance must show every one of its passes: a lost
// update is reported as an error.
void BM_KorvuConcurrent(benchmark::State& state) {
  const int passes = static_cast<int>(state.range(0));
  const Stage stage(KorvuPath());
  if (!stage.ok()) {
    state.SkipWithError("cannot set up the stage");
    return;
  }
  std::vector<Argv> argvs;
  for (int g = 1; g <= passes; ++g) argvs.emplace_back(stage.exe(), PassArguments(g));
  std::vector<pid_t> pids(static_cast<std::size_t>(passes));
  for (auto _ : state) {
    bool ok = true;
    for (std::size_t i = 0; i < argvs.size(); ++i) {
      if (::posix_spawn(&pids[i], argvs[i].path(), nullptr, nullptr, argvs[i].get(), environ) != 0) {
        pids[i] = -1;
        ok = false;
      }
    }
    for (pid_t pid : pids) {
      if (pid < 0) continue;
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (!ok) {
      state.SkipWithError("a pass exited with a failure");
      return;
    }
  }
  char name[] = "pass_bench";
  char* argv[] = {name, nullptr};
  PosixEnv env(1, argv);
  for (int g = 1; g <= passes; ++g) {
    TRunState run;
    run.Arg_g = std::to_string(g);
    run.SettingsPath = stage.settings_path();
    run.SectionName = "Group" + run.Arg_g;
    LoadRun(run, env);
    if (run.Ledger.PN != BalanceAfter(static_cast<int64_t>(state.iterations()))) {
      state.SkipWithError("a group's balance lost a pass");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * passes);
}

BENCHMARK(BM_Null_BinTrue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Null_Static)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MinimalPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KorvuPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Interleaved)
    ->ArgName("groups")
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_KorvuConcurrent)
    ->ArgName("passes")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace korvu

BENCHMARK_MAIN();
