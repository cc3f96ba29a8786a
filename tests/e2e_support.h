// Helpers for tests that run the real korvu executable in a temporary folder.
//
// A TempFolder is made fresh under the system's temporary folder (its real
// path, links resolved, because the program finds its folder through
// /proc/self/exe) and removed with everything in it when it goes away.
// RunProgram starts a program with fork/exec and raw byte arguments, without
// a display, and collects what it wrote and how it ended.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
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
inline std::map<std::string, std::string> Snapshot(const fs::path& root) {
  constexpr std::size_t kWhole = 16 * 1024;
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = ReadBytes(entry.path()).value_or("");
    if (bytes.size() > kWhole) {
      bytes = "<" + std::to_string(bytes.size()) + " bytes, digest " +
              std::to_string(std::hash<std::string>{}(bytes)) + ">";
    }
    files[fs::relative(entry.path(), root).string()] = std::move(bytes);
  }
  return files;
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

// Runs program with argv[1..] = arguments (bytes passed unchanged) in the
// working folder cwd, with DISPLAY and WAYLAND_DISPLAY removed and the C
// locale, and waits for it to end.
inline RunResult RunProgram(const fs::path& program, const std::vector<std::string>& arguments,
                            const fs::path& cwd) {
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const std::string program_text = program.string();
  const std::string cwd_text = cwd.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program_text.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("LC_ALL", "C", 1);
    if (::chdir(cwd_text.c_str()) != 0) ::_exit(126);
    ::execv(program_text.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  RunResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}

// --- Many passes at once -----------------------------------------------------

// The factor by which the stress and crash tests scale their counts: the
// environment variable KORVU_STRESS_SCALE when it is set to a positive number,
// otherwise 0.25 in a build with AddressSanitizer (its processes are several
// times slower) and 1 in a plain build.
inline double StressScale() {
  if (const char* text = std::getenv("KORVU_STRESS_SCALE")) {
    const double value = std::atof(text);
    if (value > 0) return value;
  }
#if defined(__SANITIZE_ADDRESS__)
  return 0.25;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return 0.25;
#else
  return 1.0;
#endif
#else
  return 1.0;
#endif
}

// count scaled by StressScale(), at least minimum.
inline int Scaled(int count, int minimum = 1) {
  return std::max(minimum, static_cast<int>(count * StressScale() + 0.5));
}

// A program started by StartProgram and not yet waited for.
struct StartedProgram {
  pid_t pid = -1;
  int err_fd = -1;  // read end of its standard error
};

// Starts program like RunProgram (raw byte arguments, working folder cwd, no
// display, the C locale) without waiting for it; standard input and output are
// /dev/null, standard error goes to a pipe that FinishProgram reads. The child
// only calls async-signal-safe functions between fork and exec, so threads may
// start programs at the same time.
inline StartedProgram StartProgram(const fs::path& program, const std::vector<std::string>& arguments,
                                   const fs::path& cwd) {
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
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const std::string program_text = program.string();
  const std::string cwd_text = cwd.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program_text.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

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
    if (::chdir(cwd_text.c_str()) != 0) ::_exit(126);
    ::execve(program_text.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(err_pipe[1]);
  ::fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);
  return {pid, err_pipe[0]};
}

// Waits for a started program, at most timeout: one that runs longer is
// killed with SIGKILL, and timed_out (when given) says so. Standard error is
// collected while waiting.
inline RunResult FinishProgram(StartedProgram& started, std::chrono::milliseconds timeout,
                               bool* timed_out = nullptr) {
  RunResult result;
  const auto drain = [&] {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(started.err_fd, buffer, sizeof buffer);
      if (n > 0) {
        result.err.append(buffer, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        return;  // end of the pipe, or nothing more for now
      }
    }
  };
  if (timed_out != nullptr) *timed_out = false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int wstatus = 0;
  for (;;) {
    drain();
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
    pollfd fd = {started.err_fd, POLLIN, 0};
    ::poll(&fd, 1, 1);
  }
  drain();
  ::close(started.err_fd);
  started.err_fd = -1;
  started.pid = -1;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}

// The two lines of an instruction file: group g, $T, $j, race r (its value
// below 10 or not is given by the caller), the 12-byte bet-type name, the
// selection ("T" for place, else the type code) with the popularity, and the
// amount.
inline std::string InstructionBytes(const std::string& g, const std::string& T,
                                    const std::string& j, const std::string& r, bool race_below_10,
                                    std::string_view type_name, const std::string& selection,
                                    int popularity, int64_t amount) {
  // "投票項目入力" and "投票"
  const std::string caption = "\x93\x8A\x95\x5B\x8D\x80\x96\xDA\x93\xFC\x97\xCD";
  const std::string vote = "\x93\x8A\x95\x5B";
  std::string amount_text = std::to_string(amount);
  if (amount_text.size() < 9) amount_text.insert(0, 9 - amount_text.size(), ' ');
  return g + " " + T + " " + caption + " " + j + "   " + (race_below_10 ? " " : "") + r + "R " +
         std::string(type_name) + " " + selection + std::to_string(popularity) + "   " +
         amount_text + "\r\n" + g + " " + T + " " + vote + std::string(46, ' ') + "\r\n";
}

// The keys of a group's ledger that passes read and write, as a test follows
// them.
struct LedgerModel {
  int64_t R = 0, Step = 0, Total = 0, Bet = 0, PN = 0, Plus = 0;
  std::string Odd;
};

// What one committing pass does to a ledger: it settles h ("0.0", a miss,
// changes nothing; "-1.0", a refund, gives the stake back: Total and Bet fall
// by it, PN rises by it), then stakes the least multiple of 100 whose
// winnings stake × margin (the odds less 1, a whole number here, so that
// every step is exact) cover Total + Plus, books it (Step + 1, Total + stake,
// Bet, Odd, R) and deducts it from PN. Returns the stake.
inline int64_t ApplyPass(LedgerModel& l, std::string_view h, int64_t race, int64_t margin,
                         const std::string& odds_text) {
  if (h == "-1.0") {
    l.Total -= l.Bet;
    l.PN += l.Bet;
    l.Bet = 0;
  } else if (h != "0.0") {
    throw std::logic_error("only misses and refunds are modelled");
  }
  const int64_t to_win = l.Total + l.Plus;
  const int64_t per_unit = 100 * margin;
  // Rounded up; for a negative amount that is toward zero, as C++ divides.
  const int64_t stake = (to_win > 0 ? (to_win + per_unit - 1) / per_unit : to_win / per_unit) * 100;
  l.Step += 1;
  l.Total += stake;
  l.Bet = stake;
  l.Odd = odds_text;
  l.R = race;
  l.PN -= stake;
  return stake;
}

}  // namespace korvu::e2e
