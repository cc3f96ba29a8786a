/*
 * Turns any exception of the start-up or the commit into an error box, so that none leaves the
 * handlers. FormCreate comes first: it works on the run record that ShowsWindow and ExecuteClick
 * use.
 */
#include "ui/KorvuMain.h"

#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/Texts.h"
#include "ledger/Commit.h"
#include "pass/ErrorBox.h"
#include "pass/Startup.h"

namespace korvu {

// env is kept by reference and must outlive the form.
TForm1::TForm1(Env& env, TCommandLine command_line, std::function<bool()> window_available)
    : env_(env),
      command_line_(std::move(command_line)),
      window_available_(std::move(window_available)),
      book_(env) {}

void TForm1::FormCreate() {
  try {
    RunStartup(run_, fields_, env_, book_, command_line_, window_available_);
  } catch (...) {
    run_.StartupFailed = true;
    ShowCurrentFailure();
  }
}

void TForm1::ExecuteClick() {
  try {
    CommitStake(run_, book_);
    // Skipped when the commit throws, which keeps the form open.
    Close();
  } catch (...) {
    ShowCurrentFailure();
  }
}

void TForm1::CancelClick() { Close(); }

bool TForm1::ShowsWindow() const { return run_.RunMode == texts::kStop; }

void TForm1::ShowCurrentFailure() noexcept {
  // Set first, so it holds even if the box fails.
  failure_shown_ = true;
  try {
    env_.ShowErrorBox(ProgramTitle(command_line_.At(0), env_.PathDelimiters()),
                      BoxMessage(CurrentFailureMessage()));
  } catch (...) {
    // Not even the box could be made (no memory left for its texts): the
    // exit status still reports the failure.
  }
}

}  // namespace korvu
