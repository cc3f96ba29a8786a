// The Linux process entry: the platform layer for this process, then the pass.
//
// The window toolkit is a program of its own beside the executable
// (korvu-window), started only when a window or an error box has to be
// shown; the error box falls back to a line on standard error where no box
// can be shown.
#include "entry/RunProcess.h"
#include "entry/WindowedEnv.h"
#include "entry/posix/WindowProgram.h"
#include "env/posix/PosixEnv.h"

int main(int argc, char** argv) {
  korvu::PosixEnv env(argc, argv);
  korvu::WindowProgram windows(korvu::WindowProgram::BesideExecutable(env.ExecutablePath()));
  korvu::WindowedEnv boxed(env, windows);
  return korvu::RunProcess(boxed, &windows);
}
