// The race models of a simulation: where a simulated race's odds and result
// come from.
//
// The market model (the default) keeps the pool's takeout: a race offers
// odds o drawn from the odds distribution, and it is a hit with probability
// (return rate) / o, paying at o; so every unit staked returns the return
// rate on average, whatever the progression stakes. The return rate is the
// share the pool pays back for the bet type (80% on win and place, 77.5% on
// bracket quinella, quinella and wide) unless one is given.
//
// The constant model hits with a fixed probability whatever the odds; it
// pays back hit rate x mean odds per unit staked, which can be more than the
// stakes, and the report says so.
//
// The bootstrap draws whole days of the user's own races, with replacement.
//
// The odds offered are rounded to 0.1 and never below 1.1 (odds always pay
// more than the stake back).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <optional>

#include "sim/engine/Random.h"
#include "sim/engine/Replayer.h"

namespace korvu::sim {

struct OddsDistribution {
  enum class Kind { kLognormal, kUniform } Kind = Kind::kLognormal;
  double A = 0, B = 0;  // lognormal: mu, sigma of the log; uniform: lowest, highest
};

struct RaceModel {
  enum class Kind { kMarket, kHitRate, kBootstrap } Kind = Kind::kMarket;
  OddsDistribution Odds;  // market and constant models
  double ReturnRate = 0;  // market model
  // The standard error of a return rate fitted from a race file (0: the
  // rate is the pool's share or given, and the model holds it exactly).
  double ReturnRateError = 0;
  double HitRate = 0;     // constant model
  // Bootstrap: the days to draw from (races in file order).
  std::vector<std::vector<Race>> Days;
};

// The share a pool of the bet type pays back (T, F: 0.80; W, U, K: 0.775),
// or 0 for a type outside the table.
double PoolReturnRate(const std::string& type);

// The odds text of a drawn value: rounded to 0.1, at least 1.1.
std::string OddsText(double odds);

// The text's value as a double (for texts OddsText writes).
double OddsValue(const std::string& text);

// Puts one day of races into *day in place of what it held (races_per_day of
// them; for the bootstrap a day of the file, whatever its size).
void DrawDay(const RaceModel& model, int races_per_day, RandomStream& random,
             std::vector<Race>* day);

// The least odds the distribution offers (after rounding and the 1.1 floor).
double LeastOdds(const OddsDistribution& odds);

// The mean of the odds offered (after rounding and the 1.1 floor).
double MeanOdds(const OddsDistribution& odds);

// What the model pays back per unit staked, on average: the return rate of
// the market model, hit rate x mean odds for the constant model, the file's
// own payouts per unit staked for the bootstrap (see FileReturn).
double ModelReturn(const RaceModel& model);

// The payouts per unit staked of races as they stand in a file: hits and
// misses only (refunds, skips and races not judged tell nothing about the
// market), with the standard error of their mean (its interval: see
// FileReturnInterval).
struct FileReturn {
  double Mean = 0;
  double StdError = 0;
  int64_t Judged = 0, Hits = 0;
};
FileReturn ReturnOfRaces(const std::vector<Race>& races);

}  // namespace korvu::sim
