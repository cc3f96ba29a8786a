// One whole automatic pass of the real korvu executable, timed per process
// (spawn, run, wait), against three yardsticks:
//   - a null process that only starts and exits;
//   - minimal_pass, which does only the unavoidable work of a pass without
//     its journal: start, read the settings file, write the settings file
//     and the instruction file durably (temporary file, fsync, rename, fsync
//     of the folder);
//   - the floor (floor.c, kept outside this repository beside the goals it
//     belongs to), which does the same and appends one journal line with
//     fsync: the floor of a pass with its journal. The goals: a pass at most
//     1.3 times the floor, on a 10,000-group file at most 1.5 times.
//
// Each program runs from its own fresh folder under $KORVU_BENCH_DIR (or
// $TMPDIR, or /tmp): the executable copied in, a settings file beside it (ten
// groups; BM_Interleaved and BM_PassAgainstFloor take the number of groups as
// their argument) and an empty instruction folder "vote/". The pass is group
// 3 (in BM_Interleaved and BM_PassAgainstFloor the file's last group), race
// 5, $R 4, a hit at 8.5 and 25 odds with 8.5 at the group's position: after
// its first pass the group sits at a steady stake of 200 (the hit pays back
// all of Total), so every timed pass settles, computes and commits the same
// work without the file being reset between passes.
//
// A pass whose arguments 1 to 32 are those of the group's last booked pass is
// a repeat and books nothing (it only appends its journal row), so passes
// alternate between two values of $T (1015, 1016): every pass is a booking.
// After the timed passes the benchmarks that run korvu check its journal (one
// commit row per pass, no repeat, no void) and its settings file (every line
// a header, a key, a comment or blank; every group's section once, in order;
// the booked group's balance and LastPass as its passes leave them); a wrong
// result is reported as an error.
//
// Programs are found as: korvu from the environment variable KORVU_PASS_EXE
// (to measure another build) or else the build definition KORVU_EXE;
// minimal_pass from the build definition KORVU_MINIMAL_PASS or the
// environment variable KORVU_MINIMAL_PASS_EXE; the static null program from
// KORVU_NULL_PASS or KORVU_NULL_PASS_EXE; the floor from KORVU_FLOOR_EXE or
// KORVU_FLOOR_PASS (built only when its source is found). A benchmark whose
// program is missing reports an error instead of running. /bin/true always
// serves as a second null process.
//
// BM_Interleaved runs null, minimal and korvu passes in turn within each
// iteration, so all three see the same state of the disk; its counters give
// the medians and the ratio korvu / minimal. BM_PassAgainstFloor runs one
// floor pass and one korvu pass per iteration, the order alternating, and
// gives the median of the pairs' ratios korvu / floor. Nothing here fails on
// a slow machine: a pass is only checked for its exit status and its files.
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
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "base/SjisUtf8.h"
#include "ledger/IniDocument.h"
#include "ledger/Journal.h"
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

std::string FloorPath() {
  std::string path = FromEnvironment("KORVU_FLOOR_EXE");
#ifdef KORVU_FLOOR_PASS
  if (path.empty()) path = KORVU_FLOOR_PASS;
#endif
  return path;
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
  for (int g = 1; g <= groups; ++g) text += bench::GroupSection(g, kStartBalance);
  return text;
}

// $g $j $J $r $R $T $h and 25 odds (T, F, W, U, K, ranks 1 to 5); U rank 2,
// position 24, is 8.5. variant 0 and 1 differ in $T only (1015, 1016), which
// the stake does not depend on: two passes in turn are two bookings, where
// the same pass again would be a repeat that books nothing.
std::vector<std::string> PassArguments(int group, int variant = 0) {
  std::vector<std::string> args = {std::to_string(group), "1", "1", "5", "4",
                                   variant == 0 ? "1015" : "1016", "8.5"};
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

constexpr char kWindowProgram[] = "korvu-window";

// A fresh folder holding a copy of one program (and of the window program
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
    // The window program of an installed korvu lies beside it; an automatic
    // pass must not start it, but it is there as it would be.
    const fs::path window = fs::path(program).parent_path() / kWindowProgram;
    if (fs::exists(window, error)) fs::copy_file(window, folder_ + kWindowProgram, error);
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
  std::string journal_path() const { return folder_ + "KorvuG-journal.csv"; }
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

// korvu's command line for a group in its two variants (PassArguments): the
// n-th pass takes For(n), so passes in turn are bookings, never repeats.
class PassArgvs {
 public:
  PassArgvs(const std::string& exe, int group)
      : argvs_{Argv(exe, PassArguments(group, 0)), Argv(exe, PassArguments(group, 1))} {}
  const Argv& For(int64_t pass) const { return argvs_[static_cast<std::size_t>(pass % 2)]; }

 private:
  std::array<Argv, 2> argvs_;
};

bool ReadPlainFile(const std::string& path, std::string* bytes) {
  bytes->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return n == 0;
    }
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
}

