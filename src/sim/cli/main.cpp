// korvu-sim: how a group's progression fares over seasons, through the pass itself.
#include "sim/cli/Cli.h"
#include "sim/common/Console.h"

int main(int argc, char** argv) {
  return korvu::sim::RunCommandLine(korvu::sim::ProgramArguments(argc, argv));
}
