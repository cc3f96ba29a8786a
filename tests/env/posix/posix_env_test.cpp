// PosixEnv: the Linux platform layer on the real system, in a temporary
// folder.
#include "env/posix/PosixEnv.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <locale.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Texts.h"

namespace korvu {
namespace {

namespace fs = std::filesystem;

// Runs PosixEnv against the real kernel and file system and compares what its calls return, or
// leave on disk, with a fixed expectation. File tests work in a TempDir that is removed when it
// goes out of scope. Calls that may hang, or that must run as another user, go through
// ReportFromChild: a forked child sends its findings as text through a pipe, and the parent
// compares that text, since a failure noted in the child would be lost when it exits. Files and
// expected texts are prepared before the fork, because the child works on a copy of the parent's
// memory.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the chosen name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/korvu-posixenv-XXXXXX";
    if (::mkdtemp(name) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = name;
  }
  ~TempDir() {
    // The overload with an error code does not report failures by throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // Returns a string, ready for both PosixEnv and system calls. The name may contain slashes, but
  // an absolute one would replace the temporary folder altogether.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this helper; the
// calling test runs on.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened gives "", the same as an empty one.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
 public:
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  // A null value unsets the variable. Only the first call for a name records the old value, so a
  // test may set LC_NUMERIC many times and still get back what was there before it.
  void Set(const std::string& name, const char* value) {
    if (saved_.count(name) == 0) {
      const char* old = ::getenv(name.c_str());
      // The text is copied because a later setenv may invalidate getenv's pointer. nullopt keeps
      // "was not set" apart from "was set to nothing".
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name.c_str(), value, 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

PosixEnv NewEnv() { return PosixEnv(0, nullptr); }

TEST(PosixEnvTest, ArgumentsDropEmptyOnesAndExecutablePathIsOurOwn) {
  char prog[] = "korvu", a[] = "3", empty[] = "", b[] = "x y";
  char* argv[] = {prog, a, empty, b, nullptr};
  PosixEnv env(4, argv);
  // The program name in argv[0] is dropped too, and the blank inside "x y" does not split it: four
  // entries leave two.
  EXPECT_EQ(env.Arguments(), (std::vector<std::string>{"3", "x y"}));
  // /proc/self/exe is the kernel's link to the running binary, so the expected path is the test
  // program's own and not the "korvu" given as argv[0].
  EXPECT_EQ(fs::path(env.ExecutablePath()), fs::canonical("/proc/self/exe"));
}

TEST(PosixEnvTest, DecimalSeparatorFollowsTheEnvironment) {
  PosixEnv env = NewEnv();
  // A null locale only asks for the current one. The answer is copied, as later setlocale calls
  // may overwrite it, and the child below compares against it.
  const std::string process_locale = ::setlocale(LC_NUMERIC, nullptr);
  ScopedEnvironment vars;
  vars.Set("LC_NUMERIC", nullptr);
  vars.Set("LANG", nullptr);
  vars.Set("LC_ALL", "C");
  EXPECT_EQ(env.DecimalSeparator(), '.');
  vars.Set("LC_ALL", "xx_NOWHERE.UTF-8");  // no such locale
  EXPECT_EQ(env.DecimalSeparator(), '.');

  // A locale with a decimal comma: an installed one, or one built for the
  // test with localedef.
  TempDir dir;
  std::string comma_locale;
  // LC_ALL has to go first: while set, it would hide each LC_NUMERIC tried in the loop.
  vars.Set("LC_ALL", nullptr);
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "fr_FR.utf8"}) {
    vars.Set("LC_NUMERIC", name);
    // The separator itself is the probe. A name that is not installed gives '.', as xx_NOWHERE did
    // above, and the loop moves on.
    if (env.DecimalSeparator() == ',') {
      comma_locale = name;
      break;
    }
  }
  bool built = false;
  // An output name with a slash makes localedef write the locale into that folder instead of the
  // system's archive, so no root rights are needed. The child finds it there through LOCPATH.
  if (comma_locale.empty() &&
      std::system(("localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8") + " >/dev/null 2>&1")
                      .c_str()) == 0) {
    comma_locale = "de_DE.UTF-8";
    built = true;
  }
  if (comma_locale.empty()) GTEST_SKIP() << "no locale with a decimal comma";

  // Checked in a child: glibc's newlocale keeps a copy of LOCPATH that it
  // never frees, which a leak checker would report against this test.
  int results[2];
  ASSERT_EQ(::pipe(results), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child's environment changes stay in the child. It leaves by _exit, which runs no
  // destructors, so the temporary folder is still there for the parent to remove.
  if (pid == 0) {
    if (built) ::setenv("LOCPATH", dir.path().c_str(), 1);
    char seen[4];
    ::setenv("LC_NUMERIC", comma_locale.c_str(), 1);
    seen[0] = env.DecimalSeparator();
    ::unsetenv("LC_NUMERIC");
    ::setenv("LANG", comma_locale.c_str(), 1);
    seen[1] = env.DecimalSeparator();
    // The process's own locale was never touched.
    seen[2] = ::setlocale(LC_NUMERIC, nullptr) == process_locale ? 'k' : 'X';
    ::setenv("LC_ALL", "C", 1);  // LC_ALL outranks the others
    seen[3] = env.DecimalSeparator();
    ::_exit(::write(results[1], seen, sizeof seen) == sizeof seen ? 0 : 1);
  }
  ::close(results[1]);
  // One byte more than is read, all zero, so that the four answers form a terminated string.
  char seen[5] = {};
  EXPECT_EQ(::read(results[0], seen, 4), 4);
  ::close(results[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // In order: a comma through LC_NUMERIC, a comma through LANG once LC_NUMERIC is unset, 'k' for
  // an unchanged process locale, and '.' because LC_ALL=C outranks LANG.
  EXPECT_STREQ(seen, ",,k.");
}

TEST(PosixEnvTest, ReadFileTellsMissingFromUnreadable) {
  PosixEnv env = NewEnv();
  TempDir dir;
  // 204800 bytes with a NUL and a lone CR inside: contents that stop at a NUL, or have their line
  // ends converted, would not compare equal.
  std::string big(200 * 1024, 'k');
  big[7] = '\0';
  big[100000] = '\r';
  WriteBytes(dir / "big", big);
  WriteBytes(dir / "empty", "");
  struct Case {
    std::string path;
    ReadResult want;
    std::string contents;
  };
  // A missing file or folder fails with ENOENT and a path below a regular file with ENOTDIR; both
  // must count as not found. A folder does exist, so it is an error instead.
  const Case cases[] = {
      {dir / "big", ReadResult::kOk, big},
      {dir / "empty", ReadResult::kOk, ""},
      {dir / "missing", ReadResult::kNotFound, ""},
      {dir / "missing/KorvuG.ini", ReadResult::kNotFound, ""},
      {dir / "big/KorvuG.ini", ReadResult::kNotFound, ""},  // a file taken for a folder
      {dir.path().string(), ReadResult::kError, ""},       // a folder
  };
  for (const Case& c : cases) {
    // Filled beforehand to show that the output is replaced in every case, including the failing
    // ones, which must leave it empty.
    std::string contents = "stale";
    EXPECT_EQ(env.ReadFile(c.path, &contents), c.want) << c.path;
    EXPECT_EQ(contents, c.contents) << c.path;
  }
}

TEST(PosixEnvTest, ResolveLinksFollowsRelativeTargetsFromTheLinksFolder) {
  PosixEnv env = NewEnv();
  TempDir dir;
  fs::create_directories(dir.path() / "sub");
  WriteBytes(dir / "sub/real.ini", "x");
  fs::create_symlink("sub/real.ini", dir / "relative");
  fs::create_symlink("../sub/real.ini", dir / "sub/up");  // resolved from sub/
  // Two hops: chain leads to sub/up, whose target ../sub/real.ini counts from sub/ and not from
  // the folder of chain.
  fs::create_symlink("sub/up", dir / "chain");
  fs::create_symlink(dir / "sub/real.ini", dir / "absolute");
  // The target does not exist, yet its path is still the expected answer, not the link's own.
  fs::create_symlink("sub/gone.ini", dir / "dangling");
  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");
  struct Case {
    std::string path, want;
  };
  const Case cases[] = {
      {dir / "sub/real.ini", dir / "sub/real.ini"},
      {dir / "relative", dir / "sub/real.ini"},
      {dir / "chain", dir / "sub/real.ini"},
      {dir / "absolute", dir / "sub/real.ini"},
      {dir / "dangling", dir / "sub/gone.ini"},
      {dir / "missing", dir / "missing"},
  };
  for (const Case& c : cases) {
    // Joining a link's folder and its target may leave a "..", as in sub/../sub/real.ini.
    // lexically_normal folds that away without looking at the disk.
    EXPECT_EQ(fs::path(env.ResolveLinks(c.path)).lexically_normal(), fs::path(c.want))
        << c.path;
  }
  // A loop ends in one of its own links.
  const fs::path looped = fs::path(env.ResolveLinks(dir / "loop1")).lexically_normal();
  // Which of the two links comes out is left open; what counts is that the call returns at all.
  EXPECT_TRUE(looped == fs::path(dir / "loop1") || looped == fs::path(dir / "loop2")) << looped;
}

TEST(PosixEnvTest, WriteProtectionIsReadFromTheModeBits) {
  PosixEnv env = NewEnv();
  TempDir dir;
  WriteBytes(dir / "f", "x");
  fs::create_symlink("f", dir / "link");
  struct Case {
    mode_t mode;
    bool want;
  };
  // A single write bit, whether the owner's, the group's or the others', is enough for "not
  // protected": 0200, 0020 and 0002 have just one each, while 0444, 0400 and 0000 have none.
  const Case cases[] = {{0444, true}, {0400, true}, {0000, true}, {0644, false},
                        {0200, false}, {0020, false}, {0002, false}};
  for (const Case& c : cases) {
    ASSERT_EQ(::chmod((dir / "f").c_str(), c.mode), 0);
    EXPECT_EQ(env.IsWriteProtected(dir / "f"), c.want) << std::oct << c.mode;
    // On Linux a link's own mode is 0777, so reading the link instead of its target would report
    // 0444 as writable.
    EXPECT_EQ(env.IsWriteProtected(dir / "link"), c.want) << std::oct << c.mode;
  }
  EXPECT_FALSE(env.IsWriteProtected(dir / "missing"));
}

TEST(PosixEnvTest, NewWritableFileNeverWritesThroughALink) {
  PosixEnv env = NewEnv();
  TempDir dir;
  WriteBytes(dir / "victim", "precious");
  // A link already sits at the name to be created. Opening through it with truncation would wipe
  // the victim, so both the null result and the victim's bytes are checked.
  fs::create_symlink("victim", dir / "KorvuG.ini.tmp");
  EXPECT_EQ(env.NewWritableFile(dir / "KorvuG.ini.tmp", ""), nullptr);
  EXPECT_EQ(ReadBytes(dir / "victim"), "precious");

  auto file = env.NewWritableFile(dir / "new", "");
  ASSERT_NE(file, nullptr);
  // The length is given because a string built from the bare literal would end at the NUL, after
  // "a".
  EXPECT_TRUE(file->Append(std::string("a\0b", 3)));
  EXPECT_TRUE(file->Sync());
  EXPECT_TRUE(file->Close());
  EXPECT_FALSE(file->Close());  // closed already
  EXPECT_FALSE(file->Append("more"));
  EXPECT_EQ(ReadBytes(dir / "new"), std::string("a\0b", 3));
  EXPECT_TRUE(env.SyncFolderOf(dir / "new"));
  EXPECT_FALSE(env.SyncFolderOf(dir / "missing/new"));
}

// --- Files that are not regular, and other users -------------------------------

// A user for a child process: user, primary group, supplementary groups.
struct User {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
constexpr gid_t kSharedGroup = 42420;  // made up: no entry in the group list needed
// Its group list holds only its own group, so none of root's groups stay with the child.
const User kNobodyAlone{kNobody, kNoGroup, {kNoGroup}};

// Runs body in a child process, as user when one is given, and returns what
// it reported; "<cannot become the user>" when the child could not switch,
// and what it reported so far plus "<killed by signal N>" when it did not
// end by itself within ten seconds (a call that waits forever).
template <typename F>
std::string ReportFromChild(const User* user, F&& body) {
  int report[2];
  if (::pipe(report) != 0) return "<no pipe>";
  const pid_t pid = ::fork();
  if (pid < 0) return "<no fork>";
  if (pid == 0) {
    ::close(report[0]);
    // The order matters: once setuid has given up root, the process may no longer set its groups.
    // Exit code 3 is kept for a failure here, and the parent turns it into its own text.
    if (user != nullptr &&
        (::setgroups(user->groups.size(), user->groups.data()) != 0 ||
         ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0)) {
      ::_exit(3);
    }
    ::alarm(10);
    // Each piece is written to the pipe at once, so it survives if the next call hangs. The
    // alarm's signal then ends the child by its default action, which shows up as "<killed by
    // signal 14>" after the last piece.
    body([&](const std::string& text) {
      if (::write(report[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        ::_exit(4);
      }
    });
    ::_exit(0);
  }
  ::close(report[1]);
  // Reading goes on until end of file, which comes only because the parent has closed its own
  // write end. It is done before waitpid, since a child blocked on a full pipe would never exit.
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(report[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  ::close(report[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return "<cannot become the user>";
  if (WIFSIGNALED(status)) text += "<killed by signal " + std::to_string(WTERMSIG(status)) + ">";
  return text;
}

const char* ReadResultName(ReadResult r) {
  switch (r) {
    case ReadResult::kOk:
      return "ok";
    case ReadResult::kNotFound:
      return "missing";
    case ReadResult::kError:
      return "error";
  }
  // Reached only by a value outside the enumerators. Leaving out a default case lets the compiler
  // warn when a new enumerator is not handled.
  return "?";
}

TEST(PosixEnvTest, NoRegularFileIsEverReadLockedOrWrittenAndNeverWaitedFor) {
  TempDir dir;
  // A FIFO with no writer or reader (opening it plainly waits for one), a
  // socket, a null device (reads as empty, swallows writes), a folder.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so that the terminating NUL copied by strcpy still fits.
    ASSERT_LT((dir / "socket").size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, (dir / "socket").c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // bind creates the socket's file, and closing the descriptor does not remove it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  // Making a device node needs privileges, so an ordinary user gets the link instead. Major 1,
  // minor 3 is the null device on Linux.
  if (::mknod((dir / "device").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    fs::create_symlink("/dev/null", dir / "device");  // the same device, through a link
  }
  fs::create_directory(dir / "folder");

  const char* const kNames[] = {"fifo", "socket", "device", "folder"};
  std::string want;
  for (const char* name : kNames) {
    fs::create_symlink(dir / name, dir / (std::string(name) + ".link"));
    want += std::string(name) +
            ": read error, through a link error, tail error, lock none, create none, append none\n";
  }
  // No user is given: the child is there for its time limit. If opening the FIFO waited, the text
  // would end in "fifo: read <killed by signal 14>" and so name the step that hung.
  const std::string seen = ReportFromChild(nullptr, [&](auto report) {
    PosixEnv env = NewEnv();
    for (const char* name : kNames) {
      const std::string path = dir / name;
      std::string contents;
      // Each step is named before it is taken.
      report(std::string(name) + ": read ");
      report(ReadResultName(env.ReadFile(path, &contents)));
      report(", through a link ");
      report(ReadResultName(env.ReadFile(path + ".link", &contents)));
      std::string tail;
      uint64_t size = 0;
      report(", tail ");
      report(ReadResultName(env.ReadFileTail(path, 16, &tail, &size)));
      report(", lock ");
      std::unique_ptr<FileLock> lock;
      report(env.LockFile(path, 0, &lock) == LockResult::kLocked ? "taken" : "none");
      report(", create ");
      report(env.NewWritableFile(path, "") ? "file" : "none");
      report(", append ");
      report(env.NewAppendableFile(path, "") ? "file\n" : "none\n");
    }
  });
  EXPECT_EQ(seen, want);
}

TEST(PosixEnvTest, WriteProtectionAlsoAsksWhetherTheRunningUserMayWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of other users";
  TempDir dir;
  // mkdtemp makes the folder accessible to its owner alone; without this, nobody could not reach
  // the files in it.
  fs::permissions(dir.path(), fs::perms::all);
  // Each file gets group 0 below, and nobody is only in group 65534, so for root664 the bits for
  // others decide, and they do not allow writing.
  const struct {
    const char* name;
    uid_t owner;
    mode_t mode;
    bool protected_for_nobody;
  } cases[] = {
      {"root644", 0, 0644, true},           // another user's, not writable for others
      {"root664", 0, 0664, true},           // nor for nobody's group
      {"root666", 0, 0666, false},          // writable for anyone
      {"root444", 0, 0444, true},           // no write bit at all
      {"own644", kNobody, 0644, false},     // the user's own
      {"own444", kNobody, 0444, true},      // the user's own, with no write bit
  };
  std::string want;
  for (const auto& c : cases) {
    WriteBytes(dir / c.name, "x");
    ASSERT_EQ(::chown((dir / c.name).c_str(), c.owner, 0), 0);
    ASSERT_EQ(::chmod((dir / c.name).c_str(), c.mode), 0);
    want += std::string(c.name) + (c.protected_for_nobody ? " protected\n" : " writable\n");
  }
  fs::create_symlink("root644", dir / "link");
  want += "link protected\nmissing writable\n";
  // The switch to nobody cannot be undone, so it happens in a child. The parent stays root, for
  // the checks below and to remove the files.
  const std::string seen = ReportFromChild(&kNobodyAlone, [&](auto report) {
    PosixEnv env = NewEnv();
    for (const auto& c : cases) {
      report(std::string(c.name) + (env.IsWriteProtected(dir / c.name) ? " protected\n" : " writable\n"));
    }
    for (const char* name : {"link", "missing"}) {
      report(std::string(name) + (env.IsWriteProtected(dir / name) ? " protected\n" : " writable\n"));
    }
  });
  EXPECT_EQ(seen, want);
  // Root may write anything but a file without any write bit.
  PosixEnv env = NewEnv();
  EXPECT_FALSE(env.IsWriteProtected(dir / "root644"));
  // The kernel would let root write this file, so asking for access alone is not enough: the mode
  // bits must count as well.
  EXPECT_TRUE(env.IsWriteProtected(dir / "root444"));
}

TEST(PosixEnvTest, NewFileTakesTheOriginalsGroupAndOwnerWherePermitted) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of other users";
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  // The shared group is only a supplementary one. An owner may give a file to any group they
  // belong to, which is what the "shared" cases rely on.
  const User member{kNobody, kNoGroup, {kNoGroup, kSharedGroup}};
  const struct {
    const char* name;
    const User* writer;  // null: root
    uid_t owner;
    gid_t group;
    mode_t mode;
    uid_t want_owner;
    gid_t want_group;
  } cases[] = {
      // A member gives the new file to the original's group; the owner
      // cannot stay another user's.
      {"shared", &member, 0, kSharedGroup, 0664, kNobody, kSharedGroup},
      {"shared-private", &member, 0, kSharedGroup, 0660, kNobody, kSharedGroup},
      // A group the writer is no member of cannot be given.
      {"foreign", &member, 0, kSharedGroup + 1, 0666, kNobody, kNoGroup},
      // Root keeps both.
      {"by-root", nullptr, kNobody, kSharedGroup, 0640, kNobody, kSharedGroup},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string from = dir / c.name;
    WriteBytes(from, "x");
    ASSERT_EQ(::chown(from.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(from.c_str(), c.mode), 0);
    const std::string made = dir / (std::string(c.name) + ".tmp");
    const std::string seen = ReportFromChild(c.writer, [&](auto report) {
      PosixEnv env = NewEnv();
      // The second argument names the existing file whose owner, group and mode the new one is to
      // take over.
      auto file = env.NewWritableFile(made, from);
      report(file != nullptr && file->Close() ? "made" : "not made");
    });
    // Stops here if the file was not made, including when the child could not become the user, as
    // there would be nothing to stat.
    ASSERT_EQ(seen, "made");
    struct stat st{};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.want_owner);
    EXPECT_EQ(st.st_gid, c.want_group);
    // The mask removes the file type and keeps the permission bits. The match is exact, so the
    // umask must not show: 0664 cut by a umask of 022 would be 0644.
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
}

TEST(PosixEnvTest, LockWaitIsBoundedAndAFreedLockIsTaken) {
  TempDir dir;
  const std::string path = dir / "KorvuG.ini.lock";
  // Another process holds the lock for 600 ms.
  int ready[2];
  // The child writes a byte once it holds the lock. Without waiting for it, the parent could get
  // to the lock first.
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    PosixEnv env = NewEnv();
    std::unique_ptr<FileLock> lock;
    if (env.LockFile(path, 0, &lock) != LockResult::kLocked) ::_exit(1);
    (void)::write(ready[1], "x", 1);
    ::usleep(600 * 1000);
    ::_exit(0);
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  PosixEnv env = NewEnv();
  std::unique_ptr<FileLock> lock;
  // 50 ms run out long before the holder's 600 ms do, so the wait ends as busy and hands out no
  // lock.
  EXPECT_EQ(env.LockFile(path, 50, &lock), LockResult::kBusy);
  EXPECT_EQ(lock, nullptr);
  // The holder leaves by _exit without running the lock's destructor, so it is the end of the
  // process that frees the lock, well within the ten seconds allowed.
  EXPECT_EQ(env.LockFile(path, 10000, &lock), LockResult::kLocked);
  EXPECT_NE(lock, nullptr);
  int status = 0;
  ::waitpid(holder, &status, 0);
  // The holder exits with 1 if it could not take the lock, so zero confirms that it really held
  // it.
  EXPECT_EQ(status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(env.LockFile(dir / "no-folder/x.lock", 0, &lock), LockResult::kError);
}

TEST(PosixEnvTest, AppendTailAndTruncateWorkOnTheFilesEnd) {
  TempDir dir;
  const std::string path = dir / "journal.csv";
  PosixEnv env = NewEnv();
  // The file is opened anew for each part, so the second round shows that opening keeps the "abc"
  // already there.
  for (const char* part : {"abc", "def"}) {
    auto file = env.NewAppendableFile(path, "");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->Append(part) && file->Sync() && file->Close());
  }
  EXPECT_EQ(ReadBytes(path), "abcdef");
  std::string tail;
  uint64_t size = 0;
  // The last 4 of 6 bytes start at offset 2, giving "cdef"; size is that of the whole file, not of
  // the tail.
  EXPECT_EQ(env.ReadFileTail(path, 4, &tail, &size), ReadResult::kOk);
  EXPECT_EQ(tail, "cdef");
  EXPECT_EQ(size, 6u);
  // Asking for more than the file holds gives all of it and is no error.
  EXPECT_EQ(env.ReadFileTail(path, 100, &tail, &size), ReadResult::kOk);
  EXPECT_EQ(tail, "abcdef");
  EXPECT_TRUE(env.TruncateFile(path, 2));
  EXPECT_EQ(ReadBytes(path), "ab");
  EXPECT_EQ(env.ReadFileTail(dir / "missing", 4, &tail, &size), ReadResult::kNotFound);
  // Never through a link.
  fs::create_symlink(path, dir / "link");
  EXPECT_EQ(env.NewAppendableFile(dir / "link", ""), nullptr);
}

// What ShowErrorBox writes to standard error.
std::string ErrorBoxLine(const std::string& caption, const std::string& message) {
  TempDir dir;
  const int capture = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(capture, 0);
  // Output still buffered from before must go to the real standard error and not into the capture.
  std::fflush(stderr);
  // Descriptor 2 itself is redirected, so the text is caught whether it is written through the
  // stream or directly. The duplicate is what brings the old target back.
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(capture, STDERR_FILENO);
  NewEnv().ShowErrorBox(caption, message);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(capture);
  // The result is read before dir goes out of scope and takes the capture file with it.
  return ReadBytes(dir / "stderr");
}

TEST(PosixEnvTest, ErrorBoxIsOneUtf8LineOnStandardError) {
  // Caption and message go in as Shift_JIS bytes and are expected back as UTF-8. Control
  // characters come out as \xNN, so "\r\n" becomes the visible text \x0D\x0A and cannot split the
  // line; a byte that forms no character becomes U+FFFD, EF BF BD.
  struct Case {
    std::string caption, message, want;
  };
  const Case cases[] = {
      // "/opt/korvu/KorvuG.ini に書き込めません"
      {"Korvu", Format(texts::kCannotWrite, "/opt/korvu/KorvuG.ini"),
       "Korvu: /opt/korvu/KorvuG.ini \xE3\x81\xAB\xE6\x9B\xB8\xE3\x81\x8D\xE8\xBE\xBC\xE3\x82\x81"
       "\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\n"},
      {"Korvu", "a\r\nb\tc\x7F", "Korvu: a\\x0D\\x0Ab\\x09c\\x7F\n"},
      {"Cap\ntion", std::string("a\0b", 3), "Cap\\x0Ation: a\\x00b\n"},
      // "C:\ソ": 0x5C alone is the backslash, as a trail byte part of ソ
      {"K", "C:\\\x83\x5C", "K: C:\\\xE3\x82\xBD\n"},
      {"K", "end\x83", "K: end\xEF\xBF\xBD\n"},  // a lone lead byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorBoxLine(c.caption, c.message), c.want);
  }
}

}  // namespace
}  // namespace korvu
