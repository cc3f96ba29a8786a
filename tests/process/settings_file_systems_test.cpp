// The real korvu executable on settings files as users set them up on Linux:
// one file shared by two installations through symbolic links, a file that
// the running user may not write, a file that a group of users shares, and
// names that hold no regular file. Each pass either does exactly what its own
// rules compute or is refused with the system's message, writing nothing,
// and never waits for anything.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <cstring>
#include <set>

#include "base/Exceptions.h"
#include "base/Texts.h"
#include "e2e_support.h"
#include "ledger_model.h"

namespace korvu::e2e {
namespace {

constexpr auto kPassTimeout = std::chrono::seconds(20);
// "東京"
const std::string kJ = "\x93\x8C\x8B\x9E";
const std::string kT = "1015";

// Groups 1..count as LedgerModels; every group bets on the quinella at
// popularity 2 (odds position 24).
std::vector<LedgerModel> MakeLedgers(int count) {
  std::vector<LedgerModel> ledgers;
  for (int g = 1; g <= count; ++g) {
    LedgerModel l;
    l.R = 4;
    l.Total = 100 * g;
    l.Plus = 500 + 250 * (g % 3);
    l.PN = 1000 * g;
    l.Odd = "5.0";
    ledgers.push_back(l);
  }
  return ledgers;
}

std::string SettingsBytes(const std::vector<LedgerModel>& ledgers, const fs::path& vote) {
  std::string text = "; shared settings\r\n[Options]\r\nOKStep=False\r\n[Dir]\r\nVontaroRead=" +
                     vote.string() + "/\r\n";
  for (std::size_t i = 0; i < ledgers.size(); ++i) {
    const LedgerModel& l = ledgers[i];
    text += "[Group" + std::to_string(i + 1) + "]\r\nActive=True\r\nType=U\r\nPopularity=2\r\nR=" +
            std::to_string(l.R) + "\r\nStep=" + std::to_string(l.Step) +
            "\r\nTotal=" + std::to_string(l.Total) + "\r\nBet=" + std::to_string(l.Bet) +
            "\r\nOdd=" + l.Odd + "\r\nPlus=" + std::to_string(l.Plus) +
            "\r\nMinOdd=1.5\r\nPN=" + std::to_string(l.PN) + "\r\n; group " +
            std::to_string(i + 1) + " ends\r\n";
  }
  return text + "; end";
}

// A miss settled at race 4, then a stake at race on odds_text; every other
// odds position holds a text that no rule accepts.
std::vector<std::string> PassArguments(int group, int race, const std::string& odds_text) {
  std::vector<std::string> args = {std::to_string(group), kJ, "J", std::to_string(race), "4", kT,
                                   "0.0"};
  args.resize(32, "x");
  args[24 - 1] = odds_text;
  return args;
}

std::string InstructionName(int group, int race) {
  return std::to_string(group) + std::to_string(race) + ".INS";
}

std::string ExpectedInstruction(int group, int race, int64_t stake) {
  return InstructionBytes(std::to_string(group), kT, kJ, std::to_string(race), race <= 9,
                          texts::kNameU, "U", 2, stake);
}

// The error line of a refusal that names the settings file at path.
std::string RefusalLine(std::string_view message, const fs::path& path) {
  return ExpectedErrorLine(Format(message, path.string()));
}

// --- One file, two folders ----------------------------------------------------

TEST(SettingsFileSystemsTest, OneFileSharedThroughLinksFromTwoFoldersLosesNothing) {
  constexpr int kGroups = 16;
  const int repetitions = Scaled(25, 5);
  TempFolder tmp;
  const fs::path shared = tmp.Path() / "shared", vote = tmp.Path() / "vote",
                 cwd = tmp.Path() / "cwd";
  const fs::path a = tmp.Path() / "a", b = tmp.Path() / "b";
  for (const auto& folder : {shared, vote, cwd, a, b}) fs::create_directory(folder);
  const fs::path exe_a = InstallKorvu(a), exe_b = InstallKorvu(b);
  // One link relative, one absolute: two spellings of one file.
  fs::create_symlink("../shared/KorvuG.ini", a / "KorvuG.ini");
  fs::create_symlink(shared / "KorvuG.ini", b / "KorvuG.ini");
  std::vector<LedgerModel> ledgers = MakeLedgers(kGroups);
  WriteBytes(shared / "KorvuG.ini", SettingsBytes(ledgers, vote));

  for (int rep = 0; rep < repetitions; ++rep) {
    SCOPED_TRACE(testing::Message() << "repetition " << rep);
    const int race = 10 + rep;
    std::vector<StartedProgram> started;
    std::vector<int64_t> stakes;
    for (int g = 1; g <= kGroups; ++g) {
      const bool at_three = (g + rep) % 2 == 0;
      const std::string odds = at_three ? "3.0" : "5.0";
      started.push_back(StartProgram(g % 2 == 0 ? exe_a : exe_b, PassArguments(g, race, odds), cwd));
      stakes.push_back(ApplyPass(ledgers[g - 1], "0.0", race, at_three ? 2 : 4, odds));
    }
    for (std::size_t i = 0; i < started.size(); ++i) {
      bool timed_out = false;
      const RunResult result = FinishProgram(started[i], kPassTimeout, &timed_out);
      EXPECT_FALSE(timed_out) << "group " << i + 1;
      EXPECT_EQ(result.status, 0) << "group " << i + 1;
      EXPECT_EQ(result.err, "") << "group " << i + 1;
    }
    ASSERT_EQ(BytesWithoutLastPass(shared / "KorvuG.ini"), SettingsBytes(ledgers, vote));
    for (int g = 1; g <= kGroups; ++g) {
      EXPECT_EQ(ReadBytes(vote / InstructionName(g, race)),
                ExpectedInstruction(g, race, stakes[g - 1]));
    }
    if (HasFailure()) break;
  }
  // The links stay links; lock, journal and temporary file live beside the
  // file itself.
  EXPECT_TRUE(fs::is_symlink(a / "KorvuG.ini"));
  EXPECT_TRUE(fs::is_symlink(b / "KorvuG.ini"));
  EXPECT_EQ(FolderNames(a), (std::vector<std::string>{"KorvuG.ini", "korvu"}));
  EXPECT_EQ(FolderNames(b), (std::vector<std::string>{"KorvuG.ini", "korvu"}));
  EXPECT_EQ(FolderNames(shared),
            (std::vector<std::string>{"KorvuG-journal.csv", "KorvuG.ini", "KorvuG.ini.lock"}));
}

// --- Other users ---------------------------------------------------------------

// An unprivileged user for a pass: its user, primary group and supplementary
// groups.
struct User {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
// A group made up for the tests: no name in the system's group list needed.
constexpr gid_t kSharedGroup = 42420;

// Starts exe as user, like StartProgram otherwise (no display, the C locale,
// standard error collected). The child calls only async-signal-safe
// functions between fork and exec.
StartedProgram StartAs(const User& user, const fs::path& exe, const std::vector<std::string>& arguments,
                       const fs::path& cwd) {
  std::vector<std::string> env_copy = NativeEnvironment(), argv_copy = ArgvOf(exe, arguments);
  std::vector<char*> envp, args;
  for (std::string& entry : env_copy) envp.push_back(entry.data());
  envp.push_back(nullptr);
  for (std::string& argument : argv_copy) args.push_back(argument.data());
  args.push_back(nullptr);
  const std::string exe_text = exe.string(), cwd_text = cwd.string();
  int err_pipe[2];
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0) ::_exit(125);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0 ||
        ::setuid(user.uid) != 0) {
      ::_exit(124);
    }
    if (::chdir(cwd_text.c_str()) != 0) ::_exit(126);
    ::execve(exe_text.c_str(), args.data(), envp.data());
    ::_exit(127);
  }
  ::close(err_pipe[1]);
  ::fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);
  StartedProgram started;
  started.pid = pid;
  started.err_fd = err_pipe[0];
  return started;
}

