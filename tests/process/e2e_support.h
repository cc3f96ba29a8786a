// Helpers for tests that run the real executable in a temporary folder.
//
// A TempFolder is made fresh under the system's temporary folder (its real
// path, links resolved, because the program finds its folder through
// /proc/self/exe) and removed with everything in it when it goes away.
// RunProgram starts a program with fork/exec and raw byte arguments, without
// a display, and collects what it wrote and how it ended.
//
// The end-to-end cases run against the platform under test (at the end of
// this file): the Linux executable natively, or Korvu.exe under Wine when the
// environment variable KORVU_E2E_WINE_EXE names one. A case is written once;
// the platform decides how the program is installed and started and how
// paths and error lines look.
#pragma once

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/SjisUtf8.h"
#include "ledger/IniDocument.h"
#include "ledger/Journal.h"

namespace korvu::e2e {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "korvu-e2e-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = fs::canonical(pattern);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The file's bytes, or nullopt when it does not exist.
inline std::optional<std::string> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every regular file below root, by path relative to root, with its bytes:
// compared before and after a run, it shows whatever the run wrote. A large
// file (the executable) is kept as its size and a digest, so that a failed
// comparison stays readable.
// The lock file beside the settings file is left out: every pass takes the
// lock to read, so it is there after any pass that got as far as the read,
// and it never holds a byte.
inline std::map<std::string, std::string> Snapshot(const fs::path& root) {
  constexpr std::size_t kWhole = 16 * 1024;
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    if (entry.path().extension() == ".lock" && fs::file_size(entry.path()) == 0) continue;
    std::string bytes = ReadBytes(entry.path()).value_or("");
    if (bytes.size() > kWhole) {
      bytes = "<" + std::to_string(bytes.size()) + " bytes, digest " +
              std::to_string(std::hash<std::string>{}(bytes)) + ">";
    }
    files[fs::relative(entry.path(), root).string()] = std::move(bytes);
  }
  return files;
}

// The rows of the journal beside the settings file ini (none when there is
// no journal).
inline std::vector<JournalRow> JournalRows(const fs::path& ini) {
  const std::optional<std::string> bytes =
      ReadBytes(JournalPathFor(ini.string()));
  return bytes ? ParseJournal(*bytes) : std::vector<JournalRow>();
}

// The settings file's bytes without its LastPass lines, for a comparison
// with a file that a test built without them; each of those lines is
// checked first against the journal beside the file: a group's LastPass is
// the one its last journal row holds.
inline std::string BytesWithoutLastPass(const fs::path& ini) {
  const std::string bytes = ReadBytes(ini).value_or("");
  std::map<std::string, std::string> last_pass;  // by group, from the journal
  for (const JournalRow& row : JournalRows(ini)) last_pass[row.Group] = row.LastPass;
  std::string out, group;
  for (const IniLine& line : ScanIniLines(bytes)) {
    const std::size_t end = static_cast<std::size_t>(line.text.data() - bytes.data()) + line.text.size();
    std::size_t next = end;
    if (next < bytes.size() && bytes[next] == '\r') ++next;
    if (next < bytes.size() && bytes[next] == '\n' && !line.lone_cr) ++next;
    const std::string_view whole(line.text.data(), next - (end - line.text.size()));
    if (line.kind == IniLine::Kind::kSection) {
      group = line.name.size() > 5 ? std::string(line.name.substr(5)) : std::string();
    }
    if (line.kind != IniLine::Kind::kKey || line.name != "LastPass") {
      out += whole;
      continue;
    }
    const auto journal = last_pass.find(group);
    EXPECT_TRUE(journal != last_pass.end() && journal->second == line.value)
        << "group " << group << ": LastPass=" << line.value << " is not the journal's "
        << (journal == last_pass.end() ? "(none)" : journal->second);
  }
  return out;
}

// The names in one folder.
inline std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Copies the built executable into folder under name and returns its path.
inline fs::path InstallKorvu(const fs::path& folder, const std::string& name = "korvu") {
  const fs::path target = folder / name;
  fs::copy_file(KORVU_EXE, target, fs::copy_options::overwrite_existing);
  fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  return target;
}

