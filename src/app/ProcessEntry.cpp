/*
 * Runs the form's start-up first, then a view on it only if one is wanted and can be opened.
 */
#include "app/ProcessEntry.h"

#include "platform/Env.h"
#include "ui/FormView.h"
#include "ui/KorvuMain.h"

namespace korvu {

int RunProcess(Env& env, WindowSystem* windows) {
  TForm1 form(env, TCommandLine(env.ExecutablePath(), env.Arguments()),
              [windows] { return windows != nullptr && windows->Available(); });
  form.FormCreate();
  if (form.ShowsWindow() && windows != nullptr) {
    if (auto view = windows->OpenFormView()) view->Run(form);
  }
  // Read last, so a failure shown while the view ran also counts.
  return form.FailureShown() ? 1 : 0;
}

}  // namespace korvu
