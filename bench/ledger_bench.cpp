// The settings-file batches on their own: LoadRun and SaveCommit on files of
// 1, 100 and 10,000 groups, always on the last group (the one found last).
//
// The same batches run twice: on the real disk through PosixEnv, in a fresh
// folder under $KORVU_BENCH_DIR (or $TMPDIR, or /tmp), and in memory through
// MemEnv, so the difference is the cost of the file system (reads, the lock,
// fsync of the file and of its folder) and the rest is parsing and editing.
// A third pair gives the raw cost of the I/O alone: reading the same bytes,
// and one durable replace of a file of the same size with no parsing at all.
//
// Every benchmark checks once, before it is timed, that the batch does what
// it should on its file; a batch that does not is reported as an error, never
// timed. Nothing here depends on how fast the machine is.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "base/RunState.h"
#include "env/posix/PosixEnv.h"
#include "env/test/MemEnv.h"
#include "ledger/IniDocument.h"
#include "ledger/IniFile.h"
#include "ledger/SettingsBatches.h"

namespace korvu {
namespace {

// A settings file as the settings program keeps it: [Options], [Dir], then
// groups 1 to groups, each a full section of all fourteen keys behind a
// Shift-JIS comment line.
std::string MakeSettings(int groups) {
  std::string text =
      "[Options]\r\nOKStep=False\r\n\r\n"
      "[Dir]\r\nPatData=C:\\Korvu\\Pat\\\r\nVontaroRead=vote/\r\n\r\n";
  for (int g = 1; g <= groups; ++g) text += bench::GroupSection(g, 50000 + g);
  return text;
}

// The ledger that LoadRun must find for group g of MakeSettings.
bool IsLoadedLedger(const TRunState& run, int g) {
  const TGroupLedger& l = run.Ledger;
  return l.Active == "True" && l.Type == "U" && l.Popularity == 2 && l.Total == 1500 &&
         l.Bet == 600 && l.Odd == "6.1" && l.MinOdd == "2.0" && l.Maxstep == 10 &&
         l.PN == 50000 + g && run.OKStep == "False" && run.VontaroRead == "vote/";
}

TRunState MakeRun(const std::string& settings_path, int group) {
  TRunState run;
  run.Arg_g = std::to_string(group);
  run.SettingsPath = settings_path;
  run.SectionName = "Group" + run.Arg_g;
  return run;
}

bool WriteWhole(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool WritePlainFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = WriteWhole(fd, bytes);
  return ::close(fd) == 0 && written;
}

char kProgramName[] = "ledger_bench";
char* kArgv[] = {kProgramName, nullptr};

void SetFileCounters(benchmark::State& state, const std::string& bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
  state.counters["file_kB"] = static_cast<double>(bytes.size()) / 1024.0;
}

// --- The batches, on any platform layer ----------------------------------------

// Times LoadRun of the last group of a file of `groups` groups at path.
void TimeLoadRun(benchmark::State& state, Env& env, const std::string& path, int groups,
                 const std::string& bytes) {
  {
    TRunState probe = MakeRun(path, groups);
    LoadRun(probe, env);
    if (!IsLoadedLedger(probe, groups)) {
      state.SkipWithError("LoadRun did not read the group's ledger");
      return;
    }
  }
  for (auto _ : state) {
    TRunState run = MakeRun(path, groups);
    LoadRun(run, env);
    benchmark::DoNotOptimize(run.Ledger.PN);
  }
  SetFileCounters(state, bytes);
}

// Times the commit's batch of the last group on the settings file alone (no
// journal, no instruction file), each batch writing a new balance.
void TimeSaveCommit(benchmark::State& state, Env& env, const std::string& path, int groups,
                    const std::string& bytes) {
  TRunState run = MakeRun(path, groups);
  LoadRun(run, env);
  int32_t balance = run.Ledger.PN;
  try {
    for (auto _ : state) {
      run.Ledger.PN = ++balance;  // every batch writes a new value
      ChangeSettingsFile(env, path, [&run](IniDocument& document) {
        SetSavedKeys(document, run, CommitKeys());
        return true;
      });
    }
  } catch (const std::exception&) {
    state.SkipWithError("the commit's batch was refused");
    return;
  }
  TRunState check = MakeRun(path, groups);
  LoadRun(check, env);
  if (check.Ledger.PN != balance) state.SkipWithError("the last batch is not in the file");
  SetFileCounters(state, bytes);
}

// --- On the disk --------------------------------------------------------------

void BM_LoadRun_Disk(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  const std::string bytes = MakeSettings(groups);
  bench::TempFolder folder("korvu-ledger-bench");
  const std::string path = folder.path() + "/KorvuG.ini";
  if (!folder.ok() || !WritePlainFile(path, bytes)) {
    state.SkipWithError("cannot set up the settings file");
    return;
  }
  PosixEnv env(1, kArgv);
  TimeLoadRun(state, env, path, groups, bytes);
}

void BM_SaveCommit_Disk(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  const std::string bytes = MakeSettings(groups);
  bench::TempFolder folder("korvu-ledger-bench");
  const std::string path = folder.path() + "/KorvuG.ini";
  if (!folder.ok() || !WritePlainFile(path, bytes)) {
    state.SkipWithError("cannot set up the settings file");
    return;
  }
  PosixEnv env(1, kArgv);
  TimeSaveCommit(state, env, path, groups, bytes);
}

// --- In memory ----------------------------------------------------------------

constexpr char kMemSettingsPath[] = "/opt/korvu/KorvuG.ini";

void BM_LoadRun_Mem(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  const std::string bytes = MakeSettings(groups);
  MemEnv env;
  env.files[kMemSettingsPath] = bytes;
  TimeLoadRun(state, env, kMemSettingsPath, groups, bytes);
}

void BM_SaveCommit_Mem(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  const std::string bytes = MakeSettings(groups);
  MemEnv env;
  env.files[kMemSettingsPath] = bytes;
  TimeSaveCommit(state, env, kMemSettingsPath, groups, bytes);
}

// --- The I/O alone, for comparison ----------------------------------------------

// Reading the whole file, as a read batch must, and nothing else.
void BM_RawRead_Disk(benchmark::State& state) {
  const std::string bytes = MakeSettings(static_cast<int>(state.range(0)));
  bench::TempFolder folder("korvu-ledger-bench");
  const std::string path = folder.path() + "/KorvuG.ini";
  if (!folder.ok() || !WritePlainFile(path, bytes)) {
    state.SkipWithError("cannot set up the settings file");
    return;
  }
  PosixEnv env(1, kArgv);
  std::string contents;
  for (auto _ : state) {
    if (env.ReadFile(path, &contents) != ReadResult::kOk) {
      state.SkipWithError("cannot read the settings file");
      return;
    }
    benchmark::DoNotOptimize(contents.data());
  }
  SetFileCounters(state, bytes);
}

// One durable replace of a file of the same size: temporary file, fsync,
// rename, fsync of the folder. No lock, no re-read, no parsing.
void BM_RawDurableReplace_Disk(benchmark::State& state) {
  const std::string bytes = MakeSettings(static_cast<int>(state.range(0)));
  bench::TempFolder folder("korvu-ledger-bench");
  const std::string path = folder.path() + "/KorvuG.ini";
  const std::string temporary = path + ".tmp";
  if (!folder.ok() || !WritePlainFile(path, bytes)) {
    state.SkipWithError("cannot set up the settings file");
    return;
  }
  for (auto _ : state) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && WriteWhole(fd, bytes) && ::fsync(fd) == 0;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    const int dir = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0) ::close(dir);
    if (!ok) {
      state.SkipWithError("durable replace failed");
      return;
    }
  }
  SetFileCounters(state, bytes);
}

void GroupCounts(benchmark::internal::Benchmark* b) {
  b->ArgName("groups")->Arg(1)->Arg(100)->Arg(10000);
}

BENCHMARK(BM_LoadRun_Disk)->Apply(GroupCounts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadRun_Mem)->Apply(GroupCounts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawRead_Disk)->Apply(GroupCounts)->Unit(benchmark::kMicrosecond);
// The disk batches spend their time waiting for fsync, not on the CPU.
BENCHMARK(BM_SaveCommit_Disk)->Apply(GroupCounts)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SaveCommit_Mem)->Apply(GroupCounts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawDurableReplace_Disk)
    ->Apply(GroupCounts)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace korvu

BENCHMARK_MAIN();
