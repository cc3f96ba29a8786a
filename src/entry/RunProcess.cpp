#include "entry/RunProcess.h"

#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/Texts.h"
#include "pass/ErrorBox.h"
#include "ui/FormView.h"
#include "ui/KorvuMain.h"

namespace korvu {
namespace {

void ShowBox(Env& env, const std::string& message) {
  env.ShowErrorBox(ProgramTitle(env.ExecutablePath(), env.PathDelimiters()), BoxMessage(message));
}

int RunForm(Env& env, WindowSystem* windows) {
  TForm1 form(env, TCommandLine(env.ExecutablePath(), env.Arguments()),
              [windows] { return windows != nullptr && windows->Available(); });
  form.FormCreate();
  if (form.ShowsWindow()) {
    auto view = windows != nullptr ? windows->OpenFormView() : nullptr;
    if (view == nullptr) {
      // The window could be had when the pass asked, but not now.
      ShowBox(env, std::string(texts::kNoWindow));
      return 1;
    }
    view->Run(form);
  }
  return form.FailureShown() ? 1 : 0;
}

}  // namespace

int RunProcess(Env& env, WindowSystem* windows) {
  try {
    return RunForm(env, windows);
  } catch (...) {
    // The form's handlers show their own failures; what arrives here came
    // from around them (making the form, the window toolkit). It ends the
    // process like any shown failure: the box, then status 1.
    try {
      ShowBox(env, CurrentFailureMessage());
    } catch (...) {
      // Not even the box could be made; the status still tells.
    }
    return 1;
  }
}

}  // namespace korvu
