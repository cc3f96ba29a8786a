// xdg-open, found on PATH, started with the page's path as its one
// argument (posix_spawnp with an argument vector: no shell reads the
// path). Like every program this process starts, it gets no descriptor
// above standard error, no blocked signal and every signal at its default;
// it is not waited for, and a thread of its own reaps it when it ends.
#include "entry/envset/SystemPageOpener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

extern char** environ;

namespace korvu {
namespace {

class XdgOpen : public PageOpener {
 public:
  bool OpenPage(const std::string& path) override {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    if (posix_spawnattr_init(&attributes) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return false;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string program = "xdg-open", page = path;
    char* argv[] = {program.data(), page.data(), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, "xdg-open", &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return true;
  }
};

}  // namespace

std::unique_ptr<PageOpener> SystemPageOpener() { return std::make_unique<XdgOpen>(); }

}  // namespace korvu
