/*
 * Moves UTF-8 text between the program and the system's terminal, command line and file names,
 * with one set of functions for Windows and another for POSIX systems. WriteOut and WriteErr both
 * go through Write, which on Windows tries the console's UTF-16 calls first and falls back to
 * converted bytes when the stream is not a console. No state is kept between calls: the code page
 * and the terminal's width are asked for each time.
 */
#include "sim/common/Console.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>

#include "base/SjisUtf8.h"

namespace korvu::sim {
namespace {

#ifdef _WIN32
std::string ToConsole(std::string_view utf8) {
  UINT cp = GetConsoleOutputCP();
  // GetConsoleOutputCP gives 0 when the process has no console; the system's ANSI code page then
  // stands in.
  if (cp == 0) cp = GetACP();
  if (cp == CP_UTF8) return std::string(utf8);
  if (cp == 932) return Utf8ToSjis(utf8);
  // The first call, with no buffer, only measures. The length is passed explicitly, so no
  // terminating null is counted.
  const int wide_size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), wide_size);
  const int size = WideCharToMultiByte(cp, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(cp, 0, wide.data(), wide_size, out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& utf8) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

// A length of -1 makes the count include the terminating null: "abc" measures 4 and the string
// gets 3. A failed conversion measures 0 and gives an empty string.
std::string Narrow(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), size, nullptr, nullptr);
  return out;
}
#else
std::string ToConsole(std::string_view utf8) { return std::string(utf8); }
#endif

#ifdef _WIN32
// A console window is written with the console's own calls, in UTF-16: the
// C runtime's bytes would be shown one character per byte there.
bool WriteToConsole(std::FILE* stream, std::string_view utf8, bool* ok) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  // GetConsoleMode fails for a pipe or a file. False here means "not a console" and sends Write to
  // the byte path; whether the writing worked is told through ok alone.
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return false;
  // Bytes still in the C runtime's buffer must come out first, or they would appear after this
  // text.
  std::fflush(stream);
  const std::wstring wide = Wide(std::string(utf8));
  *ok = true;
  for (std::size_t at = 0; at < wide.size();) {
    // Long text goes out in pieces of at most 8192 UTF-16 units: 20,000 units take 8192, 8192 and
    // 3616.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
    DWORD written = 0;
    // A call that succeeds but writes nothing counts as a failure, since the loop would otherwise
    // never advance.
    if (!WriteConsoleW(handle, wide.data() + at, chunk, &written, nullptr) || written == 0) {
      *ok = false;
      break;
    }
    at += written;
  }
  return true;
}
#endif

bool Write(std::FILE* stream, std::string_view utf8) {
#ifdef _WIN32
  bool console_ok = false;
  if (WriteToConsole(stream, utf8, &console_ok)) return console_ok;
#endif
  const std::string bytes = ToConsole(utf8);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  // The flush comes first in the condition so that it runs even after a short write, and it brings
  // out errors that buffering would hide.
  return std::fflush(stream) == 0 && ok;
}

}  // namespace

bool WriteOut(std::string_view utf8) { return Write(stdout, utf8); }
bool WriteErr(std::string_view utf8) { return Write(stderr, utf8); }

#ifdef _WIN32
bool ErrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
bool OutIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

std::size_t ErrColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
    // The window's edges are inclusive: 0 to 119 is 120 columns.
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns > 0) return static_cast<std::size_t>(columns);
  }
  return 80;
}

std::filesystem::path NativePath(const std::string& utf8) { return std::filesystem::path(Wide(utf8)); }

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  // The wide command line is parsed again in place of argv, and the array it returns must be
  // released with LocalFree.
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return args;
}
#else
bool ErrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
bool OutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

std::size_t ErrColumns() {
  struct winsize size {};
  // A terminal may report 0 columns; COLUMNS is asked next, and text that is not a number reads as
  // 0 and ends at 80.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const long n = std::strtol(columns, nullptr, 10);
    if (n > 0 && n < 10000) return static_cast<std::size_t>(n);
  }
  return 80;
}

std::filesystem::path NativePath(const std::string& utf8) { return std::filesystem::path(utf8); }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}
#endif

}  // namespace korvu::sim
