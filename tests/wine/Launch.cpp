// Starts a program with an exact command line, for the tests under Wine.
//
//   Launch.exe FILE
//
// FILE holds the program's path, a NUL byte, then the command line, bytes as
// they are (ANSI, the system's code page). Wine builds a command line from
// Unix arguments with its own quoting; this hands CreateProcessA the very
// bytes a Windows caller would pass. The program inherits this one's
// standard handles, is waited for, and its exit code becomes this one's.
// Exit codes of its own: 120 for a bad call, 121 when FILE cannot be read,
// 122 when the program cannot be started.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: Launch.exe FILE\n");
    return 120;
  }
  const HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 121;
  std::string bytes;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  CloseHandle(file);
  const std::size_t nul = bytes.find('\0');
  if (nul == std::string::npos) return 121;
  const std::string program = bytes.substr(0, nul);
  std::string line = bytes.substr(nul + 1);  // CreateProcessA may write into it

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 122;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 122;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