// --- What the passes left ---------------------------------------------------------

// The fourteen keys of every group's section (MakeSettings writes them all).
constexpr std::array<std::string_view, 14> kGroupKeys = {
    "Active", "Type", "Popularity", "Bb",     "R",       "Step", "Total",
    "Bet",    "Plus", "Skip",       "MinOdd", "Maxstep", "Odd",  "PN"};

// What is wrong with a settings file of `groups` groups after korvu's
// passes, or empty: every line ends in CR LF and is a section header, a key,
// a comment or blank; the sections are Options, Dir and Group1 to GroupN,
// each once and in that order; every group's section holds its fourteen
// keys, and a second LastPass key nowhere.
std::string SettingsFault(const std::string& bytes, int groups) {
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return "the settings file starts with a byte-order mark";
  if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) {
    return "the settings file does not end in CR LF";
  }
  std::vector<std::string> sections = {"Options", "Dir"};
  for (int g = 1; g <= groups; ++g) sections.push_back("Group" + std::to_string(g));
  std::size_t next = 0;
  std::vector<std::string_view> keys;  // of the current section
  const auto section_fault = [&]() -> std::string {
    if (next < 3) return {};  // before the first group, or in Options or Dir
    for (std::string_view key : kGroupKeys) {
      if (std::count(keys.begin(), keys.end(), key) != 1) {
        return "[" + sections[next - 1] + "] has " + std::string(key) + " " +
               std::to_string(std::count(keys.begin(), keys.end(), key)) + " times";
      }
    }
    if (std::count(keys.begin(), keys.end(), "LastPass") > 1) {
      return "[" + sections[next - 1] + "] has LastPass more than once";
    }
    return {};
  };
  for (const IniLine& line : ScanIniLines(bytes)) {
    const std::string where = "settings line " + std::to_string(line.number) + ": ";
    const std::size_t end = static_cast<std::size_t>(line.text.data() - bytes.data()) + line.text.size();
    if (line.lone_cr || bytes.compare(end, 2, "\r\n") != 0) return where + "does not end in CR LF";
    switch (line.kind) {
      case IniLine::Kind::kSection: {
        if (std::string fault = section_fault(); !fault.empty()) return fault;
        if (next >= sections.size() || line.name != sections[next]) {
          return where + "section [" + std::string(line.name) + "] out of place";
        }
        ++next;
        keys.clear();
        break;
      }
      case IniLine::Kind::kKey:
        if (next == 0) return where + "a key before any section";
        keys.push_back(line.name);
        break;
      case IniLine::Kind::kComment:
        break;
      case IniLine::Kind::kOther:
        if (!line.text.empty()) return where + "neither a section, a key, a comment nor blank";
        break;
    }
  }
  if (std::string fault = section_fault(); !fault.empty()) return fault;
  if (next != sections.size()) return "the settings file lacks [" + sections[next] + "]";
  return {};
}

const char* KindName(JournalKind kind) {
  switch (kind) {
    case JournalKind::kCarried: return "carried";
    case JournalKind::kCommit: return "commit";
    case JournalKind::kDayEnd: return "day-end";
    case JournalKind::kRepeat: return "repeat";
    case JournalKind::kRefused: return "refused";
    case JournalKind::kRolledBack: return "rolled back";
    case JournalKind::kVoid: return "void";
    case JournalKind::kUnplaced: return "unplaced";
    case JournalKind::kSettings: return "settings";
    case JournalKind::kRemoved: return "removed";
  }
  return "unknown";
}

