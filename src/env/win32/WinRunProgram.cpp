// WinEnv::RunProgram: a program run with an argument vector and waited for.
//
// The command line is built from the arguments with the quoting that the C
// runtime's scanner (and CommandLineToArgvW) undoes, so that the program
// receives each argument exactly; it is given to CreateProcessW whole, with
// no shell in between. The texts are ANSI (the system's code page), made
// wide once. Only its standard handles are inherited (a handle list):
// standard input and output on NUL, standard error a pipe whose other end
// is kept.
#include <windows.h>

#include <string>
#include <vector>

#include "env/win32/WinEnv.h"

namespace korvu {
namespace {

constexpr std::size_t kErrorsKept = 4096;

std::wstring Wide(const std::string& ansi) {
  if (ansi.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), size);
  return wide;
}

// One argument as the runtime's scanner reads it back.
void AppendQuoted(const std::wstring& a, std::wstring* line) {
  if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    *line += a;
    return;
  }
  *line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : a) {
    if (c == L'\\') {
      ++backslashes;
    } else if (c == L'"') {
      line->append(backslashes * 2 + 1, L'\\');
      backslashes = 0;
      *line += c;
      continue;
    } else {
      line->append(backslashes, L'\\');
      backslashes = 0;
    }
    if (c != L'\\') *line += c;
  }
  line->append(backslashes * 2, L'\\');
  *line += L'"';
}

}  // namespace

int WinEnv::RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                       std::string* errors) {
  if (errors != nullptr) errors->clear();
  const std::wstring program = Wide(path);
  std::wstring line;
  AppendQuoted(program, &line);
  for (const std::string& a : arguments) {
    line += L' ';
    AppendQuoted(Wide(a), &line);
  }
  SECURITY_ATTRIBUTES inherit = {};
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &inherit, 0)) return -1;
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nul;
  startup.StartupInfo.hStdOutput = nul;
  startup.StartupInfo.hStdError = write_end;
  // Only these two handles are inherited, whatever else of this process is
  // inheritable (where the system cannot say so, the plain inheritance).
  HANDLE inherited[2] = {write_end, nul};
  const DWORD handles = nul != INVALID_HANDLE_VALUE ? 2 : 1;
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attributes(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  bool listed = size > 0 && ::InitializeProcThreadAttributeList(list, 1, 0, &size);
  if (listed && !::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                             handles * sizeof(HANDLE), nullptr, nullptr)) {
    ::DeleteProcThreadAttributeList(list);
    listed = false;
  }
  if (listed) startup.lpAttributeList = list;
  PROCESS_INFORMATION process = {};
  BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                  CREATE_NO_WINDOW | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0), nullptr,
                                  nullptr, &startup.StartupInfo, &process);
  if (!started && listed) {
    // A system that refuses the list: without it.
    startup.StartupInfo.cb = sizeof startup.StartupInfo;
    started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup.StartupInfo, &process);
  }
  if (listed) ::DeleteProcThreadAttributeList(list);
  ::CloseHandle(write_end);
  if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
  if (!started) {
    ::CloseHandle(read_end);
    return -1;
  }
  ::CloseHandle(process.hThread);
  std::string tail;
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    tail.append(buffer, n);
    if (tail.size() > 2 * kErrorsKept) tail.erase(0, tail.size() - kErrorsKept);
  }
  ::CloseHandle(read_end);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  const BOOL got = ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  if (tail.size() > kErrorsKept) tail.erase(0, tail.size() - kErrorsKept);
  if (errors != nullptr) *errors = std::move(tail);
  return got ? static_cast<int>(status & 0x7FFFFFFF) : -1;
}

}  // namespace korvu
