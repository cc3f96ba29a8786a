// Opening KorvuEnvSet's window, as both entry points do when the program is
// started without arguments.
#pragma once

#include <string>

#include "envset/Validation.h"

namespace korvu {

class Env;

// Opens the window on the settings file beside the executable and runs it
// until it closes; true then. False, with *why set, when no window can be
// shown (no display, no toolkit).
bool RunEnvSetWindow(Env& env, FolderExists folder_exists, std::string* why);

}  // namespace korvu
