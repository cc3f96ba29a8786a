#include "entry/envset/EnvSetWindowRun.h"

#include <memory>

#include "base/Env.h"
#include "entry/envset/SystemPageOpener.h"
#include "envset/EnvSetCommand.h"
#include "ui/envset/EnvSetForm.h"
#include "ui/envset/EnvSetView.h"

namespace korvu {

bool RunEnvSetWindow(Env& env, FolderExists folder_exists, std::string* why) {
  std::unique_ptr<EnvSetView> view = OpenEnvSetView(why);
  if (!view) return false;
  ValueContext context;
  context.decimal_separator = env.DecimalSeparator();
  context.delimiters = std::string(env.PathDelimiters());
  context.folder_exists = folder_exists;
  // Declared before the form, which is given it: the form, and with it the
  // risk page's threads, ends first.
  const std::unique_ptr<PageOpener> opener = SystemPageOpener();
  EnvSetForm form(env, SettingsFilePath(env), context);
  form.SetPageOpener(opener.get());
  view->Run(form);
  return true;
}

}  // namespace korvu
