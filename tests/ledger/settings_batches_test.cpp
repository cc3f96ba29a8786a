// The settings-file batches: what LoadRun reads, what the day-end save's and
// the commit's keys write, and that a write batch is complete or absent, under
// injected faults, on a real disk and with two passes writing at once.
//
// Fixtures live in tests/fixtures/batches: ledger.in.ini is the file before a
// write batch, NAME.out.ini the file after the batch NAME, byte for byte.
#include "ledger/SettingsBatches.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "env/posix/PosixEnv.h"
#include "env/test/FaultEnv.h"
#include "env/test/MemEnv.h"
#include "support/pass_on_file.h"

namespace korvu {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(KORVU_FIXTURES) / "batches";
const std::string kMemPath = "/opt/korvu/KorvuG.ini";
constexpr const char* kNothingRaised = "(nothing raised)";

std::optional<std::string> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Fixture(const std::string& name) {
  const std::optional<std::string> bytes = ReadBytes(kFixtures / name);
  if (!bytes) ADD_FAILURE() << "cannot read fixture " << name;
  return bytes.value_or("");
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// The message of the EIniFileException that f raised, or kNothingRaised.
template <typename F>
std::string RefusalOf(F&& f) {
  try {
    f();
  } catch (const EIniFileException& e) {
    return e.Message();
  }
  return kNothingRaised;
}

// A write batch with the ledger values that the stage before it leaves.
struct Batch {
  const char* name;  // stem of its fixture
  void (*prepare)(TGroupLedger&);
  void (*run)(TRunState&, Env&);
  const char* new_file;  // the file it creates where there was none
};

const Batch kBatches[] = {
    {"commit",
     [](TGroupLedger& l) {
       l.R = 5;
       l.Step = 4;
       l.Total = 1900;
       l.Bet = 400;
       l.Odd = "8.5";
       l.PN = -3200;
     },
     [](TRunState& run, Env& env) { test::WriteCommitKeys(run, env); },
     "[Group5]\r\nR=5\r\nStep=4\r\nTotal=1900\r\nBet=400\r\nOdd=8.5\r\nPN=-3200\r\n"},
    {"dayend_hit",
     // Step, Bet and Odd as the ledger holds them must not reach the file.
     [](TGroupLedger& l) {
       l.Total = 0;
       l.Step = 9;
       l.Bet = 999;
       l.Odd = "9.9";
       l.PN = 1700;
     },
     [](TRunState& run, Env& env) { test::WriteSavedKeys(run, env, DayEndKeys(DayEndKind::kAfterHit)); },
     "[Group5]\r\nTotal=0\r\nStep=0\r\nPN=1700\r\n"},
    {"dayend_code",
     [](TGroupLedger& l) {
       l.Total = 1200;
       l.Step = 9;
       l.Bet = 300;
       l.Odd = "9.9";
       l.PN = -900;
     },
     [](TRunState& run, Env& env) {
       test::WriteSavedKeys(run, env, DayEndKeys(DayEndKind::kAfterResultCode));
     },
     "[Group5]\r\nTotal=1200\r\nBet=300\r\nPN=-900\r\n"},
};

// The run record as a batch of group 5 finds it; the section name is stale
// on purpose: every write batch forms it afresh from the group argument.
TRunState RunFor(const Batch& batch, const std::string& path) {
  TRunState run;
  run.Arg_g = "5";
  run.SettingsPath = path;
  run.SectionName = "Group9";
  batch.prepare(run.Ledger);
  return run;
}

// --- What the batches read and write ---------------------------------------

TEST(SettingsBatchesTest, LoadRunFillsEveryMemberFromItsOwnKey) {
  MemEnv env;
  env.files[kMemPath] =
      "[Options]\r\nOKStep=True\r\n"
      "[Dir]\r\nPatData=C:\\pat\r\nVontaroRead=C:\\V\\\r\n"
      "[Group3]\r\n"
      "Active=False\r\nType=U\r\nPopularity=2\r\nBb=3\r\nR=4\r\nStep=5\r\nTotal=6\r\n"
      "Bet=7\r\nOdd=8.5\r\nPlus=9\r\nSkip=10\r\nMinOdd=2.0\r\nMaxstep=11\r\nPN=-3200\r\n"
      "[Group03]\r\nActive=True\r\nTotal=99\r\n";
  TRunState run;
  run.SettingsPath = kMemPath;
  run.SectionName = "Group3";
  LoadRun(run, env);
  const TGroupLedger want{"False", "U", 2, 3, 4, 5, 6, 7, "8.5", 9, 10, "2.0", 11, -3200};
  EXPECT_EQ(run.Ledger, want);
  EXPECT_EQ(run.OKStep, "True");
  EXPECT_EQ(run.PatData, "C:\\pat");
  EXPECT_EQ(run.VontaroRead, "C:\\V\\");

  // Group 03 is another section; the keys it lacks read as their defaults.
  TRunState other;
  other.SettingsPath = kMemPath;
  other.SectionName = "Group03";
  LoadRun(other, env);
  TGroupLedger want03;
  want03.Active = "True";
  want03.Total = 99;
  EXPECT_EQ(other.Ledger, want03);
  EXPECT_EQ(env.locks_taken, 0);  // reading takes no lock
}

TEST(SettingsBatchesTest, LoadRunWithoutAFileReadsDefaults) {
  MemEnv env;
  TRunState run;
  run.SettingsPath = kMemPath;
  run.SectionName = "Group5";
  run.Ledger.Total = 123;  // overwritten by the default
  LoadRun(run, env);
  // The one-blank default of the text keys reads back without its blank.
  EXPECT_EQ(run.Ledger, TGroupLedger{});
  EXPECT_EQ(run.OKStep, "");
  EXPECT_EQ(run.PatData, "");
  EXPECT_EQ(run.VontaroRead, "");
  EXPECT_TRUE(env.files.empty());
}

TEST(SettingsBatchesTest, WriteBatchesMatchFixtures) {
  const std::string before = Fixture("ledger.in.ini");
  for (const Batch& batch : kBatches) {
    SCOPED_TRACE(batch.name);
    MemEnv env;
    env.files[kMemPath] = before;
    TRunState run = RunFor(batch, kMemPath);
    batch.run(run, env);
    EXPECT_EQ(run.SectionName, "Group5");
    EXPECT_EQ(env.files[kMemPath], Fixture(std::string(batch.name) + ".out.ini"));
    EXPECT_EQ(env.files.count(kMemPath + ".tmp"), 0u);
  }
}

TEST(SettingsBatchesTest, FirstWriteBatchCreatesAFileWithOnlyItsKeys) {
  for (const Batch& batch : kBatches) {
    MemEnv env;
    TRunState run = RunFor(batch, kMemPath);
    batch.run(run, env);
    EXPECT_EQ(env.files[kMemPath], batch.new_file) << batch.name;
  }
}

TEST(SettingsBatchesTest, CommitWithALineBreakInOddWritesNothing) {
  MemEnv env;
  const std::string before = Fixture("ledger.in.ini");
  env.files[kMemPath] = before;
  TRunState run = RunFor(kBatches[0], kMemPath);
  run.Ledger.Odd = "8.5\r\n[Options]\r\nOKStep=True";
  EXPECT_EQ(RefusalOf([&] { test::WriteCommitKeys(run, env); }), Format(texts::kCannotWrite, kMemPath));
  EXPECT_EQ(env.files[kMemPath], before);
}

// --- Complete or untouched under injected faults ---------------------------

// The settings file in memory.
struct MemStore {
  MemEnv env;
  std::string path = kMemPath;
  void Reset(const std::optional<std::string>& bytes) {
    env.files.clear();
    if (bytes) env.files[path] = *bytes;
  }
  std::optional<std::string> Read() {
    const auto it = env.files.find(path);
    return it == env.files.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  // Files other than the settings file and its lock.
  std::vector<std::string> Leftovers() {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : env.files) {
      if (name != path && name != path + ".lock") names.push_back(name);
    }
    return names;
  }
};

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/korvu-batches-XXXXXX";
    if (::mkdtemp(name) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = name;
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Names in folder other than the settings file and its lock.
std::vector<std::string> LeftoversIn(const fs::path& folder, const std::set<std::string>& known) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (known.count(name) == 0) names.push_back(name);
  }
  return names;
}

const std::set<std::string> kKnown = {"KorvuG.ini", "KorvuG.ini.lock"};

// The settings file on the real disk.
struct DiskStore {
  TempDir dir;
  PosixEnv env{0, nullptr};
  std::string path = (dir.path() / "KorvuG.ini").string();
  void Reset(const std::optional<std::string>& bytes) {
    fs::remove(path);
    if (bytes) WriteBytes(path, *bytes);
  }
  std::optional<std::string> Read() { return ReadBytes(path); }
  std::vector<std::string> Leftovers() { return LeftoversIn(dir.path(), kKnown); }
};

// Runs the batch with its n-th failable call failing, for n = 1, 2, ...
// until a run no longer reaches n. Every failing run must refuse with the
// system's message and leave the file as it was and no temporary file; the
// batch run next, without a fault, must succeed.
template <typename Store>
void ExpectCompleteOrUntouched(Store& store, const Batch& batch,
                               const std::optional<std::string>& before,
                               const std::string& after) {
  const std::string refused = Format(texts::kCannotWrite, store.path);
  std::set<std::string> failed_operations;
  for (int n = 1; n < 100; ++n) {
    store.Reset(before);
    FaultEnv fault(store.env);
    fault.FailAt(n);
    TRunState run = RunFor(batch, store.path);
    const std::string outcome = RefusalOf([&] { batch.run(run, fault); });
    if (!fault.Failed()) {
      EXPECT_EQ(outcome, kNothingRaised);
      EXPECT_EQ(store.Read(), after);
      break;
    }
    const std::string op = fault.Operations()[static_cast<std::size_t>(n - 1)];
    SCOPED_TRACE("call " + std::to_string(n) + " (" + op + ") failing");
    failed_operations.insert(op);
    EXPECT_EQ(outcome, refused);
    EXPECT_EQ(store.Read(), before);
    EXPECT_EQ(store.Leftovers(), std::vector<std::string>{});

    TRunState again = RunFor(batch, store.path);
    EXPECT_EQ(RefusalOf([&] { batch.run(again, store.env); }), kNothingRaised);
    EXPECT_EQ(store.Read(), after);
    EXPECT_EQ(store.Leftovers(), std::vector<std::string>{});
  }
  // Every kind of failable call was made to fail once.
  EXPECT_EQ(failed_operations, (std::set<std::string>{"lock", "create", "append", "sync",
                                                       "close", "rename", "syncfolder"}));
}

TEST(SettingsBatchesTest, EveryFailureLeavesTheFileUntouchedInMemory) {
  MemStore store;
  for (const Batch& batch : kBatches) {
    SCOPED_TRACE(batch.name);
    ExpectCompleteOrUntouched(store, batch, Fixture("ledger.in.ini"),
                              Fixture(std::string(batch.name) + ".out.ini"));
    ExpectCompleteOrUntouched(store, batch, std::nullopt, batch.new_file);
  }
}

TEST(SettingsBatchesTest, EveryFailureLeavesTheFileUntouchedOnDisk) {
  DiskStore store;
  for (const Batch& batch : kBatches) {
    SCOPED_TRACE(batch.name);
    ExpectCompleteOrUntouched(store, batch, Fixture("ledger.in.ini"),
                              Fixture(std::string(batch.name) + ".out.ini"));
    ExpectCompleteOrUntouched(store, batch, std::nullopt, batch.new_file);
  }
}

// --- The real disk ----------------------------------------------------------

mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(SettingsBatchesDiskTest, WriteProtectedFileIsRefusedAndKept) {
  DiskStore store;
  const std::string before = Fixture("ledger.in.ini");
  store.Reset(before);
  ASSERT_EQ(::chmod(store.path.c_str(), 0444), 0);
  for (const Batch& batch : kBatches) {
    TRunState run = RunFor(batch, store.path);
    EXPECT_EQ(RefusalOf([&] { batch.run(run, store.env); }),
              Format(texts::kCannotWrite, store.path))
        << batch.name;
  }
  EXPECT_EQ(store.Read(), before);
  EXPECT_EQ(ModeOf(store.path), 0444u);
  EXPECT_EQ(store.Leftovers(), std::vector<std::string>{});
}

TEST(SettingsBatchesDiskTest, PermissionBitsAreKept) {
  DiskStore store;
  store.Reset(Fixture("ledger.in.ini"));
  for (const mode_t mode : {0640u, 0600u, 0200u}) {
    ASSERT_EQ(::chmod(store.path.c_str(), mode), 0);
    TRunState run = RunFor(kBatches[0], store.path);
    test::WriteCommitKeys(run, store.env);
    EXPECT_EQ(ModeOf(store.path), mode);
  }
  EXPECT_EQ(store.Read(), Fixture("commit.out.ini"));
}

TEST(SettingsBatchesDiskTest, LeftoverTemporaryFileIsNeverTakenForTheFile) {
  DiskStore store;
  store.Reset(Fixture("ledger.in.ini"));
  WriteBytes(store.path + ".tmp", "[Group5]\r\nTotal=666\r\n");  // from a killed pass
  TRunState loaded;
  loaded.SettingsPath = store.path;
  loaded.SectionName = "Group5";
  LoadRun(loaded, store.env);
  EXPECT_EQ(loaded.Ledger.Total, 1500);

  TRunState run = RunFor(kBatches[0], store.path);
  test::WriteCommitKeys(run, store.env);
  EXPECT_EQ(store.Read(), Fixture("commit.out.ini"));
  EXPECT_EQ(store.Leftovers(), std::vector<std::string>{});
}

TEST(SettingsBatchesDiskTest, SymbolicLinkStaysAndItsTargetIsReplaced) {
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
    DiskStore store;
    const fs::path real = store.dir.path() / "real";
    fs::create_directory(real);
    if (!dangling) WriteBytes(real / "target.ini", Fixture("ledger.in.ini"));
    fs::create_symlink("real/target.ini", store.path);

    TRunState run = RunFor(kBatches[0], store.path);
    test::WriteCommitKeys(run, store.env);

    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(store.path)));
    EXPECT_EQ(fs::read_symlink(store.path), fs::path("real/target.ini"));
    EXPECT_EQ(ReadBytes(real / "target.ini"),
              dangling ? std::string(kBatches[0].new_file) : Fixture("commit.out.ini"));
    // The lock lies beside the file written, not beside the link.
    EXPECT_EQ(LeftoversIn(store.dir.path(), {"KorvuG.ini", "real"}), std::vector<std::string>{});
    EXPECT_EQ(LeftoversIn(real, {"target.ini", "target.ini.lock"}), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_regular_file(real / "target.ini.lock"));
  }
}

