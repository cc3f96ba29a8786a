// KorvuEnvSet --check on settings files of 1,000 to 1,000,000 groups, beside
// a pass of korvu on the same file; and the risk view's seasons
// (BM_RiskSeasons).
//
// BM_CheckInMemory times the check alone (CheckSettingsFile on the file's
// bytes): its time per group must stay flat as the groups grow. BM_CheckProgram
// runs the real KorvuEnvSet.exe --check and BM_PassProgram the real korvu
// (an automatic pass of the file's last group, a hit at 8.5 settled and the
// next stake booked) in a folder holding the same
// file, each timed per process (start, run, wait). The pass runs with its journal already
// started, as every pass after the first does, and alternates $T so that
// every timed pass books.
//
// Every benchmark checks once, before timing, that the work is right (no
// finding in the sound file, the check exiting 0, the pass exiting 0 with its
// instruction file); a wrong result is reported as an error, never timed.
// Nothing here asserts anything about time.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "envset/FileCheck.h"
#include "envset/Risk.h"

extern char** environ;

namespace korvu {
namespace {

namespace fs = std::filesystem;

// [Options], [Dir] with VontaroRead naming folder, then groups 1 to groups,
// each the fourteen keys behind a Shift-JIS comment line, as the settings
// program writes them.
std::string MakeSettings(int groups, const std::string& folder) {
  std::string text = "[Options]\r\nOKStep=False\r\n\r\n[Dir]\r\nVontaroRead=" + folder + "\r\n\r\n";
  text.reserve(static_cast<std::size_t>(groups) * 190 + text.size());
  for (int g = 1; g <= groups; ++g) text += bench::GroupSection(g, 50000 + g);
  return text;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

struct Ran {
  int status = -1;
};

// Runs argv[0] with argv, standard streams to /dev/null, in the working
// folder the benchmark was started in (no program here writes to it), and
// waits.
Ran RunProcess(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  std::vector<std::string> copy = argv;
  for (std::string& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t pid = -1;
  Ran ran;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int wstatus = 0;
    if (::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) ran.status = WEXITSTATUS(wstatus);
  }
  posix_spawn_file_actions_destroy(&actions);
  return ran;
}

void SetCounters(benchmark::State& state, int groups, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.counters["groups"] = groups;
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_CheckInMemory(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  const std::string bytes = MakeSettings(groups, "/data/vote/");
  ValueContext context;
  context.folder_exists = [](const std::string& f) { return f == "/data/vote/"; };
  const std::string path = "/opt/korvu/KorvuG.ini";
  if (!CheckSettingsFile(path, bytes, true, context).empty()) {
    state.SkipWithError("the sound file has findings");
    return;
  }
  for (auto _ : state) {
    std::vector<Finding> findings = CheckSettingsFile(path, bytes, true, context);
    benchmark::DoNotOptimize(findings.data());
  }
  SetCounters(state, groups, bytes.size());
}

// A folder with the program, the settings file of groups groups beside it,
// and the instruction folder the file names.
struct Installed {
  bench::TempFolder folder{"korvu-envset-bench"};
  std::string exe, ini, bytes;
  bool ok = false;
};

void Install(Installed& in, const char* built, const std::string& name, int groups) {
  if (!in.folder.ok()) return;
  const std::string vote = in.folder.path() + "/vote/";
  std::error_code error;
  fs::create_directory(vote, error);
  in.exe = in.folder.path() + "/" + name;
  fs::copy_file(built, in.exe, error);
  if (error) return;
  in.ini = in.folder.path() + "/KorvuG.ini";
  in.bytes = MakeSettings(groups, vote);
  in.ok = WriteFile(in.ini, in.bytes);
}

void BM_CheckProgram(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  Installed in;
  Install(in, KORVU_ENVSET_EXE, "KorvuEnvSet.exe", groups);
  if (!in.ok || RunProcess({in.exe, "--check"}).status != 0) {
    state.SkipWithError("KorvuEnvSet --check did not pass the sound file");
    return;
  }
  for (auto _ : state) {
    if (RunProcess({in.exe, "--check"}).status != 0) {
      state.SkipWithError("a check failed");
      return;
    }
  }
  SetCounters(state, groups, in.bytes.size());
}

void BM_PassProgram(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  Installed in;
  Install(in, KORVU_EXE, "korvu", groups);
  if (!in.ok) {
    state.SkipWithError("cannot set up the folder");
    return;
  }
  const auto pass = [&](int t) {
    // $h 8.5, a hit: it pays back all of Total, so every pass stakes the
    // same (a miss after a miss would raise the stake until it overflows).
    std::vector<std::string> argv = {in.exe, std::to_string(groups), "x", "x", "5", "4",
                                     std::to_string(t), "8.5"};
    argv.resize(33, "8.5");
    return RunProcess(argv);
  };
  // The pass that starts the journal carries every group of the file into
  // it, which on a large file takes far longer than a pass (it grows with the
  // square of the groups): the journal is started on a file of the group
  // alone, and the pass then runs as every later pass does, appending its row.
  const std::string vote_file = in.folder.path() + "/vote/" + std::to_string(groups) + "5.INS";
  const std::string alone = "[Dir]\r\nVontaroRead=" + in.folder.path() + "/vote/\r\n[Group" +
                            std::to_string(groups) +
                            "]\r\nActive=True\r\nType=U\r\nPopularity=2\r\nPlus=1000\r\n"
                            "MinOdd=2.0\r\n";
  if (!WriteFile(in.ini, alone) || pass(1014).status != 0 || !WriteFile(in.ini, in.bytes) ||
      !fs::remove(vote_file) || pass(1015).status != 0 || !fs::exists(vote_file)) {
    state.SkipWithError("the pass did not book");
    return;
  }
  int t = 1016;
  for (auto _ : state) {
    const int status = pass(t).status;
    t = t == 1016 ? 1015 : 1016;
    if (status != 0) {
      state.SkipWithError("a pass failed");
      return;
    }
  }
  SetCounters(state, groups, in.bytes.size());
}

// The risk view: 2,000 seasons of 100 days of 12 races (korvu-sim's
// defaults) for the sample's Group3 (quinella, popularity 2, the default
// odds) on 1 and 2 threads, ComputeRisk from the request to its figures and
// curve. The goal: within 1 s on two cores.
void BM_RiskSeasons(benchmark::State& state) {
  RiskRequest request;
  request.Group = "3";
  request.Ledger = {"True", "U", 2, 0, 4, 2, 1500, 600, "6.1", 1000, 0, "2.0", 10, 50000};
  request.Bankroll = 50000;
  request.Seasons = 2000;
  request.Threads = static_cast<int>(state.range(0));
  const RiskModel model = RiskModelOf(request);
  const auto check = ComputeRisk(request, model, nullptr, nullptr);
  if (!check || check->Seasons != 2000 || check->Curve.empty() || !(check->Ruin.Value > 0.5)) {
    state.SkipWithError("the risk figures are wrong");
    return;
  }
  for (auto _ : state) {
    auto figures = ComputeRisk(request, model, nullptr, nullptr);
    benchmark::DoNotOptimize(figures);
  }
  state.counters["seasons/s"] =
      benchmark::Counter(2000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RiskSeasons)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_CheckInMemory)->ArgName("groups")->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckProgram)->ArgName("groups")->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PassProgram)->ArgName("groups")->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvu

BENCHMARK_MAIN();