RunResult RunAs(const User& user, const fs::path& exe, const std::vector<std::string>& arguments,
                const fs::path& cwd) {
  StartedProgram started = StartAs(user, exe, arguments, cwd);
  bool timed_out = false;
  RunResult result = FinishProgram(started, kPassTimeout, &timed_out);
  EXPECT_FALSE(timed_out);
  if (result.status == 124) throw std::runtime_error("cannot become user " + std::to_string(user.uid));
  return result;
}

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
};
Owner OwnerOf(const fs::path& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

// An installation that every user may use: the program and the settings
// file in a folder that anyone may write (no sticky bit), an instruction
// folder that anyone may write.
class OtherUsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run passes as other users";
    bin_ = tmp_.Path() / "bin";
    vote_ = tmp_.Path() / "vote";
    cwd_ = tmp_.Path() / "cwd";
    for (const auto& folder : {bin_, vote_, cwd_}) fs::create_directory(folder);
    fs::permissions(tmp_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    for (const auto& folder : {bin_, vote_, cwd_}) fs::permissions(folder, fs::perms::all);
    exe_ = InstallKorvu(bin_);
    ledgers_ = MakeLedgers(3);
  }
  fs::path Ini() const { return bin_ / "KorvuG.ini"; }
  // Writes the settings file from ledgers_ with owner and mode.
  void WriteSettings(const Owner& owner) {
    WriteBytes(Ini(), SettingsBytes(ledgers_, vote_));
    ASSERT_EQ(::chown(Ini().c_str(), owner.uid, owner.gid), 0);
    ASSERT_EQ(::chmod(Ini().c_str(), owner.mode), 0);
  }

  TempFolder tmp_;
  fs::path bin_, vote_, cwd_, exe_;
  std::vector<LedgerModel> ledgers_;
};

