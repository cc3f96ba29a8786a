// The settings program's Windows entry: a GUI-subsystem program that opens
// its window when started with no arguments (as Korvu.exe starts it), and
// otherwise behaves as a console program. When no window can be made, the
// reason and the usage are written and the exit status is 2. Output goes to the standard handles when the
// caller gave it some (a redirection, a pipe); otherwise to the console of
// the program that started it (AttachConsole(ATTACH_PARENT_PROCESS)); with
// neither, the lines are shown in one message box. On a console the text is
// written in the console's output code page, elsewhere in the ANSI code page;
// both come from the Shift-JIS text of the program. Running out of memory
// ends with "メモリが不足しています" and exit status 1.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/Texts.h"
#include "entry/envset/EnvSetWindowRun.h"
#include "env/win32/FloatingPoint.h"
#include "env/win32/WinEnv.h"
#include "envset/EnvSetCommand.h"
#include "envset/EnvSetTexts.h"
#include "envset/FirstStart.h"

namespace {

constexpr UINT kShiftJis = 932;

bool Usable(HANDLE h) {
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// Shift-JIS text in code page cp.
std::string Recode(std::string_view sjis, UINT cp) {
  if (cp == kShiftJis || sjis.empty()) return std::string(sjis);
  const int n = static_cast<int>(sjis.size());
  const int wide_len = MultiByteToWideChar(kShiftJis, 0, sjis.data(), n, nullptr, 0);
  if (wide_len <= 0) return std::string(sjis);
  std::wstring wide(static_cast<std::size_t>(wide_len), L'\0');
  MultiByteToWideChar(kShiftJis, 0, sjis.data(), n, wide.data(), wide_len);
  const int len = WideCharToMultiByte(cp, 0, wide.data(), wide_len, nullptr, 0, nullptr, nullptr);
  if (len <= 0) return std::string(sjis);
  std::string out(static_cast<std::size_t>(len), '\0');
  WideCharToMultiByte(cp, 0, wide.data(), wide_len, out.data(), len, nullptr, nullptr);
  return out;
}

class WinConsole : public korvu::Console {
 public:
  WinConsole() {
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    err_ = GetStdHandle(STD_ERROR_HANDLE);
    if ((!Usable(out_) || !Usable(err_)) && AttachConsole(ATTACH_PARENT_PROCESS)) {
      HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   0, nullptr);
      if (!Usable(out_)) out_ = console;
      if (!Usable(err_)) err_ = console;
    }
  }

  void Out(std::string_view line) override { Write(out_, line); }
  void Err(std::string_view line) override { Write(err_, line); }

  // Lines that had no handle to go to, shown in one box.
  void ShowUnwritten() {
    if (unwritten_.empty()) return;
    MessageBoxA(nullptr, unwritten_.c_str(), "KorvuEnvSet", MB_OK | MB_ICONINFORMATION);
  }

 private:
  void Write(HANDLE h, std::string_view line) {
    if (!Usable(h)) {
      unwritten_.append(line);
      unwritten_ += "\r\n";
      return;
    }
    DWORD mode = 0;
    const UINT cp = GetConsoleMode(h, &mode) ? GetConsoleOutputCP() : GetACP();
    std::string text = Recode(line, cp);
    text += "\r\n";
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }

  HANDLE out_ = nullptr;
  HANDLE err_ = nullptr;
  std::string unwritten_;
};

bool FolderExists(const std::string& folder) {
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

namespace {

int Run() {
  korvu::PinFloatingPoint();  // the checks convert decimals as the pass does
  korvu::WinEnv env;
  // Korvu starts the settings program with its full path as the whole
  // command line, without quotes, so a path with a blank reads as several
  // arguments: that command line is the start without arguments.
  const bool started_by_korvu = std::string_view(::GetCommandLineA()) == env.ExecutablePath();
  const std::vector<std::string> args =
      started_by_korvu ? std::vector<std::string>() : env.Arguments();
  // A first start without a settings file makes one from the sample; what
  // went wrong is shown in a box before the window, on the console before a
  // command.
  const korvu::FirstStartResult first = korvu::CreateSettingsOnFirstStart(env);
  std::string first_message = first.message;
  if (first.outcome == korvu::FirstStart::kJournalPresent) {
    first_message = korvu::envtexts::kJournalWithoutSettings;
  }
  const bool first_failed =
      first.outcome == korvu::FirstStart::kFailed || first.outcome == korvu::FirstStart::kJournalPresent;
  std::string why;
  if (args.empty()) {
    if (first_failed) env.ShowErrorBox("KorvuEnvSet", first_message);
    if (korvu::RunEnvSetWindow(env, FolderExists, &why)) return 0;
  }
  WinConsole console;
  if (first_failed && !args.empty()) console.Err(first_message);
  if (!why.empty()) console.Err(why);
  const int status = korvu::RunEnvSetCommand(args, env, FolderExists, console);
  console.ShowUnwritten();
  return status;
}

}  // namespace

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*command_line*/,
                   int /*show*/) {
  try {
    return Run();
  } catch (const std::bad_alloc&) {
    // Out of memory outside the command's own handling (the window, the
    // start): the message, and the status of a failure.
    WinConsole console;
    console.Err(korvu::texts::kOutOfMemory);
    console.ShowUnwritten();
    return 1;
  }
}
