// korvu-sim: how a group's progression fares over seasons, through the pass itself.
#include "sim/Cli.h"
#include "sim/Console.h"

int main(int argc, char** argv) {
  return korvu::sim::RunCommandLine(korvu::sim::ProgramArguments(argc, argv));
}