TEST_F(OtherUsersTest, FileTheUserMayNotOpenForWritingIsNotReplaced) {
  const User nobody{kNobody, kNoGroup, {kNoGroup}};
  const struct {
    Owner owner;
    bool refused;
  } cases[] = {
      {{0, 0, 0644}, true},    // root's, only root may write it
      {{0, 0, 0640}, true},    // nor even read it: the read at start-up fails first
      {{0, 0, 0666}, false},   // root's, anyone may write it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << std::oct << c.owner.mode);
    for (const std::string& name : FolderNames(vote_)) fs::remove(vote_ / name);
    ledgers_ = MakeLedgers(3);
    WriteSettings(c.owner);
    const std::string before = SettingsBytes(ledgers_, vote_);

    const RunResult result = RunAs(nobody, exe_, PassArguments(2, 5, "3.0"), cwd_);
    if (c.refused) {
      EXPECT_EQ(result.status, 1);
      const bool readable = (c.owner.mode & 0004) != 0;
      EXPECT_EQ(result.err, RefusalLine(readable ? texts::kCannotWrite : texts::kCannotRead, Ini()));
      EXPECT_EQ(ReadBytes(Ini()), before);
      EXPECT_EQ(OwnerOf(Ini()).uid, 0u);
      EXPECT_EQ(FolderNames(vote_), std::vector<std::string>{});
    } else {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
      const int64_t stake = ApplyPass(ledgers_[1], "0.0", 5, 2, "3.0");
      EXPECT_EQ(BytesWithoutLastPass(Ini()), SettingsBytes(ledgers_, vote_));
      EXPECT_EQ(ReadBytes(vote_ / InstructionName(2, 5)), ExpectedInstruction(2, 5, stake));
    }
    // No temporary file is left behind; a refused pass starts no journal.
    for (const std::string& name : FolderNames(bin_)) {
      EXPECT_TRUE(name == "korvu" || name == "KorvuG.ini" || name == "KorvuG.ini.lock" ||
                  (!c.refused && name == "KorvuG-journal.csv"))
          << name;
    }
  }
}

TEST_F(OtherUsersTest, InstructionFileTheUserMayNotOpenForWritingIsNotReplaced) {
  // Nothing is booked, as for any failure of the instruction file.
  WriteSettings({0, 0, 0666});
  const fs::path instruction = vote_ / InstructionName(2, 5);
  WriteBytes(instruction, "older order\r\n");
  ASSERT_EQ(::chmod(instruction.c_str(), 0644), 0);

  const RunResult result = RunAs({kNobody, kNoGroup, {kNoGroup}}, exe_, PassArguments(2, 5, "3.0"), cwd_);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, ExpectedErrorLine(Format(texts::kCannotCreate, instruction.string())));
  EXPECT_EQ(ReadBytes(instruction), "older order\r\n");
  EXPECT_EQ(OwnerOf(instruction).uid, 0u);
  EXPECT_EQ(FolderNames(vote_), std::vector<std::string>{InstructionName(2, 5)});
  EXPECT_EQ(ReadBytes(Ini()), SettingsBytes(ledgers_, vote_));
  ASSERT_FALSE(JournalRows(Ini()).empty());
  EXPECT_EQ(JournalRows(Ini()).back().Kind, JournalKind::kRefused);
}