struct RunResult {
  int status = -1;  // the exit status; 128 + the signal when killed by one
  std::string out, err;
};

// A program started by StartProgram or StartCommand and not yet waited for.
struct StartedProgram {
  pid_t pid = -1;
  int err_fd = -1;  // read end of its standard error
  int out_fd = -1;  // read end of its standard output, when collected
};

// What a started program's standard streams are connected to.
enum class Streams {
  kErr,        // standard input and output /dev/null, standard error collected
  kOutAndErr,  // standard input /dev/null, standard output and error collected
  kNone,       // all three /dev/null
};

// Starts path with argv (argv[0] included) and the environment env ("NAME=value"
// entries) in the working folder cwd, without waiting for it. The child only
// calls async-signal-safe functions between fork and exec, so threads may
// start programs at the same time.
inline StartedProgram StartCommand(const std::string& path, const std::vector<std::string>& argv,
                                   const std::vector<std::string>& env, const fs::path& cwd,
                                   Streams streams) {
  std::vector<std::string> env_copy = env, argv_copy = argv;
  std::vector<char*> envp, args;
  for (std::string& entry : env_copy) envp.push_back(entry.data());
  envp.push_back(nullptr);
  for (std::string& a : argv_copy) args.push_back(a.data());
  args.push_back(nullptr);
  const std::string cwd_text = cwd.string();

  int err_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1};
  if (streams != Streams::kNone && ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (streams == Streams::kOutAndErr && ::pipe2(out_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0) ::_exit(125);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(out_pipe[1] >= 0 ? out_pipe[1] : null_fd, STDOUT_FILENO);
    ::dup2(err_pipe[1] >= 0 ? err_pipe[1] : null_fd, STDERR_FILENO);
    if (::chdir(cwd_text.c_str()) != 0) ::_exit(126);
    ::execve(path.c_str(), args.data(), envp.data());
    ::_exit(127);
  }
  StartedProgram started;
  started.pid = pid;
  for (int* p : {err_pipe, out_pipe}) {
    if (p[1] >= 0) ::close(p[1]);
    if (p[0] >= 0) ::fcntl(p[0], F_SETFL, O_NONBLOCK);
  }
  started.err_fd = err_pipe[0];
  started.out_fd = out_pipe[0];
  return started;
}

// This process's environment without the display variables and LC_ALL, with
// LC_ALL=C: a pass natively starts without a display in the C locale.
inline std::vector<std::string> NativeEnvironment() {
  std::vector<std::string> environment;
  for (char** e = ::environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        entry.rfind("LC_ALL=", 0) == 0) {
      continue;
    }
    environment.emplace_back(entry);
  }
  environment.emplace_back("LC_ALL=C");
  return environment;
}

