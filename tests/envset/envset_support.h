// Shared pieces of the settings program's tests: fixtures, a settings file
// in memory, and the folders that exist there.
#pragma once

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "envset/Validation.h"

namespace korvu::envset_test {

inline const std::string kFolder = "/opt/korvu/";
inline const std::string kIniPath = kFolder + "KorvuG.ini";

// The bytes of tests/fixtures/envset/NAME.
inline std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(KORVU_FIXTURES) + "/envset/" + name, std::ios::binary);
  if (!in) ADD_FAILURE() << "cannot read fixture " << name;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The fixtures' instruction folder /data/vote/ exists; nothing else does.
inline ValueContext Context(std::set<std::string> folders = {"/data/vote/"}) {
  ValueContext context;
  context.folder_exists = [folders](const std::string& f) { return folders.count(f) != 0; };
  return context;
}

}  // namespace korvu::envset_test