TEST_F(OtherUsersTest, MembersOfTheFilesGroupKeepItTheirs) {
  // root:shared 0664, written in turn by two members of the group.
  WriteSettings({0, kSharedGroup, 0664});
  const User members[] = {{kNobody, kNoGroup, {kNoGroup, kSharedGroup}},
                          {kNobody - 1, kNoGroup, {kSharedGroup}}};
  int race = 5;
  for (const User& member : members) {
    SCOPED_TRACE(testing::Message() << "user " << member.uid);
    const RunResult result = RunAs(member, exe_, PassArguments(1, race, "5.0"), cwd_);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const int64_t stake = ApplyPass(ledgers_[0], "0.0", race, 4, "5.0");
    EXPECT_EQ(BytesWithoutLastPass(Ini()), SettingsBytes(ledgers_, vote_));
    EXPECT_EQ(ReadBytes(vote_ / InstructionName(1, race)), ExpectedInstruction(1, race, stake));
    const Owner owner = OwnerOf(Ini());
    EXPECT_EQ(owner.gid, kSharedGroup);  // the owner cannot stay root's
    EXPECT_EQ(owner.mode, 0664u);
    // The journal that the first member started is the group's too, so the
    // second may append to it.
    const Owner journal = OwnerOf(bin_ / "KorvuG-journal.csv");
    EXPECT_EQ(journal.gid, kSharedGroup);
    EXPECT_EQ(journal.mode, 0664u);
    ++race;
  }
}

// --- Names that hold no regular file ------------------------------------------------

enum class Kind { kFifo, kSocket, kDevice, kFolder };
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kFifo:
      return "FIFO";
    case Kind::kSocket:
      return "socket";
    case Kind::kDevice:
      return "device";
    case Kind::kFolder:
      return "folder";
  }
  return "?";
}

// Makes a file of kind at path; false when the system does not allow it.
bool Plant(Kind kind, const fs::path& path) {
  switch (kind) {
    case Kind::kFifo:
      return ::mkfifo(path.c_str(), 0666) == 0;
    case Kind::kSocket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (path.string().size() >= sizeof address.sun_path) return false;
      std::strcpy(address.sun_path, path.c_str());
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd < 0) return false;
      const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);  // the name stays
      return bound;
    }
    case Kind::kDevice:  // a null device: reads as empty, swallows writes
      return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case Kind::kFolder:
      return ::mkdir(path.c_str(), 0777) == 0;
  }
  return false;
}

bool IsOfKind(Kind kind, const fs::path& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return false;
  switch (kind) {
    case Kind::kFifo:
      return S_ISFIFO(st.st_mode);
    case Kind::kSocket:
      return S_ISSOCK(st.st_mode);
    case Kind::kDevice:
      return S_ISCHR(st.st_mode);
    case Kind::kFolder:
      return S_ISDIR(st.st_mode);
  }
  return false;
}

TEST(SettingsFileSystemsTest, NoRegularFileAtAnyNameOfTheBatchIsRefusedAtOnce) {
  // Where the odd file lies: the settings file itself, the file its link
  // names, the lock file, the temporary file.
  const struct {
    const char* name;
    bool through_link;
    std::string_view message;
  } places[] = {
      {"KorvuG.ini", false, texts::kCannotRead},
      {"KorvuG.ini", true, texts::kCannotRead},
      {"KorvuG.ini.lock", false, texts::kCannotWrite},
      {"KorvuG.ini.tmp", false, texts::kCannotWrite},
  };
  for (const auto& place : places) {
    for (const Kind kind : {Kind::kFifo, Kind::kSocket, Kind::kDevice, Kind::kFolder}) {
      SCOPED_TRACE(testing::Message() << KindName(kind) << " at " << place.name
                                      << (place.through_link ? " through a link" : ""));
      TempFolder tmp;
      const fs::path bin = tmp.Path() / "bin", vote = tmp.Path() / "vote", cwd = tmp.Path() / "cwd";
      for (const auto& folder : {bin, vote, cwd}) fs::create_directory(folder);
      const fs::path exe = InstallKorvu(bin);
      const fs::path ini = bin / "KorvuG.ini";
      const bool at_settings = std::string_view(place.name) == "KorvuG.ini";
      const std::string before = SettingsBytes(MakeLedgers(2), vote);
      if (!at_settings) WriteBytes(ini, before);
      fs::path odd = bin / place.name;
      if (place.through_link) {
        odd = tmp.Path() / "odd";
        fs::create_symlink(odd, ini);
      }
      if (!Plant(kind, odd)) {
        ADD_FAILURE() << "cannot make it";
        continue;
      }

      StartedProgram started = StartProgram(exe, PassArguments(2, 5, "3.0"), cwd);
      bool timed_out = false;
      const RunResult result = FinishProgram(started, kPassTimeout, &timed_out);
      EXPECT_FALSE(timed_out);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, RefusalLine(place.message, ini));
      EXPECT_TRUE(IsOfKind(kind, odd));
      if (!at_settings) {
        EXPECT_EQ(ReadBytes(ini), before);
      }
      EXPECT_EQ(FolderNames(vote), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace korvu::e2e
