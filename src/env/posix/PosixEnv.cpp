#include "env/posix/PosixEnv.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "base/ErrorLine.h"
#include "base/Path.h"
#include "base/SjisUtf8.h"

extern char** environ;

namespace korvu {

namespace {

// Symbolic links followed before a path is taken as it stands (as the kernel
// does, a chain this long is a loop).
constexpr int kMaxLinkHops = 40;

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens path with flags (close-on-exec) only when it is a regular file, and
// never waits: a FIFO or a device is opened without blocking (a FIFO opened
// for writing with no reader fails at once), seen for what it is and closed
// again; nothing is read from or written to it. The descriptor returned reads
// and writes as a blocking one (a regular file ignores O_NONBLOCK); st holds
// its status. -1 with errno set on failure,
// EINVAL for a file that is not regular.
int OpenRegular(const char* path, int flags, mode_t mode, struct stat* st) {
  const int fd = OpenRetrying(path, flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  // O_NONBLOCK stays: it means nothing to a regular file, whose reads and
  // writes block on the disk as they would without it.
  return fd;
}

// Writes all of data to fd; false on a short or failed write.
bool WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SyncRetrying(int fd) {
  int r;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

// The target of a symbolic link; false when it cannot be read.
bool ReadLink(const std::string& path, std::string* target) {
  std::size_t size = 256;
  for (;;) {
    std::string buffer(size, '\0');
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      *target = std::move(buffer);
      return true;
    }
    size *= 2;  // possibly cut: try again with more room
  }
}

class PosixWritableFile : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Append(std::string_view data) override { return fd_ >= 0 && WriteAll(fd_, data); }
  bool Sync() override { return fd_ >= 0 && SyncRetrying(fd_); }
  bool Close() override {
    if (fd_ < 0) return false;  // closed already
    const int fd = fd_;
    fd_ = -1;
    // Not retried on EINTR: on Linux the descriptor is gone either way.
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override { ::close(fd_); }  // releases the flock

 private:
  const int fd_;
};

}  // namespace

PosixEnv::PosixEnv(int argc, char** argv) {
  if (argc > 0 && argv != nullptr && argv[0] != nullptr) program_name_ = argv[0];
  for (int i = 1; i < argc && argv != nullptr; ++i) {
    if (argv[i] != nullptr && argv[i][0] != '\0') arguments_.emplace_back(argv[i]);
  }
}

std::string PosixEnv::ExecutablePath() {
  std::string path;
  if (ReadLink("/proc/self/exe", &path) && !path.empty()) return path;
  return program_name_;
}

std::vector<std::string> PosixEnv::Arguments() { return arguments_; }

void PosixEnv::StartProgram(const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return;
  }
  // Our own descriptors are close-on-exec; this also keeps back any that
  // the calling program let us inherit.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
  // Signals that the calling program ignored or blocked for us are not the
  // started program's business.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid;
  (void)posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);

  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

void PosixEnv::ShowErrorBox(const std::string& caption, const std::string& message) {
  // Converted before escaping: a control byte is never part of a Shift-JIS
  // character, but an escape written into the bytes could become one.
  const std::string line = ErrorLine(SjisToUtf8(caption), SjisToUtf8(message));
  (void)WriteAll(STDERR_FILENO, line);
}

namespace {

// Whether the environment leaves LC_NUMERIC at the C locale (unset, "C",
// "POSIX" or "C.<codeset>"), whose separator is "."; reading a locale costs
// a pass more than the rest of its start.
bool NumericLocaleIsC() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = ::getenv(variable);
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  if (name == nullptr) return true;
  const std::string_view n = name;
  return n == "C" || n == "POSIX" || n.rfind("C.", 0) == 0;
}

}  // namespace

char PosixEnv::DecimalSeparator() {
  if (NumericLocaleIsC()) return '.';
  locale_t numeric = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (numeric == static_cast<locale_t>(0)) return '.';
  char separator = '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, numeric);
  if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') {
    const auto b = static_cast<unsigned char>(radix[0]);
    // One printable ASCII character that cannot be taken for a digit.
    if (b > 0x20 && b < 0x7F && !(b >= '0' && b <= '9')) separator = radix[0];
  }
  freelocale(numeric);
  return separator;
}

unsigned long PosixEnv::ProcessId() { return static_cast<unsigned long>(::getpid()); }

void PosixEnv::ShowNotice(const std::string& caption, const std::string& message) {
  ShowErrorBox(caption, message);
}

