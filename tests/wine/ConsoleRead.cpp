// ConsoleRead OUT.txt PROGRAM [ARG...]: runs PROGRAM with its standard output
// and error in a console of its own (a new console, code page 932 as on a
// Japanese Windows), waits for it, then writes what the console shows, cell
// by cell, to OUT.txt in UTF-8, one line per console row with its trailing
// blanks cut. What a user reads in a console window, which a pipe does not
// show: there the same bytes may be taken one character per byte.
// Exit status: the program's, or 100 when the console could not be had.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text, int size) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, size, out.data(), n, nullptr, nullptr);
  return out;
}

// The command line after the first two arguments, as it was given.
const wchar_t* ChildCommandLine() {
  const wchar_t* p = GetCommandLineW();
  for (int skip = 0; skip < 2; ++skip) {
    bool quoted = false;
    while (*p != L'\0' && (quoted || (*p != L' ' && *p != L'\t'))) {
      if (*p == L'"') quoted = !quoted;
      ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
  }
  return p;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  FreeConsole();
  if (!AllocConsole()) return 100;
  SetConsoleOutputCP(932);
  SetConsoleCP(932);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE) return 100;
  const COORD size = {200, 400};
  SetConsoleScreenBufferSize(out, size);

  STARTUPINFOW start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in;
  start.hStdOutput = out;
  start.hStdError = out;
  PROCESS_INFORMATION process = {};
  std::wstring command = ChildCommandLine();
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &start, &process)) {
    return 100;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 100;
  GetExitCodeProcess(process.hProcess, &status);

  CONSOLE_SCREEN_BUFFER_INFO info = {};
  GetConsoleScreenBufferInfo(out, &info);
  if (std::getenv("CONSOLE_READ_DEBUG")) {
    std::fprintf(stderr, "size %d x %d cursor %d,%d\n", info.dwSize.X, info.dwSize.Y,
                 info.dwCursorPosition.X, info.dwCursorPosition.Y);
  }
  std::FILE* file = _wfopen(argv[1], L"wb");
  if (file == nullptr) return 100;
  std::vector<wchar_t> row(static_cast<std::size_t>(info.dwSize.X));
  for (SHORT y = 0; y <= info.dwCursorPosition.Y && y < info.dwSize.Y; ++y) {
    DWORD read = 0;
    ReadConsoleOutputCharacterW(out, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &read);
    int end = static_cast<int>(read);
    while (end > 0 && (row[static_cast<std::size_t>(end - 1)] == L' ' ||
                       row[static_cast<std::size_t>(end - 1)] == L'\0')) {
      --end;
    }
    const std::string line = Utf8(row.data(), end) + "\n";
    std::fwrite(line.data(), 1, line.size(), file);
  }
  std::fclose(file);
  return static_cast<int>(status);
}
