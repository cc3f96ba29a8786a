// The Windows process entry: the arithmetic pinned, the platform layer and
// the window system for this process, then the pass. A GUI-subsystem
// program, so no console window opens; the arguments are taken from the
// command line by WinEnv, not from the C runtime.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "entry/RunProcess.h"
#include "entry/WindowedEnv.h"
#include "env/win32/FloatingPoint.h"
#include "env/win32/WinEnv.h"
#include "ui/win32/WinWindow.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*command_line*/,
                   int /*show*/) {
  korvu::PinFloatingPoint();
  korvu::WinEnv env;
  korvu::WinWindowSystem windows;
  korvu::WindowedEnv boxed(env, windows);
  return korvu::RunProcess(boxed, &windows);
}