inline std::vector<std::string> ArgvOf(const fs::path& program,
                                       const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

// Starts program like RunProgram (raw byte arguments, working folder cwd, no
// display, the C locale) without waiting for it; standard input and output are
// /dev/null, standard error goes to a pipe that FinishProgram reads.
inline StartedProgram StartProgram(const fs::path& program, const std::vector<std::string>& arguments,
                                   const fs::path& cwd) {
  return StartCommand(program.string(), ArgvOf(program, arguments), NativeEnvironment(), cwd,
                      Streams::kErr);
}

// Waits for a started program, at most timeout: one that runs longer is
// killed with SIGKILL, and timed_out (when given) says so. Its standard error
// (and output, when collected) is read while waiting; what a program that it
// started writes after it ended is not waited for.
inline RunResult FinishProgram(StartedProgram& started, std::chrono::milliseconds timeout,
                               bool* timed_out = nullptr) {
  RunResult result;
  const auto drain = [](int fd, std::string& sink) {
    if (fd < 0) return;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        sink.append(buffer, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        return;  // end of the pipe, or nothing more for now
      }
    }
  };
  const auto drain_both = [&] {
    drain(started.err_fd, result.err);
    drain(started.out_fd, result.out);
  };
  if (timed_out != nullptr) *timed_out = false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int wstatus = 0;
  for (;;) {
    drain_both();
    const pid_t done = ::waitpid(started.pid, &wstatus, WNOHANG);
    if (done == started.pid) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(started.pid, SIGKILL);
      while (::waitpid(started.pid, &wstatus, 0) < 0 && errno == EINTR) {
      }
      if (timed_out != nullptr) *timed_out = true;
      break;
    }
    pollfd fds[2] = {{started.err_fd, POLLIN, 0}, {started.out_fd, POLLIN, 0}};
    ::poll(fds, 2, 1);
  }
  drain_both();
  for (int* fd : {&started.err_fd, &started.out_fd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  started.pid = -1;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}

// Runs program with argv[1..] = arguments (bytes passed unchanged) in the
// working folder cwd, with DISPLAY and WAYLAND_DISPLAY removed and the C
// locale, and waits for it to end.
inline RunResult RunProgram(const fs::path& program, const std::vector<std::string>& arguments,
                            const fs::path& cwd) {
  StartedProgram started = StartCommand(program.string(), ArgvOf(program, arguments),
                                        NativeEnvironment(), cwd, Streams::kOutAndErr);
  return FinishProgram(started, std::chrono::hours(24));
}

// --- Many passes at once -----------------------------------------------------

// Whether this is a build with AddressSanitizer, which reserves far more
// address space than a limit a test sets and keeps freed memory in
// quarantine (its peaks say nothing).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// The factor by which the stress and crash tests scale their counts: the
// environment variable KORVU_STRESS_SCALE when it is set to a positive number,
// otherwise 0.25 in a build with AddressSanitizer (its processes are several
// times slower) and 1 in a plain build.
inline double StressScale() {
  if (const char* text = std::getenv("KORVU_STRESS_SCALE")) {
    const double value = std::atof(text);
    if (value > 0) return value;
  }
  return kAddressSanitizer ? 0.25 : 1.0;
}

// count scaled by StressScale(), at least minimum.
inline int Scaled(int count, int minimum = 1) {
  return std::max(minimum, static_cast<int>(count * StressScale() + 0.5));
}

// --- The platform under test ------------------------------------------------
//
// Native: the Linux executable KORVU_EXE, started with raw byte arguments.
// Wine: the Korvu.exe that KORVU_E2E_WINE_EXE names (a MinGW-w64 build folder
// holding it and tests-wine/StandIn.exe and tests-wine/Launch.exe), copied
// into the case's folder and started with wine in the Japanese ANSI code page
// (932), without a display. Wine hands a program its Unix arguments through
// Unicode, so each Shift-JIS argument is passed as its UTF-8 reading; an
// argument that this route cannot carry exactly (control bytes that Wine
// leaves unquoted, a backslash that its quoting would double) makes the whole
// pass start through Launch.exe with an exact command line instead, every
// argument in double quotes. What no command line can carry (ArgumentArrives)
// is refused with an exception: a case gives such an argument natively only.

enum class Platform { kNative, kWine };

inline Platform PlatformUnderTest() {
  const char* exe = std::getenv("KORVU_E2E_WINE_EXE");
  return exe != nullptr && *exe != '\0' ? Platform::kWine : Platform::kNative;
}
inline bool UnderWine() { return PlatformUnderTest() == Platform::kWine; }

// The longest that one pass may take before it counts as hung.
constexpr auto kRunTimeout = std::chrono::seconds(120);

// The file's bytes once it exists (a started program is not waited for);
// nullopt when it has not appeared within ten seconds.
inline std::optional<std::string> AwaitFile(const fs::path& path) {
  for (int i = 0; i < 200; ++i) {
    if (auto bytes = ReadBytes(path)) return bytes;
    ::usleep(50 * 1000);
  }
  return std::nullopt;
}

namespace wine_detail {

// The full path of a program on PATH; empty when there is none.
inline std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

// Runs a helper command to its end with every stream on /dev/null; returns
// its exit status.
inline int RunQuietly(const std::string& path, const std::vector<std::string>& argv,
                      const std::vector<std::string>& env) {
  StartedProgram started = StartCommand(path, argv, env, "/", Streams::kNone);
  return FinishProgram(started, kRunTimeout).status;
}

inline bool HasSystemLocale(const char* name) {
  const locale_t locale = ::newlocale(LC_CTYPE_MASK, name, nullptr);
  if (locale == nullptr) return false;
  ::freelocale(locale);
  return true;
}

struct WineSetup {
  fs::path korvu_exe;  // the Korvu.exe under test
  fs::path build;      // the build folder that holds it
  std::string wine;    // full path of the wine program
  std::vector<std::string> environment;
};

// Gets Wine ready once per test process: the ja_JP.UTF-8 locale (compiled
// into BUILD/wine-locale when the system has none, as tests/wine/run.sh
// does: without it Wine drops the high bit of every non-ASCII byte), the
// prefix (WINEPREFIX, or BUILD/wine-prefix), made before any case runs, and
// one wineserver that stays while the cases run and ends a minute after the
// last of them. Test processes that run at the same time share the prefix
// and the server; a lock in the build folder makes them set up one at a time.
inline WineSetup MakeWineSetup() {
  WineSetup setup;
  setup.korvu_exe = fs::absolute(std::getenv("KORVU_E2E_WINE_EXE"));
  if (!fs::is_regular_file(setup.korvu_exe)) {
    throw std::runtime_error("KORVU_E2E_WINE_EXE: no file " + setup.korvu_exe.string());
  }
  setup.build = setup.korvu_exe.parent_path();
  setup.wine = FindOnPath("wine");
  const std::string wineserver = FindOnPath("wineserver");
  if (setup.wine.empty() || wineserver.empty()) {
    throw std::runtime_error("KORVU_E2E_WINE_EXE is set, but wine or wineserver is missing");
  }

  const fs::path lock_path = setup.build / "wine-e2e.lock";
  const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    throw std::runtime_error("cannot lock " + lock_path.string());
  }
  struct Unlock {
    int fd;
    ~Unlock() { ::close(fd); }
  } unlock{lock};

  std::string locpath;
  if (!HasSystemLocale("ja_JP.UTF-8")) {
    const fs::path folder = setup.build / "wine-locale";
    locpath = folder.string();
    const fs::path made = folder / "ja_JP.UTF-8";
    if (!fs::exists(made / "LC_CTYPE")) {
      // Compiled beside its place and renamed into it, so that tests/wine/run.sh
      // doing the same never reads half a locale. Warnings make localedef exit
      // non-zero; what counts is the result.
      fs::create_directories(folder);
      std::string scratch = (folder / ".new.XXXXXX").string();
      if (::mkdtemp(scratch.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      RunQuietly(FindOnPath("localedef"),
                 {"localedef", "-i", "ja_JP", "-f", "UTF-8", scratch + "/ja_JP.UTF-8"},
                 NativeEnvironment());
      std::error_code ignored;
      fs::rename(scratch + "/ja_JP.UTF-8", made, ignored);
      fs::remove_all(scratch, ignored);
      if (!fs::exists(made / "LC_CTYPE")) {
        throw std::runtime_error("cannot make the ja_JP.UTF-8 locale (is the package locales installed?)");
      }
    }
  }
  const char* prefix_text = std::getenv("WINEPREFIX");
  const fs::path prefix = prefix_text != nullptr && *prefix_text != '\0'
                              ? fs::absolute(prefix_text)
                              : setup.build / "wine-prefix";
  fs::create_directories(prefix);

  for (char** e = ::environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    bool dropped = false;
    for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "LANG=", "LANGUAGE=", "LC_", "LOCPATH=",
                             "WINEPREFIX=", "WINEDEBUG="}) {
      dropped = dropped || entry.rfind(name, 0) == 0;
    }
    if (!dropped) setup.environment.emplace_back(entry);
  }
  setup.environment.emplace_back("LANG=ja_JP.UTF-8");
  setup.environment.emplace_back("WINEDEBUG=-all");
  setup.environment.emplace_back("WINEPREFIX=" + prefix.string());
  if (!locpath.empty()) setup.environment.emplace_back("LOCPATH=" + locpath);

  RunQuietly(wineserver, {"wineserver", "-p60"}, setup.environment);
  // A new prefix is made by its first start (several seconds, with notes on
  // standard error): made here, so that no case sees it.
  if (!fs::exists(prefix / "system.reg") &&
      RunQuietly(setup.wine, {"wine", "cmd", "/c", "exit"}, setup.environment) != 0) {
    throw std::runtime_error("wine cannot make its prefix " + prefix.string());
  }
  return setup;
}

inline const WineSetup& Wine() {
  static const WineSetup setup = MakeWineSetup();
  return setup;
}

// The Windows name of a Unix path, in UTF-8 (as a Unix argument of wine).
inline std::string WindowsPathUtf8(const fs::path& path) {
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// Whether Korvu.exe can be given argument on any command line: a Windows
// command line passes through Unicode on its way to the program, so a
// Shift-JIS byte pair with no character (a lead byte without its trail byte,
// say) arrives as another character ("・"), and the scanner has no way to
// take a double quote into an argument.
inline bool ReachesWindowsProgram(const std::string& argument) {
  return argument.find('"') == std::string::npos && Utf8ToSjis(SjisToUtf8(argument)) == argument;
}

// Whether Wine's own route (the UTF-8 reading, quoted by the C runtime's
// rules) gives Korvu.exe exactly these bytes.
inline bool WineCarries(const std::string& argument) {
  if (!ReachesWindowsProgram(argument)) return false;
  bool quoted = argument.empty();
  for (const char c : argument) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 && c != '\t') return false;  // left unquoted: the scanner would split there
    quoted = quoted || c == ' ' || c == '\t';
  }
  // Backslashes before the closing quote that Wine adds are doubled (in the
  // UTF-8 reading a 0x5C is always a backslash, never a trail byte).
  const std::string utf8 = SjisToUtf8(argument);
  return !(quoted && !utf8.empty() && utf8.back() == '\\');
}

