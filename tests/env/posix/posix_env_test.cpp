// PosixEnv: the Linux platform layer on the real system, in a temporary
// folder.
#include "env/posix/PosixEnv.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/korvu-posixenv-XXXXXX";
    if (::mkdtemp(name) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = name;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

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
  void Set(const std::string& name, const char* value) {
    if (saved_.count(name) == 0) {
      const char* old = ::getenv(name.c_str());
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
  EXPECT_EQ(env.Arguments(), (std::vector<std::string>{"3", "x y"}));
  EXPECT_EQ(fs::path(env.ExecutablePath()), fs::canonical("/proc/self/exe"));
}

TEST(PosixEnvTest, DecimalSeparatorFollowsTheEnvironment) {
  PosixEnv env = NewEnv();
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
  vars.Set("LC_ALL", nullptr);
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "fr_FR.utf8"}) {
    vars.Set("LC_NUMERIC", name);
    if (env.DecimalSeparator() == ',') {
      comma_locale = name;
      break;
    }
  }
  bool built = false;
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
  char seen[5] = {};
  EXPECT_EQ(::read(results[0], seen, 4), 4);
  ::close(results[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_STREQ(seen, ",,k.");
}

TEST(PosixEnvTest, ReadFileTellsMissingFromUnreadable) {
  PosixEnv env = NewEnv();
  TempDir dir;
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
  const Case cases[] = {
      {dir / "big", ReadResult::kOk, big},
      {dir / "empty", ReadResult::kOk, ""},
      {dir / "missing", ReadResult::kNotFound, ""},
      {dir / "missing/KorvuG.ini", ReadResult::kNotFound, ""},
      {dir / "big/KorvuG.ini", ReadResult::kNotFound, ""},  // a file taken for a folder
      {dir.path().string(), ReadResult::kError, ""},       // a folder
  };
  for (const Case& c : cases) {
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
  fs::create_symlink("sub/up", dir / "chain");
  fs::create_symlink(dir / "sub/real.ini", dir / "absolute");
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
    EXPECT_EQ(fs::path(env.ResolveLinks(c.path)).lexically_normal(), fs::path(c.want))
        << c.path;
  }
  // A loop ends in one of its own links.
  const fs::path looped = fs::path(env.ResolveLinks(dir / "loop1")).lexically_normal();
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
  const Case cases[] = {{0444, true}, {0400, true}, {0000, true}, {0644, false},
                        {0200, false}, {0020, false}, {0002, false}};
  for (const Case& c : cases) {
    ASSERT_EQ(::chmod((dir / "f").c_str(), c.mode), 0);
    EXPECT_EQ(env.IsWriteProtected(dir / "f"), c.want) << std::oct << c.mode;
    EXPECT_EQ(env.IsWriteProtected(dir / "link"), c.want) << std::oct << c.mode;
  }
  EXPECT_FALSE(env.IsWriteProtected(dir / "missing"));
}

TEST(PosixEnvTest, NewWritableFileNeverWritesThroughALink) {
  PosixEnv env = NewEnv();
  TempDir dir;
  WriteBytes(dir / "victim", "precious");
  fs::create_symlink("victim", dir / "KorvuG.ini.tmp");
  EXPECT_EQ(env.NewWritableFile(dir / "KorvuG.ini.tmp", ""), nullptr);
  EXPECT_EQ(ReadBytes(dir / "victim"), "precious");

  auto file = env.NewWritableFile(dir / "new", "");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->Append(std::string("a\0b", 3)));
  EXPECT_TRUE(file->Sync());
  EXPECT_TRUE(file->Close());
  EXPECT_FALSE(file->Close());  // closed already
  EXPECT_FALSE(file->Append("more"));
  EXPECT_EQ(ReadBytes(dir / "new"), std::string("a\0b", 3));
  EXPECT_TRUE(env.SyncFolderOf(dir / "new"));
  EXPECT_FALSE(env.SyncFolderOf(dir / "missing/new"));
}

// What ShowErrorBox writes to standard error.
std::string ErrorBoxLine(const std::string& caption, const std::string& message) {
  TempDir dir;
  const int capture = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(capture, 0);
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(capture, STDERR_FILENO);
  NewEnv().ShowErrorBox(caption, message);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(capture);
  return ReadBytes(dir / "stderr");
}

TEST(PosixEnvTest, ErrorBoxIsOneUtf8LineOnStandardError) {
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
