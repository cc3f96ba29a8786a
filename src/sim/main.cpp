// korvu-sim: how deep a group's progression goes, through the pass itself.
#include <string>
#include <vector>

#include "sim/Cli.h"

int main(int argc, char** argv) {
  return korvu::sim::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}
