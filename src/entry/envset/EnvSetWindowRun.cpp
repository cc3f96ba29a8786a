/*
 * Opens the view first, so that a failed open returns before any settings form is built, then
 * gathers the environment's value rules for the form.
 */
#include "entry/envset/EnvSetWindowRun.h"

#include <memory>

#include "base/Env.h"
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
  // Declared after view, so it is destroyed before it.
  EnvSetForm form(env, SettingsFilePath(env), context);
  view->Run(form);
  return true;
}

}  // namespace korvu
