#include "ui/KorvuMain.h"

#include "app/CommandLine.h"
#include "app/Exceptions.h"
#include "app/Sjis.h"
#include "app/Startup.h"
#include "app/Texts.h"
#include "ledger/Commit.h"
#include "platform/Env.h"

namespace korvu {

TForm1::TForm1(Env& env, TCommandLine command_line, std::function<bool()> window_available)
    : env_(env),
      command_line_(std::move(command_line)),
      window_available_(std::move(window_available)) {}

void TForm1::FormCreate() {
  try {
    RunStartup(run_, fields_, env_, command_line_, window_available_);
  } catch (const Exception& failure) {
    run_.StartupFailed = true;
    ShowFailure(failure.Message());
  }
}

void TForm1::ExecuteClick() {
  try {
    CommitStake(run_, env_);
    Close();
  } catch (const Exception& failure) {
    ShowFailure(failure.Message());
  }
}

void TForm1::CancelClick() { Close(); }

bool TForm1::ShowsWindow() const { return run_.RunMode == texts::kStop; }

void TForm1::ShowFailure(const std::string& message) {
  failure_shown_ = true;
  env_.ShowErrorBox(ProgramTitle(command_line_.At(0), env_.PathDelimiters()),
                    BoxMessage(message));
}

std::string ProgramTitle(const std::string& executable_path, std::string_view delimiters) {
  const std::string folder = FolderOf(executable_path, delimiters);
  const std::string_view name = std::string_view(executable_path).substr(folder.size());
  std::string title;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = sjis::CharLength(name, i);
    if (n == 1 && name[i] == '.') break;
    if (n == 1 && i > 0) {
      title += sjis::AsciiLower(name[i]);
    } else {
      title.append(name.substr(i, n));
    }
    i += n;
  }
  return title;
}

std::string BoxMessage(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
    return message + ".";
  }
  return message;
}

}  // namespace korvu