inline RunResult Finish(StartedProgram started, bool* timed_out) {
  return FinishProgram(started, kRunTimeout, timed_out);
}

}  // namespace wine_detail

// Whether the program under test can be given argument at all: natively any
// bytes; Korvu.exe gets neither a double quote inside an argument nor a
// Shift-JIS byte pair that is no character (see wine_detail).
inline bool ArgumentArrives(const std::string& argument) {
  return !UnderWine() || wine_detail::ReachesWindowsProgram(argument);
}

// A path as the program under test names it: the Unix path natively; under
// Wine its Windows name (Wine's Z: is the Unix root) in Shift-JIS.
inline std::string PathText(const fs::path& path) {
  return UnderWine() ? Utf8ToSjis(wine_detail::WindowsPathUtf8(path)) : path.string();
}
// The path of the file name (a Unix name) in folder, as the program names it:
// /.../KorvuG.ini natively, Z:\...\KorvuG.ini under Wine.
inline std::string ExpectedPath(const fs::path& folder, const std::string& name) {
  return PathText(folder / name);
}
// folder with a closing separator: a VontaroRead that puts files inside it.
inline std::string FolderPrefix(const fs::path& folder) {
  return PathText(folder) + (UnderWine() ? "\\" : "/");
}
// The name on disk of a file that the program created under the Shift-JIS
// name sjis_name: the bytes natively, their UTF-8 reading under Wine.
inline std::string NameOnDisk(const std::string& sjis_name) {
  return UnderWine() ? SjisToUtf8(sjis_name) : sjis_name;
}
// The executable's file name in a case's folder, and the error box's caption
// that it gives.
inline std::string ProgramFileName() { return UnderWine() ? "Korvu.exe" : "korvu"; }
inline std::string ProgramCaption() { return UnderWine() ? "Korvu" : "korvu"; }

