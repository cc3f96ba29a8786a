/*
 * Implements the platform layer with direct calls to the ANSI Windows API and turns their failures
 * into result codes, null pointers or false. Reading goes through OpenForReading and ReadToEnd.
 * Writing goes through a WinWritableFile that owns its handle, and locking through a WinFileLock
 * that holds the lock as long as it lives. Opening to read, opening to append and renaming share
 * one retry scheme for files that another program holds, while LockFile has its own deadline and
 * growing pauses. The constructor splits the command line once, and later calls answer from that
 * copy.
 */
#include "env/win32/WinEnv.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "base/CommandLine.h"
#include "base/ErrorLine.h"

namespace korvu {

namespace {

// How long a file that another program holds open is waited for, in steps.
constexpr int kBusyRetries = 20;
// Twenty pauses of 50 ms make about one second. The loops count attempts from 0 and give up at
// attempt 20, so there are 21 tries with 20 pauses between them.
constexpr DWORD kBusyStepMs = 50;

// The most that one ReadFile or WriteFile call is asked to move.
constexpr DWORD kMaxChunk = 1u << 30;

// Access denied counts as busy for renaming and appending, because Windows can report it for a
// file that is merely held open. The price is that a lasting refusal is also retried for the full
// second. OpenForReading does not use this test.
bool IsBusy(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

// Writes all of data to the handle; false on a short or failed write.
bool WriteAll(HANDLE handle, std::string_view data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    // WriteFile takes a 32-bit count, so longer data goes out in pieces: 2.5 GiB is asked for as 1
    // GiB, 1 GiB and 0.5 GiB.
    const DWORD chunk = left > kMaxChunk ? kMaxChunk : static_cast<DWORD>(left);
    DWORD written = 0;
    // A call that succeeds but moves nothing counts as a failure, or the loop would never end.
    // Bytes written before a failure stay in the file.
    if (!::WriteFile(handle, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    left -= written;
  }
  return true;
}

// Owns an open file handle. INVALID_HANDLE_VALUE marks it closed, and after that Append, Sync and
// a second Close return false without reaching Windows.
class WinWritableFile : public WritableFile {
 public:
  explicit WinWritableFile(HANDLE handle) : handle_(handle) {}
  // Closes what Close has not, but has no way to report a failure. A caller that must know calls
  // Close itself.
  ~WinWritableFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  bool Append(std::string_view data) override {
    return handle_ != INVALID_HANDLE_VALUE && WriteAll(handle_, data);
  }
  bool Sync() override {
    return handle_ != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle_) != 0;
  }
  bool Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return false;  // closed already
    const HANDLE handle = handle_;
    // Marked closed before the call, so the destructor does not close the same handle again, even
    // when CloseHandle fails.
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// Owns a handle on which LockFile has already taken the lock. Destroying the object releases the
// lock and then closes the handle.
class WinFileLock : public FileLock {
 public:
  explicit WinFileLock(HANDLE handle) : handle_(handle) {}
  ~WinFileLock() override {
    // The zero offset and the length MAXDWORD, MAXDWORD must stay equal to those in LockFile,
    // since Windows unlocks only a range that matches the locked one exactly.
    OVERLAPPED whole = {};
    ::UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &whole);
    ::CloseHandle(handle_);
  }

 private:
  const HANDLE handle_;
};

}  // namespace

WinEnv::WinEnv() {
  const char* line = ::GetCommandLineA();
  std::vector<std::string> words = SplitCommandLine(line != nullptr ? line : "");
  // An empty word list leaves both the program name and the arguments empty.
  if (!words.empty()) {
    program_name_ = std::move(words.front());
    arguments_.assign(std::make_move_iterator(words.begin() + 1),
                      std::make_move_iterator(words.end()));
  }
}

std::string WinEnv::ExecutablePath() {
  // The buffer starts at 260 bytes and doubles whenever the path fills it. The last size tried is
  // 1,064,960, the first one past 1 MiB; after that the program name stands in.
  std::string buffer(MAX_PATH, '\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD n = ::GetModuleFileNameA(nullptr, buffer.data(), size);
    if (n == 0) return program_name_;
    // A path that fills the buffer may have been cut: try again with more.
    if (n < size) {
      buffer.resize(n);
      return buffer;
    }
    if (buffer.size() >= (1u << 20)) return program_name_;
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::string> WinEnv::Arguments() { return arguments_; }

void WinEnv::StartProgram(const std::string& path) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process = {};
  std::string command_line = path;  // CreateProcessA may write into it
  if (::CreateProcessA(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &process)) {
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
}

void WinEnv::ShowErrorBox(const std::string& caption, const std::string& message) {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  // A process without a standard error stream gets a null handle here, and the line is dropped
  // silently.
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  const std::string line = ErrorLine(caption, message);
  (void)WriteAll(error, line);
}

char WinEnv::DecimalSeparator() {
  char text[8] = {};
  // A failed call returns 0 and a two-character separator returns 3, so one test on n sends both
  // to the full stop.
  const int n = ::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, sizeof text);
  // n counts the closing NUL: one character and its NUL.
  if (n != 2) return '.';
  const auto b = static_cast<unsigned char>(text[0]);
  // A blank, a control byte, a digit or a byte of 0x7F and above is refused. A comma passes and is
  // returned as it is.
  if (b > 0x20 && b < 0x7F && !(b >= '0' && b <= '9')) return text[0];
  return '.';
}

unsigned long WinEnv::ProcessId() { return ::GetCurrentProcessId(); }

void WinEnv::ShowNotice(const std::string& caption, const std::string& message) {
  ShowErrorBox(caption, message);
}

std::string WinEnv::LocalTime() {
  SYSTEMTIME now = {};
  ::GetLocalTime(&now);
  char text[32];
  // Zero-padded fields from year down to second make the texts sort in time order. With a
  // four-digit year the text takes 19 characters and its NUL.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond);
  return text;
}

namespace {

// Opens an existing file for reading, every kind of sharing allowed; a file
// held open without read sharing is tried again for about a second.
ReadResult OpenForReading(const std::string& path, HANDLE* handle) {
  for (int attempt = 0;; ++attempt) {
    *handle = ::CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (*handle != INVALID_HANDLE_VALUE) return ReadResult::kOk;
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return ReadResult::kNotFound;
    }
    // Access denied is left out here, unlike in IsBusy: opening a folder as a file reports it, and
    // waiting would not change that.
    const bool busy = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    if (!busy || attempt == kBusyRetries) return ReadResult::kError;
    ::Sleep(kBusyStepMs);
  }
}

// Reads from the handle's position to the end.
bool ReadToEnd(HANDLE handle, std::string* data) {
  char buffer[64 * 1024];
  for (;;) {
    DWORD n = 0;
    // On a failure data keeps what was read so far. Both callers read into a local string and
    // discard it then, so a partial text never reaches their output.
    if (!::ReadFile(handle, buffer, sizeof buffer, &n, nullptr)) return false;
    // A successful read of zero bytes is how Windows reports the end of the file.
    if (n == 0) return true;
    data->append(buffer, n);
  }
}

}  // namespace

ReadResult WinEnv::ReadFile(const std::string& path, std::string* contents) {
  // Cleared first and filled only after a complete read, so any result other than kOk leaves it
  // empty.
  contents->clear();
  HANDLE handle = INVALID_HANDLE_VALUE;
  const ReadResult opened = OpenForReading(path, &handle);
  if (opened != ReadResult::kOk) return opened;
  std::string data;
  LARGE_INTEGER size;
  // The size only reserves memory. ReadToEnd goes on to the real end, so a file that grew since,
  // or a size that could not be read, still gives the whole text.
  if (::GetFileSizeEx(handle, &size) && size.QuadPart > 0) {
    data.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  const bool read = ReadToEnd(handle, &data);
  ::CloseHandle(handle);
  if (!read) return ReadResult::kError;
  *contents = std::move(data);
  return ReadResult::kOk;
}

ReadResult WinEnv::ReadFileTail(const std::string& path, std::size_t max_bytes,
                                std::string* tail, uint64_t* size) {
  tail->clear();
  *size = 0;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return ReadResult::kError;
  }
  HANDLE handle = INVALID_HANDLE_VALUE;
  const ReadResult opened = OpenForReading(path, &handle);
  if (opened != ReadResult::kOk) return opened;
  LARGE_INTEGER whole;
  if (!::GetFileSizeEx(handle, &whole)) {
    ::CloseHandle(handle);
    return ReadResult::kError;
  }
  const uint64_t length = static_cast<uint64_t>(whole.QuadPart);
  LARGE_INTEGER start;
  // The start of the tail: a file of 10,000 bytes with max_bytes 4,096 is read from 5,904, and a
  // file no longer than max_bytes from 0.
  start.QuadPart = static_cast<LONGLONG>(length > max_bytes ? length - max_bytes : 0);
  std::string data;
  // Reading runs to the real end, so a file appended to after its size was taken can give a tail
  // longer than max_bytes. The reported size is the start plus the bytes read, which counts those
  // additions too.
  const bool read = ::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) &&
                    ReadToEnd(handle, &data);
  ::CloseHandle(handle);
  if (!read) return ReadResult::kError;
  *size = static_cast<uint64_t>(start.QuadPart) + data.size();
  *tail = std::move(data);
  return ReadResult::kOk;
}

LockResult WinEnv::LockFile(const std::string& path, int wait_ms,
                            std::unique_ptr<FileLock>* lock) {
  // Every kind of sharing is allowed, so that this open does not itself shut out others who want
  // the lock. Exclusion comes from LockFileEx alone.
  const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LockResult::kError;
  // The deadline is looked at only after a failed attempt, so with wait_ms 0 the lock is still
  // tried once.
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(wait_ms);
  DWORD step_ms = 1;
  for (;;) {
    OVERLAPPED whole = {};
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &whole)) {
      *lock = std::make_unique<WinFileLock>(handle);
      return LockResult::kLocked;
    }
    const DWORD error = ::GetLastError();
    // These two codes mean that someone else holds the lock. Any other error ends the loop at once
    // as kError instead of using up the wait.
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) break;
    if (::GetTickCount64() >= deadline) {
      ::CloseHandle(handle);
      return LockResult::kBusy;
    }
    ::Sleep(step_ms);
    // The pauses grow as 1, 2, 4, 7, 11, 17 and 26 ms and then stay at 26, so a short hold is
    // noticed quickly. The last pause can run past the deadline by about that much.
    if (step_ms < 20) step_ms += 1 + step_ms / 2;
  }
  ::CloseHandle(handle);
  return LockResult::kError;
}

