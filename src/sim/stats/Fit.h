// What a race file says about the market: the lognormal odds fitted from
// its races' odds (the mean and spread of their logarithm) and its own
// payout per unit staked, with what was skipped. korvu-sim's --fit and the
// settings program's risk view fit the journal's races with it.
#pragma once

#include <cstdint>
#include <string>

#include "sim/engine/Market.h"
#include "sim/engine/RaceCsv.h"

namespace korvu::sim {

struct Fit {
  double mu = 0, sigma = 0;
  int64_t races = 0, with_odds = 0, no_odds = 0, bad_odds = 0;
  int64_t refunds = 0, unjudged = 0, not_a_number = 0, no_code = 0;
  FileReturn back;
};

// The fit of table's races (read from path, named in the message). Raises
// UsageError when fewer than two races have odds.
Fit FitRaces(const std::string& path, const RaceTable& table);

}  // namespace korvu::sim
