#include "entry/posix/WindowProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/DisplayFields.h"
#include "base/Exceptions.h"
#include "base/Path.h"
#include "base/Texts.h"

extern char** environ;

namespace korvu {

using window_protocol::Kind;
using window_protocol::Reader;
using window_protocol::Writer;

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// Form1 shown by the window program. The form's handlers run here, in the
// pass: the window program reports the clicks and closes the window when told
// the form is closed.
class RemoteFormView : public FormView {
 public:
  explicit RemoteFormView(window_protocol::Channel& channel) : channel_(channel) {}

  void Run(FormController& form) override {
    Writer texts;
    texts.Byte(form.ExecuteEnabled() ? 1 : 0);
    for (std::size_t i = 0; i < kFieldCount; ++i) texts.Text(form.Text(static_cast<Field>(i)));
    channel_.Send(Kind::kForm, texts);
    Kind kind;
    std::string payload;
    while (channel_.Receive(&kind, &payload)) {
      if (kind == Kind::kFormDone) return;
      Reader reader(payload);
      const std::uint8_t which = reader.Byte();
      if (kind != Kind::kClick || !reader.Done()) break;
      if (which == window_protocol::kExecute) {
        form.ExecuteClick();
      } else {
        form.CancelClick();
      }
      Writer closed;
      closed.Byte(form.Closed() ? 1 : 0);
      channel_.Send(Kind::kClickDone, closed);
    }
    // The window went without a word: the window program ended (killed, or
    // its display went away). Once the form is closed that changes nothing;
    // before, the user made no choice, and the pass ends as failed.
    if (!form.Closed()) throw Exception(std::string(texts::kWindowLost));
  }

 private:
  window_protocol::Channel& channel_;
};

}  // namespace

bool DisplayConfigured() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

WindowProgram::WindowProgram(std::string program_path) : program_path_(std::move(program_path)) {}

WindowProgram::~WindowProgram() { Stop(); }

std::string WindowProgram::BesideExecutable(const std::string& executable_path) {
  return FolderOf(executable_path, "/") + window_protocol::kWindowProgramName;
}

window_protocol::Channel* WindowProgram::Channel() {
  if (tried_) return channel_ != nullptr && !channel_->failed() ? channel_.get() : nullptr;
  tried_ = true;
  if (!DisplayConfigured()) return nullptr;
  // A relative path would be taken from the working folder.
  if (program_path_.empty() || program_path_[0] != '/') return nullptr;

  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
  // The child's end goes to kChannelFd; dup2 onto itself would leave it
  // closed on exec, so it is kept above the descriptors the child sets.
  if (ends[1] <= window_protocol::kChannelFd) {
    const int moved = ::fcntl(ends[1], F_DUPFD_CLOEXEC, window_protocol::kChannelFd + 1);
    ::close(ends[1]);
    if (moved < 0) {
      ::close(ends[0]);
      return nullptr;
    }
    ends[1] = moved;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], window_protocol::kChannelFd);
  char* argv[] = {program_path_.data(), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program_path_.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (spawned != 0) {
    ::close(ends[0]);
    return nullptr;
  }
  pid_ = pid;
  channel_ = std::make_unique<window_protocol::Channel>(ends[0]);

  Kind kind;
  std::string payload;
  bool display = false;
  if (channel_->Receive(&kind, &payload) && kind == Kind::kHello) {
    Reader reader(payload);
    display = reader.Byte() != 0 && reader.Done();
  }
  if (!display) {
    Stop();
    return nullptr;
  }
  return channel_.get();
}

void WindowProgram::Stop() {
  if (channel_ != nullptr) {
    ::close(channel_->fd());
    channel_.reset();
  }
  if (pid_ <= 0) return;
  // The window program ends when its end of the socket closes; one that
  // hangs (its display stopped answering) is ended after two seconds.
  for (int i = 0; i < 200; ++i) {
    int status;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || (done < 0 && errno != EINTR)) {
      pid_ = -1;
      return;
    }
    const timespec pause{0, 10'000'000};
    ::nanosleep(&pause, nullptr);
  }
  ::kill(pid_, SIGKILL);
  int status;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

bool WindowProgram::Available() { return Channel() != nullptr; }

std::unique_ptr<FormView> WindowProgram::OpenFormView() {
  window_protocol::Channel* channel = Channel();
  if (channel == nullptr) return nullptr;
  return std::make_unique<RemoteFormView>(*channel);
}

bool WindowProgram::ShowErrorBox(const std::string& caption, const std::string& message) {
  window_protocol::Channel* channel = Channel();
  if (channel == nullptr) return false;
  Writer box;
  box.Text(caption);
  box.Text(message);
  if (!channel->Send(Kind::kBox, box)) return false;
  Kind kind;
  std::string payload;
  if (!channel->Receive(&kind, &payload) || kind != Kind::kBoxDone) return false;
  Reader reader(payload);
  return reader.Byte() != 0 && reader.Done();
}

}  // namespace korvu