std::string PosixEnv::LocalTime() {
  const time_t now = ::time(nullptr);
  struct tm local = {};
  if (::localtime_r(&now, &local) == nullptr) return "0000-00-00 00:00:00";
  char text[80];  // room for any int in each field
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

ReadResult PosixEnv::ReadFile(const std::string& path, std::string* contents) {
  contents->clear();
  struct stat st;
  const int fd = OpenRegular(path.c_str(), O_RDONLY, 0, &st);
  if (fd < 0) {
    return (errno == ENOENT || errno == ENOTDIR) ? ReadResult::kNotFound : ReadResult::kError;
  }
  std::string data;
  if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return ReadResult::kError;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  *contents = std::move(data);
  return ReadResult::kOk;
}

ReadResult PosixEnv::ReadFileTail(const std::string& path, std::size_t max_bytes,
                                  std::string* tail, uint64_t* size) {
  tail->clear();
  *size = 0;
  struct stat st;
  const int fd = OpenRegular(path.c_str(), O_RDONLY, 0, &st);
  if (fd < 0) {
    return (errno == ENOENT || errno == ENOTDIR) ? ReadResult::kNotFound : ReadResult::kError;
  }
  const uint64_t whole = static_cast<uint64_t>(st.st_size);
  const uint64_t start = whole > max_bytes ? whole - max_bytes : 0;
  std::string data(static_cast<std::size_t>(whole - start), '\0');
  std::size_t got = 0;
  while (got < data.size()) {
    const ssize_t n = ::pread(fd, data.data() + got, data.size() - got,
                              static_cast<off_t>(start + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return ReadResult::kError;
    }
    if (n == 0) break;  // cut meanwhile
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  data.resize(got);
  *tail = std::move(data);
  *size = start + got;
  return ReadResult::kOk;
}

LockResult PosixEnv::LockFile(const std::string& path, int wait_ms,
                              std::unique_ptr<FileLock>* lock) {
  struct stat st;
  const int fd = OpenRegular(path.c_str(), O_RDONLY | O_CREAT, 0666, &st);
  if (fd < 0) return LockResult::kError;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  // Short steps at first, for a lock that is held for a few milliseconds
  // (one pass's write), then longer ones.
  long step_us = 500;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      *lock = std::make_unique<PosixFileLock>(fd);
      return LockResult::kLocked;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return LockResult::kBusy;
    }
    struct timespec pause = {0, step_us * 1000};
    ::nanosleep(&pause, nullptr);
    if (step_us < 20000) step_us += step_us / 2;
  }
  ::close(fd);
  return LockResult::kError;
}

std::string PosixEnv::ResolveLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target;
    if (!ReadLink(current, &target) || target.empty()) return current;
    if (target[0] == '/') {
      current = std::move(target);
    } else {
      current = FolderOf(current, "/") + target;
    }
  }
  return current;
}

bool PosixEnv::IsWriteProtected(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;  // no file: nothing to protect
  if ((st.st_mode & 0222) == 0) return true;
  // The replacement is a rename, which asks only the folder's permission:
  // ask the file's own, as an open for writing would.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return false;
  return errno != ENOENT && errno != ENOTDIR;  // gone meanwhile: nothing to protect
}

namespace {

// Gives the file open at fd (as made, with status made) the permission
// bits of the file at permissions_from, its group wherever the system lets
// this user give it and its owner where it lets this user give that.
void TakePermissions(int fd, const struct stat& made, const std::string& permissions_from) {
  struct stat st;
  if (permissions_from.empty() || ::stat(permissions_from.c_str(), &st) != 0) return;
  // Owner and group first: a change of either may clear the set-id bits.
  // Only root may give a file to another user; any user may give it a
  // group of its own, so a member of the original's group keeps that.
  if ((made.st_uid != st.st_uid || made.st_gid != st.st_gid) &&
      ::fchown(fd, st.st_uid, st.st_gid) != 0 && made.st_gid != st.st_gid &&
      ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // Best effort: the file keeps the group it was created with.
  }
  if (::fchmod(fd, st.st_mode & 07777) != 0) {
    // Best effort: the file system may keep no modes.
  }
}

}  // namespace

std::unique_ptr<WritableFile> PosixEnv::NewWritableFile(const std::string& path,
                                                        const std::string& permissions_from) {
  struct stat made;
  const int fd =
      OpenRegular(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666, &made);
  if (fd < 0) return nullptr;
  TakePermissions(fd, made, permissions_from);
  return std::make_unique<PosixWritableFile>(fd);
}

std::unique_ptr<WritableFile> PosixEnv::NewAppendableFile(const std::string& path,
                                                          const std::string& permissions_from) {
  struct stat st;
  int fd = OpenRegular(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW, 0, &st);
  if (fd < 0 && errno == ENOENT) {
    // Made here, so it takes permissions_from's permissions; an existing
    // file keeps its own. One made meanwhile by another writer is opened.
    fd = OpenRegular(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW, 0666, &st);
    if (fd >= 0) {
      TakePermissions(fd, st, permissions_from);
    } else if (errno == EEXIST) {
      fd = OpenRegular(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW, 0, &st);
    }
  }
  if (fd < 0) return nullptr;
  return std::make_unique<PosixWritableFile>(fd);
}

bool PosixEnv::TruncateFile(const std::string& path, uint64_t size) {
  struct stat st;
  const int fd = OpenRegular(path.c_str(), O_WRONLY | O_NOFOLLOW, 0, &st);
  if (fd < 0) return false;
  int r;
  do {
    r = ::ftruncate(fd, static_cast<off_t>(size));
  } while (r != 0 && errno == EINTR);
  const bool ok = r == 0 && SyncRetrying(fd);
  ::close(fd);
  return ok;
}

bool PosixEnv::RenameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixEnv::SyncFolderOf(const std::string& path) {
  std::string folder = FolderOf(path, "/");
  if (folder.empty()) folder = ".";
  const int fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = SyncRetrying(fd);
  ::close(fd);
  return ok;
}

bool PosixEnv::RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace korvu
