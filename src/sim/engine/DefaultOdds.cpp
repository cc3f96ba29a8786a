/*
 * Looks up fixed lognormal parameters by bet type and popularity rank, and words the same
 * parameters as a UTF-8 description. The description is built from the lookup's own result, so the
 * two cannot drift apart.
 */
#include "sim/engine/DefaultOdds.h"

#include <cmath>

#include "sim/common/SimText.h"

namespace korvu::sim {
namespace {

// mu (the logarithm of the median odds, to three places) and sigma, by
// popularity 1 to 5. See the table in DefaultOdds.h.
struct TypeOdds {
  char Type;
  // Index k holds the value for popularity k + 1.
  double Mu[5];
  double Sigma[5];
};
constexpr TypeOdds kDefaultOdds[] = {
    {'T', {0.956, 1.609, 2.015, 2.398, 2.708}, {0.35, 0.35, 0.35, 0.40, 0.40}},
    {'F', {0.336, 0.642, 0.875, 1.099, 1.281}, {0.20, 0.25, 0.30, 0.30, 0.35}},
    {'W', {1.504, 1.946, 2.303, 2.565, 2.773}, {0.45, 0.45, 0.45, 0.45, 0.45}},
    {'U', {1.705, 2.197, 2.565, 2.833, 3.045}, {0.50, 0.50, 0.50, 0.50, 0.50}},
    {'K', {0.788, 1.163, 1.435, 1.649, 1.825}, {0.35, 0.35, 0.35, 0.35, 0.35}},
};

}  // namespace

std::optional<OddsDistribution> DefaultOdds(const std::string& type, int popularity) {
  if (type.size() != 1 || popularity < 1 || popularity > 5) return std::nullopt;
  for (const TypeOdds& row : kDefaultOdds) {
    if (row.Type == type[0]) {
      // The check at the top keeps k within 0 to 4, the bounds of both arrays.
      const std::size_t k = static_cast<std::size_t>(popularity - 1);
      return OddsDistribution{OddsDistribution::Kind::kLognormal, row.Mu[k], row.Sigma[k]};
    }
  }
  return std::nullopt;
}

// The median of a lognormal is exp(mu): T at popularity 1 gives exp(0.956), written as 2.6. A
// combination without default odds gives an empty string.
std::string DefaultOddsName(const std::string& type, int popularity) {
  const std::optional<OddsDistribution> odds = DefaultOdds(type, popularity);
  if (!odds) return {};
  // 既定のオッズ (仮定)
  return "\xE6\x97\xA2\xE5\xAE\x9A\xE3\x81\xAE\xE3\x82\xAA\xE3\x83\x83\xE3\x82\xBA "
         "(\xE4\xBB\xAE\xE5\xAE\x9A) default odds, an assumption (not measured): lognormal(mu " +
         Fixed(odds->A, 3) + ", sigma " + Fixed(odds->B, 2) + "), median odds " +
         Fixed(std::exp(odds->A), 1) + " for " + type + " popularity " + std::to_string(popularity);
}

}  // namespace korvu::sim