// The line on standard error for a failure with a Shift-JIS message that
// gets the closing ".", under a Shift-JIS caption: in UTF-8 natively, in
// Shift-JIS under Wine.
inline std::string ExpectedErrorLine(std::string_view sjis_message,
                                     const std::string& caption = ProgramCaption()) {
  const std::string line = caption + ": " + std::string(sjis_message) + ".";
  return (UnderWine() ? line : SjisToUtf8(line)) + "\n";
}

// Copies the program under test into folder, as name (a Unix name) or as
// ProgramFileName(), and returns its path.
inline fs::path InstallUnderTest(const fs::path& folder, const std::string& name = "") {
  if (!UnderWine()) return InstallKorvu(folder, name.empty() ? ProgramFileName() : name);
  const fs::path target = folder / (name.empty() ? ProgramFileName() : name);
  fs::copy_file(wine_detail::Wine().korvu_exe, target, fs::copy_options::overwrite_existing);
  return target;
}

// Runs exe (Windows only) with exactly the command line line (Shift-JIS
// bytes, the program name included; position 0 still comes from exe's own
// path), through tests-wine/Launch.exe, in the working folder cwd.
inline RunResult RunWithCommandLine(const fs::path& exe, const std::string& line,
                                    const fs::path& cwd, bool* timed_out = nullptr) {
  if (!UnderWine()) throw std::logic_error("exact command lines are for Korvu.exe under Wine");
  const wine_detail::WineSetup& wine = wine_detail::Wine();
  const fs::path launcher = wine.build / "tests-wine" / "Launch.exe";
  if (!fs::is_regular_file(launcher)) throw std::runtime_error("missing " + launcher.string());
  TempFolder scratch;
  const fs::path file = scratch.Path() / "command-line";
  WriteBytes(file, PathText(exe) + std::string(1, '\0') + line);
  RunResult result = wine_detail::Finish(
      StartCommand(wine.wine, {"wine", launcher.string(), wine_detail::WindowsPathUtf8(file)},
                   wine.environment, cwd, Streams::kOutAndErr),
      timed_out);
  if (result.status >= 120 && result.status <= 122) {
    throw std::runtime_error("Launch.exe failed with " + std::to_string(result.status) + ": " +
                             result.err);
  }
  return result;
}

