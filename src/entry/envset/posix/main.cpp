// The settings program's Linux entry: the platform layer, the console in
// UTF-8, then the command line, or the window when there are no arguments
// (as korvu starts it). Arguments typed in a UTF-8 terminal are taken into
// Shift-JIS, the text of the settings file, empty ones included (an empty
// group name is refused, not dropped); an argument with a character that
// Shift-JIS cannot hold is refused before anything is read, with exit status
// 1. Every line written goes out in UTF-8. Without a display the window
// cannot open: the reason and the usage are written, and the exit status is
// 2 as for any wrong usage. Running out of memory ends with "メモリが不足して
// います" and exit status 1.
#include <sys/stat.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "base/SjisUtf8.h"
#include "base/Texts.h"
#include "envset/EnvSetCommand.h"
#include "env/posix/PosixEnv.h"
#include "envset/EnvSetTexts.h"
#include "envset/FirstStart.h"
#ifdef KORVU_ENVSET_WINDOW
#include "entry/envset/EnvSetWindowRun.h"
#endif

namespace {

class Utf8Console : public korvu::Console {
 public:
  void Out(std::string_view line) override { Write(stdout, line); }
  void Err(std::string_view line) override { Write(stderr, line); }

 private:
  static void Write(std::FILE* stream, std::string_view line) {
    const std::string text = korvu::SjisToUtf8(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stream);
  }
};

bool FolderExists(const std::string& folder) {
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int Run(int argc, char** argv, Utf8Console& console) {
  korvu::PosixEnv env(argc, argv);
  // A first start without a settings file makes one from the sample.
  const korvu::FirstStartResult first = korvu::CreateSettingsOnFirstStart(env);
  if (first.outcome == korvu::FirstStart::kFailed) console.Err(first.message);
  if (first.outcome == korvu::FirstStart::kJournalPresent) {
    console.Err(korvu::envtexts::kJournalWithoutSettings);
  }
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string typed = argv[i];
    std::string sjis = korvu::Utf8ToSjis(typed);
    if (korvu::SjisToUtf8(sjis) != typed) {
      console.Err(korvu::Fill(korvu::envtexts::kArgumentNotShiftJis, {sjis}));
      console.Err(korvu::envtexts::kNothingSaved);
      return 1;
    }
    args.push_back(std::move(sjis));
  }
#ifdef KORVU_ENVSET_WINDOW
  if (args.empty()) {
    std::string why;
    if (korvu::RunEnvSetWindow(env, FolderExists, &why)) return 0;
    console.Err(why);
  }
#endif
  return korvu::RunEnvSetCommand(args, env, FolderExists, console);
}

}  // namespace

int main(int argc, char** argv) {
  Utf8Console console;
  int status = 1;
  try {
    status = Run(argc, argv, console);
  } catch (const std::bad_alloc&) {
    console.Err(korvu::texts::kOutOfMemory);
  }
  return std::fflush(stdout) == 0 ? status : 1;
}
