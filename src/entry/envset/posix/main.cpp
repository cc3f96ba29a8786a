// The settings program's Linux entry: the platform layer, the console in
// UTF-8, then the command line, or the window when there are no arguments
// (as korvu starts it). Arguments typed in a UTF-8 terminal are taken into
// Shift-JIS, the text of the settings file; every line written goes out in
// UTF-8. Without a display the window cannot open: the reason and the usage
// are written, and the exit status is 2 as for any wrong usage.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/SjisUtf8.h"
#include "envset/EnvSetCommand.h"
#include "env/posix/PosixEnv.h"
#include "envset/EnvSetTexts.h"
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

}  // namespace

int main(int argc, char** argv) {
  korvu::PosixEnv env(argc, argv);
  std::vector<std::string> args;
  for (const std::string& arg : env.Arguments()) args.push_back(korvu::Utf8ToSjis(arg));
  Utf8Console console;
#ifdef KORVU_ENVSET_WINDOW
  if (args.empty()) {
    std::string why;
    if (korvu::RunEnvSetWindow(env, FolderExists, &why)) return 0;
    console.Err(why);
  }
#endif
  const int status = korvu::RunEnvSetCommand(args, env, FolderExists, console);
  return std::fflush(stdout) == 0 ? status : 1;
}
