// Holds a file the way another Windows program would, for the tests under
// Wine.
//
//   Hold.exe lock|open|share SECONDS FILE READY
//
// lock: LockFileEx, exclusive, on the whole of FILE (created when missing),
// as a pass locks the settings file's lock file; open: FILE opened with no
// sharing at all; share: FILE opened letting others read, write and delete.
// Once it has the hold it creates READY, keeps the hold for SECONDS and ends.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 5) return 120;
  const bool lock = std::strcmp(argv[1], "lock") == 0;
  const DWORD share = std::strcmp(argv[1], "share") == 0
                          ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                          : lock ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
  const HANDLE file = CreateFileA(argv[3], GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                  lock ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 121;
  OVERLAPPED whole = {};
  if (lock && !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) return 122;
  const HANDLE ready = CreateFileA(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 123;
  CloseHandle(ready);
  Sleep(static_cast<DWORD>(std::atoi(argv[2])) * 1000);
  CloseHandle(file);
  return 0;
}
