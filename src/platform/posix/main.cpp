// The Linux process entry: the platform layer for this process, then the pass.
#include "app/ProcessEntry.h"
#include "platform/posix/PosixEnv.h"

int main(int argc, char** argv) {
  korvu::PosixEnv env(argc, argv);
  return korvu::RunProcess(env, nullptr);
}