// What is wrong with a journal of a settings file of `groups` groups on
// which korvu booked commits[g] passes of each group g, or empty: whole
// lines, rows numbered 1, 2, ... one carried row for every group (the first
// pass started the journal), then only commit rows, as many for each group
// as it had passes. last_commit gets each group's last commit row.
std::string JournalFault(const std::string& bytes, int groups, const std::map<std::string, int64_t>& commits,
                         std::map<std::string, JournalRow>* last_commit) {
  if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) {
    return "the journal does not end in CR LF";
  }
  const std::vector<JournalRow> rows = ParseJournal(bytes);
  const auto lines = std::count(bytes.begin(), bytes.end(), '\n');
  if (static_cast<std::size_t>(lines) != rows.size() + 1) {
    return "the journal has " + std::to_string(lines) + " lines for " + std::to_string(rows.size()) +
           " rows and its header";
  }
  int64_t carried = 0;
  std::map<std::string, int64_t> booked;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const JournalRow& row = rows[i];
    const std::string where = "journal row " + std::to_string(i + 1) + ": ";
    if (row.Number != i + 1) return where + "numbered " + std::to_string(row.Number);
    if (row.Kind == JournalKind::kCarried) {
      if (i >= static_cast<std::size_t>(groups)) return where + "a carried row after the first pass";
      ++carried;
    } else if (row.Kind == JournalKind::kCommit) {
      ++booked[row.Group];
      (*last_commit)[row.Group] = row;
    } else {
      // A repeat, a refusal, a void booking...: not what these passes are.
      return where + "group " + row.Group + ", a row of kind " + KindName(row.Kind) +
             " where a commit was due: " + SjisToUtf8(row.Note);
    }
  }
  if (carried != groups) return "the journal carries " + std::to_string(carried) + " groups";
  if (booked != commits) {
    std::string text = "commit rows by group:";
    for (const auto& [group, n] : booked) text += " " + group + "=" + std::to_string(n);
    text += ", expected:";
    for (const auto& [group, n] : commits) text += " " + group + "=" + std::to_string(n);
    return text;
  }
  return {};
}

// The balance of a group after `passes` passes of PassArguments: the first
// pays 8.5 x 600 and stakes 200, every later one pays 8.5 x 200 and stakes 200.
int64_t BalanceAfter(int64_t passes) {
  if (passes == 0) return kStartBalance;
  return kStartBalance + (5100 - 200) + (passes - 1) * (1700 - 200);
}

// What is wrong with korvu's stage after passes[g] passes of each group g
// (all bookings), or empty: its settings file (SettingsFault; each booked
// group at the balance its passes give, its LastPass the one of its last
// commit row) and its journal (JournalFault).
std::string KorvuStageFault(const Stage& stage, int groups, const std::map<std::string, int64_t>& passes) {
  std::string settings, journal;
  if (!ReadPlainFile(stage.settings_path(), &settings)) return "cannot read the settings file";
  if (!ReadPlainFile(stage.journal_path(), &journal)) return "cannot read the journal";
  if (std::string fault = SettingsFault(settings, groups); !fault.empty()) return fault;
  std::map<std::string, JournalRow> last_commit;
  if (std::string fault = JournalFault(journal, groups, passes, &last_commit); !fault.empty()) return fault;
  const IniDocument document(settings);
  for (const auto& [group, n] : passes) {
    const std::string section = GroupSection(group);
    const std::string pn = document.Find(section, "PN").value_or("-");
    if (pn != std::to_string(BalanceAfter(n))) {
      return "[" + section + "] PN=" + pn + " after " + std::to_string(n) + " passes, expected " +
             std::to_string(BalanceAfter(n));
    }
    const JournalRow& row = last_commit.at(group);
    const std::string last_pass = document.Find(section, "LastPass").value_or("-");
    if (last_pass != row.LastPass || NumberOf(last_pass) != std::to_string(row.Number) ||
        IdentityOf(last_pass).empty()) {
      return "[" + section + "] LastPass=" + last_pass + " where its last commit row is " +
             std::to_string(row.Number) + " with LastPass " + row.LastPass;
    }
    if (row.PN != pn) return "[" + section + "] PN=" + pn + " where its last commit row holds " + row.PN;
  }
  return {};
}

