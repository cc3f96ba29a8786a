// Settlement of the previous stake from the result text $h.
#pragma once

#include <cstdint>

namespace korvu {

// The day's closing race: a pass with $R 12 settles the day's last race and
// saves the day end; nothing is staked or committed after it.
inline constexpr int32_t kClosingRace = 12;

class DisplayFields;
class Env;
struct TRunState;

// Books the previous stake's result. Returns false exactly when it made the
// day-end save (the pass ends there), true otherwise.
bool SettlePrevious(TRunState& run, DisplayFields& fields, Env& env);

}  // namespace korvu