// Ends a forked child with the status that body returns (98 when it
// throws), so that the child never returns into the test framework.
template <typename F>
[[noreturn]] void ExitWith(F&& body) {
  int code = 98;
  try {
    code = body();
  } catch (...) {
  }
  ::_exit(code);
}

// Runs body in a child process and returns its exit status (-1 when it did
// not exit normally).
template <typename F>
int InChild(F&& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ExitWith(body);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 0 when the commit was refused with the system's message, 1 when it wrote,
// 2 when it failed otherwise.
int CommitExpectingRefusal(const std::string& path) {
  PosixEnv env(0, nullptr);
  TRunState run = RunFor(kBatches[0], path);
  const std::string outcome = RefusalOf([&] { test::WriteCommitKeys(run, env); });
  if (outcome == kNothingRaised) return 1;
  return outcome == Format(texts::kCannotWrite, path) ? 0 : 2;
}

TEST(SettingsBatchesDiskTest, FullDiskIsRefusedAndTheOldFileStaysWhole) {
  DiskStore store;
  std::string before = Fixture("ledger.in.ini");
  for (int i = 0; i < 100; ++i) before += "; padding line " + std::to_string(i) + "\r\n";
  ASSERT_GT(before.size(), 2048u);
  store.Reset(before);
  const int status = InChild([&] {
    const rlimit limit{2048, 2048};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    ::signal(SIGXFSZ, SIG_IGN);
    return CommitExpectingRefusal(store.path);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(store.Read(), before);
  EXPECT_EQ(store.Leftovers(), std::vector<std::string>{});
}

TEST(SettingsBatchesDiskTest, FolderThatCannotBeWrittenIsRefused) {
  // Root writes any folder whatever its mode, so as root the batch runs in a
  // child that has dropped to an unprivileged user.
  constexpr uid_t kNobody = 65534;
  DiskStore store;
  const std::string before = Fixture("ledger.in.ini");
  store.Reset(before);
  WriteBytes(store.path + ".lock", "");
  ASSERT_EQ(::chmod(store.path.c_str(), 0666), 0);
  ASSERT_EQ(::chmod((store.path + ".lock").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(store.dir.path().c_str(), 0555), 0);
  const int status = InChild([&] {
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return 77;
    return CommitExpectingRefusal(store.path);
  });
  ASSERT_EQ(::chmod(store.dir.path().c_str(), 0700), 0);
  if (status == 77) GTEST_SKIP() << "cannot drop to an unprivileged user";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(store.Read(), before);
  EXPECT_EQ(store.Leftovers(), std::vector<std::string>{});
}

// --- The lock ----------------------------------------------------------------

std::string GroupSection(int g, int step) {
  const std::string n = std::to_string(step);
  return "[Group" + std::to_string(g) + "]\r\nR=" + std::to_string(g) + "\r\nStep=" + n +
         "\r\nTotal=" + std::to_string(step * 100) + "\r\nBet=" + n + "\r\nOdd=" + n +
         ".5\r\nPN=-" + n + "\r\n";
}

std::string SharedFile(int step1, int step2) {
  return "; shared by two passes\r\n"
         "[Options]\r\nOKStep=False\r\n" +
         GroupSection(1, step1) +
         "; between the groups\r\n"
         "[Other]\r\n  Key = value kept  \n\r\n" +
         GroupSection(2, step2) + "\r\n; the end";
}

// One pass of group g after another: each checks that its previous batch
// is still in the file, then commits the next one. 0 when all went well.
int CommitRepeatedly(const std::string& path, int g, int batches, int start_gate) {
  char go;
  if (::read(start_gate, &go, 1) != 1) return 5;
  PosixEnv env(0, nullptr);
  for (int i = 1; i <= batches; ++i) {
    TRunState run;
    run.Arg_g = std::to_string(g);
    run.SettingsPath = path;
    run.SectionName = "Group" + run.Arg_g;
    LoadRun(run, env);
    if (run.Ledger.Step != i - 1 || run.Ledger.Total != (i - 1) * 100) return 3;
    run.Ledger.R = g;
    run.Ledger.Step = i;
    run.Ledger.Total = i * 100;
    run.Ledger.Bet = i;
    run.Ledger.Odd = std::to_string(i) + ".5";
    run.Ledger.PN = -i;
    if (RefusalOf([&] { test::WriteCommitKeys(run, env); }) != kNothingRaised) return 4;
  }
  return 0;
}

TEST(SettingsBatchesLockTest, TwoPassesWritingAtOnceKeepEachOthersKeys) {
  constexpr int kBatchesEach = 200;
  DiskStore store;
  store.Reset(SharedFile(0, 0));
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  pid_t pids[2];
  for (int g = 1; g <= 2; ++g) {
    pids[g - 1] = ::fork();
    ASSERT_GE(pids[g - 1], 0);
    if (pids[g - 1] == 0) {
      ::close(gate[1]);
      ExitWith([&] { return CommitRepeatedly(store.path, g, kBatchesEach, gate[0]); });
    }
  }
  ::close(gate[0]);
  ASSERT_EQ(::write(gate[1], "gg", 2), 2);  // both start at the same moment
  ::close(gate[1]);
  for (const pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  EXPECT_EQ(store.Read(), SharedFile(kBatchesEach, kBatchesEach));
  EXPECT_EQ(store.Leftovers(), std::vector<std::string>{});
}

TEST(SettingsBatchesLockTest, BatchWaitsForTheLockAndRereadsTheFileUnderIt) {
  DiskStore store;
  const std::string before = Fixture("ledger.in.ini");
  store.Reset(before);
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  // Forked before the lock is taken, so that the child holds no descriptor
  // of it.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(gate[1]);
    ExitWith([&] {
      char go;
      if (::read(gate[0], &go, 1) != 1) return 5;
      PosixEnv env(0, nullptr);
      TRunState run = RunFor(kBatches[0], store.path);
      return RefusalOf([&] { test::WriteCommitKeys(run, env); }) == kNothingRaised ? 0 : 1;
    });
  }
  ::close(gate[0]);
  std::unique_ptr<FileLock> lock;
  ASSERT_EQ(store.env.LockFile(store.path + ".lock", 0, &lock), LockResult::kLocked);
  ASSERT_EQ(::write(gate[1], "g", 1), 1);
  ::close(gate[1]);

  // The batch is still waiting after a while that it would need many times
  // over to finish; meanwhile another writer changes the file.
  ::usleep(400 * 1000);
  int status = 0;
  const bool exited_early = ::waitpid(pid, &status, WNOHANG) == pid;
  const std::string changed = before + "\r\n[Group6]\r\nTotal=6\r\n";
  if (!exited_early) WriteBytes(store.path, changed);
  lock.reset();
  if (!exited_early) {
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  }
  EXPECT_FALSE(exited_early) << "the batch finished while the lock was held";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(store.Read(), Fixture("commit.out.ini") + "\r\n[Group6]\r\nTotal=6\r\n");
}

TEST(SettingsBatchesLockTest, ALockHeldPastTheWaitRefusesTheBatchWithNothingWritten) {
  MemEnv env;
  env.files[kMemPath] = Fixture("ledger.in.ini");
  env.locked_elsewhere.insert(std::string(kMemPath) + ".lock");
  TRunState run = RunFor(kBatches[0], kMemPath);
  // "<path> は他のプログラムが使用中です (5 秒待ちました)。…"
  try {
    test::WriteCommitKeys(run, env);
    ADD_FAILURE() << "not refused";
  } catch (const ERefused& e) {
    EXPECT_EQ(e.Message(), Format(Format(texts::kSettingsBusy, kMemPath), "5"));
  }
  EXPECT_EQ(env.files[kMemPath], Fixture("ledger.in.ini"));
  EXPECT_EQ(env.lock_waits, 1);
}

}  // namespace
}  // namespace korvu
