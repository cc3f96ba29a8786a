// What the risk tests share: a journal of one group's races as korvu writes
// it (UTF-8 with its byte-order mark), and the races it holds.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/SjisUtf8.h"
#include "base/Texts.h"
#include "ledger/Journal.h"

namespace korvu::risk_test {

struct JournalRace {
  std::string odds, result;  // the result: the payout per unit ("0.0": a miss)
};

// races judged races of group (Shift-JIS), days of ten: odds cycling
// through a few values, every sixth race a hit paying its odds. Another
// group's booking stands between every two, and the journal ends with the
// next day's first booking, whose result has not come.
inline std::vector<JournalRace> Races(int count) {
  static const char* const kOdds[] = {"3.5", "8.1", "12.4", "5.6", "20.3", "2.2", "9.9"};
  std::vector<JournalRace> races;
  for (int i = 0; i < count; ++i) {
    const std::string odds = kOdds[i % 7];
    races.push_back({odds, i % 6 == 5 ? odds : "0.0"});
  }
  return races;
}

inline std::string JournalOf(const std::string& group, const std::vector<JournalRace>& races) {
  uint64_t number = 0;
  const auto line = [&](const std::string& g, JournalKind kind, const std::string& r,
                        const std::string& rr, const std::string& h, const std::string& odds) {
    JournalRow row;
    row.Number = ++number;
    row.Time = "2024-05-04 10:00:00";
    row.Program = "korvu";
    row.Group = g;
    row.Kind = kind;
    row.Race = r;
    row.PreviousRace = rr;
    row.Result = h;
    row.Odds = odds;
    row.Stake = odds.empty() ? "" : "100";
    row.LastPass = std::to_string(number) + ":0123456789abcdef";
    return FormatJournalRow(row);
  };
  std::string j = "\xEF\xBB\xBF" + SjisToUtf8(texts::kJournalHeader) + "\r\n";
  const std::string other = group == "8" ? "9" : "8";
  for (std::size_t start = 0; start < races.size(); start += 10) {
    const std::size_t end = std::min(races.size(), start + 10);
    for (std::size_t i = start; i < end; ++i) {
      const std::string r = std::to_string(i - start + 1), rr = std::to_string(i - start);
      j += line(group, JournalKind::kCommit, r, rr, i == start ? "0.0" : races[i - 1].result,
                races[i].odds);
      j += line(other, JournalKind::kCommit, r, rr, "0.0", "4.0");
    }
    j += line(group, JournalKind::kDayEnd, std::to_string(end - start + 1), "12",
              races[end - 1].result, "");
  }
  j += line(group, JournalKind::kCommit, "1", "0", "0.0", "4.0");
  return j;
}

// The mean of the races' log odds: the mu a fit gives.
inline double MeanLogOdds(const std::vector<JournalRace>& races) {
  double sum = 0;
  for (const JournalRace& r : races) sum += std::log(std::stod(r.odds));
  return sum / double(races.size());
}

}  // namespace korvu::risk_test
