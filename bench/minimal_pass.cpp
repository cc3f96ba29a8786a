// The least work an automatic pass cannot avoid, as a yardstick for korvu.
//
// Takes the same command line as korvu and does what any program in its place
// must do, and nothing more: start, find its own folder, read the settings
// file beside it, and write two files durably, each as a temporary file that
// is flushed, renamed into place, and its folder flushed:
//   - the settings file, back with the bytes it read;
//   - the instruction file <folder>/vote/<arg 1><arg 4>.INS, two short lines.
// No parsing, no lock, no arithmetic. Plain C++ and POSIX, nothing of Korvu.
//
// Without arguments it ends at once with status 0, so the same program built
// statically serves as the null process that only starts and exits.
// Status 1 and one line on standard error when a step fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool Fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "minimal_pass: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
  return false;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool ReadWhole(const std::string& path, std::string* out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail("cannot open", path);
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return Fail("cannot read", path);
    }
    if (n == 0) break;
    out->append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

// Temporary file, fsync, rename over path, fsync of the folder.
bool WriteDurably(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Fail("cannot create", temporary);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return Fail("cannot write", temporary);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    ::close(fd);
    return Fail("cannot flush", temporary);
  }
  if (::close(fd) != 0) return Fail("cannot close", temporary);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return Fail("cannot rename", temporary);
  const std::string folder = FolderOf(path);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Fail("cannot open", folder);
  const bool synced = ::fsync(dir) == 0;
  ::close(dir);
  return synced || Fail("cannot flush", folder);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 0;

  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    Fail("cannot read", "/proc/self/exe");
    return 1;
  }
  self[n] = '\0';
  const std::string folder = FolderOf(self);

  const std::string settings = folder + "KorvuG.ini";
  std::string bytes;
  if (!ReadWhole(settings, &bytes)) return 1;
  if (!WriteDurably(settings, bytes)) return 1;

  const std::string group = argv[1];
  const std::string race = argc > 4 ? argv[4] : "";
  const std::string place = argc > 6 ? argv[6] : "";
  std::string instruction = group + " " + place + " vote " + race + "R 100\r\n";
  instruction += group + " " + place + " end" + std::string(46, ' ') + "\r\n";
  if (!WriteDurably(folder + "vote/" + group + race + ".INS", instruction)) return 1;
  return 0;
}