// Starts the program under test exe with arguments (Shift-JIS bytes that
// Wine's own route carries: wine_detail::WineCarries) in the working folder
// cwd, without a display, and does not wait for it (FinishProgram does).
inline StartedProgram StartUnderTest(const fs::path& exe, const std::vector<std::string>& arguments,
                                     const fs::path& cwd) {
  if (!UnderWine()) {
    return StartCommand(exe.string(), ArgvOf(exe, arguments), NativeEnvironment(), cwd,
                        Streams::kOutAndErr);
  }
  if (!std::all_of(arguments.begin(), arguments.end(), wine_detail::WineCarries)) {
    throw std::logic_error("StartUnderTest takes only arguments that Wine carries");
  }
  const wine_detail::WineSetup& wine = wine_detail::Wine();
  std::vector<std::string> argv = {"wine", exe.string()};
  for (const std::string& a : arguments) argv.push_back(SjisToUtf8(a));
  return StartCommand(wine.wine, argv, wine.environment, cwd, Streams::kOutAndErr);
}

// Runs the program under test exe with arguments (Shift-JIS bytes) in the
// working folder cwd, without a display, and waits for it, at most
// kRunTimeout (timed_out, when given, says whether it was killed).
inline RunResult RunUnderTest(const fs::path& exe, const std::vector<std::string>& arguments,
                              const fs::path& cwd, bool* timed_out = nullptr) {
  if (!UnderWine()) return wine_detail::Finish(StartUnderTest(exe, arguments, cwd), timed_out);
  if (!std::all_of(arguments.begin(), arguments.end(), wine_detail::WineCarries)) {
    std::string line = "\"" + PathText(exe) + "\"";
    for (const std::string& a : arguments) {
      if (!ArgumentArrives(a)) throw std::logic_error("no command line gives Korvu.exe " + a);
      line += " \"" + a + "\"";
    }
    return RunWithCommandLine(exe, line, cwd, timed_out);
  }
  return wine_detail::Finish(StartUnderTest(exe, arguments, cwd), timed_out);
}

// Another program that holds path for the platform's own kind of hold:
// kLock, the exclusive lock a pass takes on a lock file (flock natively,
// LockFileEx under Wine); kOpen, the file open with no sharing at all
// (Windows only); kOpenSharingAll, open but letting others read, write and
// delete (Windows only). It has the hold once the call returns and keeps it
// for seconds, then ends; FinishProgram waits for it.
enum class Hold { kLock, kOpen, kOpenSharingAll };

