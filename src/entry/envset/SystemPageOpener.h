// The settings program's way of showing a page it wrote (korvu-sim's HTML
// report of the risk page) in the user's default browser, one per
// platform: xdg-open on Linux (posix/SystemPageOpener.cpp), the shell's
// "open" of the file on Windows (win32/SystemPageOpener.cpp). The page's
// path is handed over as one argument, never as a command line that a
// shell would read.
#pragma once

#include <memory>

#include "ui/envset/EnvSetForm.h"

namespace korvu {

std::unique_ptr<PageOpener> SystemPageOpener();

}  // namespace korvu