// What is wrong with the floor's stage after `passes` passes, or empty: one
// journal line a pass, the settings file as it was written, the instruction
// file in place.
std::string FloorStageFault(const Stage& stage, int groups, int64_t passes) {
  std::string settings, journal;
  if (!ReadPlainFile(stage.settings_path(), &settings)) return "floor: cannot read the settings file";
  if (settings != MakeSettings(stage.vote_folder(), groups)) return "floor: the settings file changed";
  if (!ReadPlainFile(stage.journal_path(), &journal)) return "floor: cannot read the journal";
  if (std::count(journal.begin(), journal.end(), '\n') != passes) {
    return "floor: " + std::to_string(std::count(journal.begin(), journal.end(), '\n')) +
           " journal lines after " + std::to_string(passes) + " passes";
  }
  std::error_code error;
  if (!fs::exists(stage.instruction_path(groups), error)) return "floor: no instruction file";
  return {};
}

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

// korvu passes of group 3 on the ten-group file, or minimal_pass's with the
// same command lines (checked with korvu when korvu is true).
void RunPass(benchmark::State& state, const std::string& program, const char* missing, bool korvu) {
  if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
    state.SkipWithError(missing);
    return;
  }
  const Stage stage(program);
  const PassArgvs argvs(stage.exe(), 3);
  if (!stage.ok() || !FirstPassWorks(stage, argvs.For(0), 3)) {
    state.SkipWithError("the pass did not complete on its stage");
    return;
  }
  ChildCpu cpu;
  int64_t passes = 1;
  for (auto _ : state) {
    if (!Spawn(argvs.For(passes), &cpu)) {
      state.SkipWithError("a pass exited with a failure");
      return;
    }
    ++passes;
  }
  if (korvu) {
    if (const std::string fault = KorvuStageFault(stage, kGroups, {{"3", passes}}); !fault.empty()) {
      state.SkipWithError(fault.c_str());
      return;
    }
  }
  SetChildCounters(state, cpu);
}

void BM_MinimalPass(benchmark::State& state) {
  RunPass(state, MinimalPassPath(), "minimal_pass not found (set KORVU_MINIMAL_PASS_EXE)", false);
}

void BM_KorvuPass(benchmark::State& state) {
  RunPass(state, KorvuPath(), "korvu not found at KORVU_PASS_EXE or KORVU_EXE", true);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t mid = v.size() / 2;
  return v.size() % 2 == 1 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

// The value below which a fraction q of v lies (nearest rank).
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto at = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(at, v.size() - 1)];
}

