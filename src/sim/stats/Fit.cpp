/*
 * Makes one pass over the races, summing the logarithms of usable odds and their squares while
 * tallying the rest by kind, then turns the sums into mu and sigma.
 */
#include "sim/stats/Fit.h"

#include <algorithm>
#include <cmath>

#include "base/Convert.h"
#include "ledger/MoneyRules.h"

namespace korvu::sim {

Fit FitRaces(const std::string& path, const RaceTable& table) {
  Fit fit;
  double sum = 0, sum2 = 0;
  for (const Race& r : table.Races) {
    ++fit.races;
    if (r.Odds == "0.0") {
      ++fit.no_odds;
      continue;
    }
    Extended odds = 0, result = 0;
    if (!TryStrToFloat(r.Odds, '.', &odds) || !(odds > 0)) {
      ++fit.bad_odds;
      continue;
    }
    // Counted before the result is looked at: a refunded or unjudged race still contributes its
    // odds.
    ++fit.with_odds;
    const double l = std::log(static_cast<double>(odds));
    sum += l;
    sum2 += l * l;
    const ResultCode code = ResultCodeOf(r.Result);
    if (code == ResultCode::kRefund || code == ResultCode::kSkip) {
      ++fit.refunds;
    } else if (code == ResultCode::kUnjudged) {
      ++fit.unjudged;
    } else if (!TryStrToFloat(r.Result, '.', &result)) {
      ++fit.not_a_number;
    } else if (code == ResultCode::kNone && !(result > 0.9L)) {
      ++fit.no_code;
    }
  }
  fit.back = ReturnOfRaces(table.Races);
  if (fit.with_odds < 2) {
    throw UsageError(path + ": " + std::to_string(fit.with_odds) +
                     " races with odds; at least 2 are needed to fit the odds");
  }
  const double n = static_cast<double>(fit.with_odds);
  fit.mu = sum / n;
  // The sample deviation, hence n - 1 and the two races required above; max absorbs a rounding
  // error below 0 when all odds are equal. Odds of 2 and 8 give mu 1.386 and sigma 0.980.
  fit.sigma = std::sqrt(std::max(0.0, (sum2 - sum * fit.mu) / (n - 1)));
  return fit;
}

}  // namespace korvu::sim
