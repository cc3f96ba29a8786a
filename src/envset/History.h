// A group's history, from the journal of bookings beside the settings file:
// every row of the group in the order written (its passes with their time,
// race, result, stake and balance; the settings program's saves, resets and
// removals), the last refused and the last repeated pass marked, and for a
// removal the section as it was, so that what was removed can be put back.
// What the settings program prints for --history and shows in its window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/Journal.h"

namespace korvu {

class Env;

struct GroupHistory {
  std::string journal_path;
  bool journal_found = false;
  // The group's rows (its name without regard to letter case), oldest first.
  std::vector<JournalRow> rows;
  // Indexes into rows of the last refused (拒否) and last repeated (重複)
  // pass; none when there is none.
  std::optional<std::size_t> last_refused, last_repeat;
};

// Reads the journal of the settings file at settings_path (after links) and
// keeps the group's rows. A journal that cannot be read throws Exception
// with the reason; a missing one is an empty history.
GroupHistory ReadGroupHistory(Env& env, const std::string& settings_path, std::string_view group);

// The history as lines of Shift-JIS text: a heading, a line of column names,
// one line per row, and after a removal's row the section as it was, line by
// line, ready to be pasted back.
std::vector<std::string> HistoryLines(const GroupHistory& history, std::string_view group);

}  // namespace korvu
