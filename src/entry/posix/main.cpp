// The Linux process entry: the platform layer for this process, then the pass.
//
// The window toolkit is a module beside the executable, opened only when a
// window or an error box has to be shown; the error box falls back to a line
// on standard error where no box can be shown.
#include "entry/RunProcess.h"
#include "entry/WindowedEnv.h"
#include "entry/posix/WindowModule.h"
#include "env/posix/PosixEnv.h"

int main(int argc, char** argv) {
  korvu::PosixEnv env(argc, argv);
  korvu::WindowModule windows(korvu::WindowModule::BesideExecutable(env.ExecutablePath()));
  korvu::WindowedEnv boxed(env, windows);
  return korvu::RunProcess(boxed, &windows);
}
