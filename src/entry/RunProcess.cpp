#include "entry/RunProcess.h"

#include "base/Env.h"
#include "base/Texts.h"
#include "pass/ErrorBox.h"
#include "ui/FormView.h"
#include "ui/KorvuMain.h"

namespace korvu {

int RunProcess(Env& env, WindowSystem* windows) {
  TForm1 form(env, TCommandLine(env.ExecutablePath(), env.Arguments()),
              [windows] { return windows != nullptr && windows->Available(); });
  form.FormCreate();
  if (form.ShowsWindow()) {
    auto view = windows != nullptr ? windows->OpenFormView() : nullptr;
    if (view == nullptr) {
      // The window could be had when the pass asked, but not now.
      env.ShowErrorBox(ProgramTitle(env.ExecutablePath(), env.PathDelimiters()),
                       BoxMessage(std::string(texts::kNoWindow)));
      return 1;
    }
    view->Run(form);
  }
  return form.FailureShown() ? 1 : 0;
}

}  // namespace korvu
