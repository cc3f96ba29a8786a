// The settings program's check of a settings file: everything that would
// make a pass misbehave, each with the line it stands on.
//
// Found: a value that a pass reads as its default (an integer key whose text
// is no integer by the pass's rule, such as a comment after the number); a
// Type outside T, F, W, U, K; a Popularity outside 1 to 5; a MinOdd that
// does not convert or is below 1.0; an Active or OKStep that is neither True
// nor False (a pass takes "false" for on and "true" for automatic mode); a
// group name that a pass's argument check refuses; a missing VontaroRead
// folder or final separator; a second section, or a second key in a section,
// of a name already there (only the first counts); a line with a lone CR
// (a pass reads it and the next line as one). A group without Type,
// Popularity or MinOdd is found too: a pass reads them as values that stake
// nothing or fail.
#pragma once

#include <string>
#include <vector>

#include "envset/SettingsModel.h"
#include "envset/Validation.h"

namespace korvu {

struct Finding {
  int line = 0;         // 0: the file as a whole
  std::string where;    // "[section] key", "[section]" or "" (Shift-JIS)
  std::string reason;   // Japanese with English beside it (Shift-JIS)
};

// The findings in the order of their lines.
std::vector<Finding> CheckSettings(const SettingsModel& model, const ValueContext& context);

}  // namespace korvu
