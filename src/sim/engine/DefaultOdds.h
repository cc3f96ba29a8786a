// The default odds of the market model: a lognormal distribution of the
// odds offered at each bet type and popularity rank, for a simulation that
// has no race file of the group's own to fit them from.
//
// They are an assumption, not a measurement: round figures of the odds that
// the first to fifth favourites of Japanese racing's pools typically offer
// (the median of the odds, exp(mu), and the spread of their logarithm,
// sigma, which is wide, as a rank's odds vary much from race to race).
// Every text that uses them names them as such. They set only how often a
// stake hits and how large the progression's stakes grow; what a unit
// staked returns stays the pool's share (PoolReturnRate): the odds cannot
// make the figures look better than the pool pays.
//
//   type (popularity 1..5)   median odds exp(mu)          sigma
//   T   単勝 win              2.6  5.0  7.5  11   15      0.35 .. 0.40
//   F   複勝 place            1.4  1.9  2.4  3.0  3.6     0.20 .. 0.35
//   W   枠連 bracket quinella 4.5  7.0  10   13   16      0.45
//   U   馬連 quinella          5.5  9.0  13   17   21      0.50
//   K   ワイド wide            2.2  3.2  4.2  5.2  6.2     0.35
#pragma once

#include <optional>
#include <string>

#include "sim/engine/Market.h"

namespace korvu::sim {

// The default lognormal odds of the bet type (T, F, W, U, K) at the
// popularity rank (1 to 5); nullopt for any other type or rank.
std::optional<OddsDistribution> DefaultOdds(const std::string& type, int popularity);

// "既定のオッズ (仮定) default odds (an assumption): lognormal(mu …, sigma …),
// median odds …" in UTF-8, for the texts that use them.
std::string DefaultOddsName(const std::string& type, int popularity);

}  // namespace korvu::sim
