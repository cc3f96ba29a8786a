// The CSV file of races that korvu-sim replays.
//
// One row per race, in the order they were run. The columns are odds (the
// odds text at the group's odds position; "0.0" when none was offered) and
// result (what the calling program passes as $h after the race: a result
// code "0.0", "-1.0", "-10.0", "-5.0", or the payout odds of a hit), with an
// optional day column before them: rows with the same day label in a row
// form one day. A first row that names its columns (odds/オッズ,
// result/結果, day/日付) is a header; the columns may then stand in any
// order and other columns are ignored. Without a header a row holds
// odds,result or day,odds,result.
//
// The file may be UTF-8 (with or without a byte-order mark) or Shift-JIS:
// it is read as UTF-8 when it is valid UTF-8 and as Shift-JIS otherwise.
// Fields may be quoted ("..." with "" for a quote); blanks around a field
// are dropped; blank lines and lines starting with "#" are skipped. A value
// must be something a pass can receive as an argument: no blank, control
// character or quote inside it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Replay.h"

namespace korvu::sim {

// Bad input or bad usage; the message is UTF-8. The program ends with 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RaceTable {
  std::vector<Race> Races;
  bool HasDay = false;
  int OddsColumn = 0, ResultColumn = 0;  // 1-based, for messages
  bool Utf8 = true;                      // the file's encoding
};

// Whether bytes are well-formed UTF-8.
bool IsUtf8(std::string_view bytes);

// Parses the file's bytes; path is used in messages ("path:line: column
// n (odds): ..."). Raises UsageError.
RaceTable ParseRaces(const std::string& path, std::string_view bytes);

// Reads and parses a file. Raises UsageError.
RaceTable ReadRaces(const std::string& path);

// Splits races into days: by the day column when there is one (at most
// kMaxRacesPerDay races each), else into days of races_per_day races.
// Returns the number of races of each day. Raises UsageError.
std::vector<int> SplitDays(const std::string& path, const RaceTable& table, int races_per_day);

}  // namespace korvu::sim