std::string WinEnv::ResolveLinks(const std::string& path) { return path; }

bool WinEnv::IsWriteProtected(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

std::unique_ptr<WritableFile> WinEnv::NewWritableFile(const std::string& path,
                                                      const std::string& /*permissions_from*/) {
  // CREATE_ALWAYS empties an existing file as it opens it. There is no retry here: a file held
  // open elsewhere gives null at once.
  const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  // A device name (NUL, CON, COM1, \\.\NUL) opens a device, which would
  // swallow what is written and report success.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<WinWritableFile>(handle);
}

std::unique_ptr<WritableFile> WinEnv::NewAppendableFile(const std::string& path,
                                                        const std::string& /*permissions_from*/) {
  // Folders are refused before the loop because opening one reports access denied, which IsBusy
  // takes for a busy file. Without this test the caller would wait a full second for the null.
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return nullptr;
  }
  for (int attempt = 0;; ++attempt) {
    // With append access and no general write access, Windows puts each write at the current end
    // of the file. Sharing only reads keeps a second writer out, so another appender waits in this
    // same loop.
    const HANDLE handle = ::CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return nullptr;
      }
      return std::make_unique<WinWritableFile>(handle);
    }
    if (!IsBusy(::GetLastError()) || attempt == kBusyRetries) return nullptr;
    ::Sleep(kBusyStepMs);
  }
}

bool WinEnv::TruncateFile(const std::string& path, uint64_t size) {
  const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile cuts at the file pointer, so the seek must come first. A size beyond the present
  // end lengthens the file instead.
  const bool ok = ::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) &&
                  ::SetEndOfFile(handle) && ::FlushFileBuffers(handle);
  ::CloseHandle(handle);
  return ok;
}

bool WinEnv::RenameFile(const std::string& from, const std::string& to) {
  for (int attempt = 0;; ++attempt) {
    if (::MoveFileExA(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    // The error must be read straight after the failed move, before another API call can replace
    // it.
    if (!IsBusy(::GetLastError()) || attempt == kBusyRetries) return false;
    ::Sleep(kBusyStepMs);
  }
}

bool WinEnv::SyncFolderOf(const std::string& /*path*/) { return true; }

bool WinEnv::RemoveFile(const std::string& path) { return ::DeleteFileA(path.c_str()) != 0; }

}  // namespace korvu
