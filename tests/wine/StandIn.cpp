// A stand-in for a program that Korvu.exe starts, for the tests under Wine.
// It records that it ran by writing its own command line, bytes as they are,
// into a file named like its executable with ".started" appended, and ends.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::string path(32768, '\0');
  const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return 2;
  path.resize(n);
  const std::string marker = path + ".started";
  const std::string text = GetCommandLineA();
  // Written under another name and renamed, so a reader never sees half.
  const std::string temporary = marker + ".tmp";
  const HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  CloseHandle(file);
  if (!ok || !MoveFileExA(temporary.c_str(), marker.c_str(), MOVEFILE_REPLACE_EXISTING)) return 4;
  return 0;
}