double Mean(const std::vector<double>& v) {
  if (v.empty()) return 0;
  double sum = 0;
  for (double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

// One process from start to exit, in milliseconds; negative when it failed.
double TimedSpawn(const Argv& argv) {
  const auto start = std::chrono::steady_clock::now();
  const bool ok = Spawn(argv);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return ok ? took.count() : -1;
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
  const PassArgvs minimal_argvs(minimal_stage.exe(), groups);
  const PassArgvs korvu_argvs(korvu_stage.exe(), groups);
  if (!minimal_stage.ok() || !korvu_stage.ok() ||
      !FirstPassWorks(minimal_stage, minimal_argvs.For(0), groups) ||
      !FirstPassWorks(korvu_stage, korvu_argvs.For(0), groups)) {
    state.SkipWithError("a pass did not complete on its stage");
    return;
  }
  std::array<std::vector<double>, 3> times;
  int64_t passes = 1;  // of each program
  for (auto _ : state) {
    const std::array<const Argv*, 3> programs = {&null_argv, &minimal_argvs.For(passes),
                                                 &korvu_argvs.For(passes)};
    for (std::size_t k = 0; k < programs.size(); ++k) {
      const std::size_t which = (static_cast<std::size_t>(passes) + k) % programs.size();
      const double took = TimedSpawn(*programs[which]);
      if (took < 0) {
        state.SkipWithError("a pass exited with a failure");
        return;
      }
      times[which].push_back(took);
    }
    ++passes;
  }
  const std::string key = std::to_string(groups);
  if (const std::string fault = KorvuStageFault(korvu_stage, groups, {{key, passes}}); !fault.empty()) {
    state.SkipWithError(fault.c_str());
    return;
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

// The floor of a pass with its journal against korvu, on settings files of
// range(0) groups (the pass is the file's last group, the one found last).
// Each iteration is one pair: a floor pass and a korvu pass, the order
// alternating, each program on its own stage; `ratio` is the median over the
// pairs of korvu / floor, `ratio_q1` and `ratio_q3` its quartiles. The floor
// gets the same settings file and writes the instruction file and the
// journal under the names korvu uses.
void BM_PassAgainstFloor(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  const std::string floor = FloorPath();
  if (floor.empty() || ::access(floor.c_str(), X_OK) != 0) {
    state.SkipWithError(
        "no floor program: the build makes it from ../shared/bench/floor.c beside the project "
        "(cmake -DKORVU_FLOOR_SOURCE=...), or set KORVU_FLOOR_EXE");
    return;
  }
  const Stage floor_stage(floor, groups);
  const Stage korvu_stage(KorvuPath(), groups);
  const Argv floor_argv(floor_stage.exe(), {floor_stage.settings_path(), floor_stage.instruction_path(groups),
                                            floor_stage.journal_path()});
  const PassArgvs korvu_argvs(korvu_stage.exe(), groups);
  if (!floor_stage.ok() || !korvu_stage.ok() || !FirstPassWorks(floor_stage, floor_argv, groups) ||
      !FirstPassWorks(korvu_stage, korvu_argvs.For(0), groups)) {
    state.SkipWithError("a pass did not complete on its stage");
    return;
  }
  std::vector<double> floor_ms, korvu_ms, ratios;
  int64_t passes = 1;  // of each program
  for (auto _ : state) {
    std::array<double, 2> took{};  // floor, korvu
    for (std::size_t k = 0; k < 2; ++k) {
      const std::size_t which = (static_cast<std::size_t>(passes) + k) % 2;
      took[which] = TimedSpawn(which == 0 ? floor_argv : korvu_argvs.For(passes));
      if (took[which] < 0) {
        state.SkipWithError(which == 0 ? "a floor pass failed" : "a korvu pass failed");
        return;
      }
    }
    floor_ms.push_back(took[0]);
    korvu_ms.push_back(took[1]);
    ratios.push_back(took[1] / took[0]);
    ++passes;
  }
  const std::string key = std::to_string(groups);
  std::string fault = KorvuStageFault(korvu_stage, groups, {{key, passes}});
  if (fault.empty()) fault = FloorStageFault(floor_stage, groups, passes);
  if (!fault.empty()) {
    state.SkipWithError(fault.c_str());
    return;
  }
  state.counters["floor_ms"] = Median(floor_ms);
  state.counters["korvu_ms"] = Median(korvu_ms);
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_q1"] = Quantile(ratios, 0.25);
  state.counters["ratio_q3"] = Quantile(ratios, 0.75);
  const double floor_mean = Mean(floor_ms);
  if (floor_mean > 0) state.counters["mean_ratio"] = Mean(korvu_ms) / floor_mean;
  state.counters["pairs"] = static_cast<double>(ratios.size());
}

// --- Passes at the same time ------------------------------------------------------

// `range(0)` korvu passes started at once, one per group, all committing to
// the one settings file (the lock makes their write batches take turns).
// Afterwards every group's balance must show every one of its passes and the
// journal one commit row for each: a lost update is reported as an error.
void BM_KorvuConcurrent(benchmark::State& state) {
  const int passes = static_cast<int>(state.range(0));
  const Stage stage(KorvuPath());
  if (!stage.ok()) {
    state.SkipWithError("cannot set up the stage");
    return;
  }
  std::vector<PassArgvs> argvs;
  for (int g = 1; g <= passes; ++g) argvs.emplace_back(stage.exe(), g);
  std::vector<pid_t> pids(static_cast<std::size_t>(passes));
  int64_t round = 0;
  for (auto _ : state) {
    bool ok = true;
    for (std::size_t i = 0; i < argvs.size(); ++i) {
      const Argv& argv = argvs[i].For(round);
      if (::posix_spawn(&pids[i], argv.path(), nullptr, nullptr, argv.get(), environ) != 0) {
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
    ++round;
  }
  std::map<std::string, int64_t> booked;
  for (int g = 1; g <= passes; ++g) booked[std::to_string(g)] = round;
  if (const std::string fault = KorvuStageFault(stage, kGroups, booked); !fault.empty()) {
    state.SkipWithError(fault.c_str());
    return;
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
BENCHMARK(BM_PassAgainstFloor)
    ->ArgName("groups")
    ->Arg(10)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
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