inline StartedProgram HoldFile(const fs::path& path, Hold hold, int seconds) {
  const fs::path ready = path.string() + ".held";
  fs::remove(ready);
  StartedProgram started;
  if (!UnderWine()) {
    if (hold != Hold::kLock) throw std::logic_error("only Windows has share modes");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT, 0666);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      const int marker = ::open(ready.c_str(), O_WRONLY | O_CREAT, 0666);
      if (marker >= 0) ::close(marker);
      ::sleep(static_cast<unsigned>(seconds));
      ::_exit(0);
    }
    started.pid = pid;
  } else {
    const wine_detail::WineSetup& wine = wine_detail::Wine();
    const fs::path holder = wine.build / "tests-wine" / "Hold.exe";
    if (!fs::is_regular_file(holder)) throw std::runtime_error("missing " + holder.string());
    const char* mode = hold == Hold::kLock ? "lock" : hold == Hold::kOpen ? "open" : "share";
    started = StartCommand(wine.wine,
                           {"wine", holder.string(), mode, std::to_string(seconds),
                            wine_detail::WindowsPathUtf8(path), wine_detail::WindowsPathUtf8(ready)},
                           wine.environment, "/", Streams::kNone);
  }
  for (int i = 0; i < 600 && !fs::exists(ready); ++i) ::usleep(50 * 1000);
  if (!fs::exists(ready)) throw std::runtime_error("the holder never took " + path.string());
  fs::remove(ready);
  return started;
}

// Makes path write-protected the platform's way: no write bit natively (root
// ignores the bits, so the program reads protection from them), the
// read-only attribute under Wine.
inline void WriteProtect(const fs::path& path) {
  if (!UnderWine()) {
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    return;
  }
  const wine_detail::WineSetup& wine = wine_detail::Wine();
  if (wine_detail::RunQuietly(wine.wine, {"wine", "attrib", "+r", wine_detail::WindowsPathUtf8(path)},
                              wine.environment) != 0) {
    throw std::runtime_error("wine attrib +r failed on " + path.string());
  }
}
// Whether path is still protected as WriteProtect left it (Wine keeps the
// read-only attribute as a file without any write bit).
inline bool StillWriteProtected(const fs::path& path) {
  const fs::perms perms = fs::status(path).permissions() & fs::perms::all;
  if (UnderWine()) {
    return (perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
           fs::perms::none;
  }
  return perms == (fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Copies tests-wine/StandIn.exe (Windows only) to target: a program that
// writes its command line into target + ".started" when it starts.
inline void InstallStandIn(const fs::path& target) {
  if (!UnderWine()) throw std::logic_error("StandIn.exe is a Windows program");
  fs::copy_file(wine_detail::Wine().build / "tests-wine" / "StandIn.exe", target,
                fs::copy_options::overwrite_existing);
}

// A stand-in settings program "KorvuEnvSet.exe" in folder that records how it
// was started: natively a shell script that writes its argument count and
// path, under Wine tests-wine/StandIn.exe, which writes its command line.
inline void InstallSettingsProgram(const fs::path& folder) {
  const fs::path program = folder / "KorvuEnvSet.exe";
  if (UnderWine()) {
    InstallStandIn(program);
    return;
  }
  WriteBytes(program,
             "#!/bin/sh\n"
             "here=$(dirname \"$0\")\n"
             "printf '%s|%s\\n' \"$#\" \"$0\" > \"$here/started.tmp\"\n"
             "mv \"$here/started.tmp\" \"$here/started\"\n");
  fs::permissions(program, fs::perms::owner_all);
}
// The record that the stand-in in folder writes when it starts.
inline fs::path SettingsProgramMarker(const fs::path& folder) {
  return folder / (UnderWine() ? "KorvuEnvSet.exe.started" : "started");
}
// What the record holds when the program was started by its full path,
// unquoted, with no arguments.
inline std::string ExpectedSettingsProgramRecord(const fs::path& folder) {
  const fs::path program = folder / "KorvuEnvSet.exe";
  return UnderWine() ? PathText(program) : "0|" + program.string() + "\n";
}

}  // namespace korvu::e2e
