// Form1 and the error box drawn with FLTK 1.3, for the window program.
#pragma once

#include "ui/FormView.h"

namespace korvu {

// The toolkit's window system; it opens the display at its first use and
// lives as long as the process.
WindowSystem& FltkWindowSystem();

}  // namespace korvu
