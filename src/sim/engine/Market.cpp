#include "sim/engine/Market.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/Convert.h"
#include "ledger/MoneyRules.h"

namespace korvu::sim {
namespace {

constexpr const char* kMiss = "0.0";

// The standard normal distribution function.
double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Probability that the distribution falls below x.
double Below(const OddsDistribution& d, double x) {
  if (d.Kind == OddsDistribution::Kind::kLognormal) {
    if (x <= 0) return 0;
    if (d.B == 0) return std::log(x) > d.A ? 1 : 0;
    return Phi((std::log(x) - d.A) / d.B);
  }
  if (d.B == d.A) return x > d.A ? 1 : 0;
  return std::clamp((x - d.A) / (d.B - d.A), 0.0, 1.0);
}

}  // namespace

double PoolReturnRate(const std::string& type) {
  if (type == "T" || type == "F") return 0.80;
  if (type == "W" || type == "U" || type == "K") return 0.775;
  return 0;
}

namespace {

// The drawn odds in tenths: rounded (halves away from zero), at least 11,
// at most 99,999,999.
long long OddsTenths(double odds) {
  const double scaled = std::min(odds, 1e9) * 10.0;
  long long tenths;
  if (scaled >= 0 && scaled < 1e10) {
    // llround's value for a positive number: the whole part, and one more
    // from a half up (scaled - whole is exact below 2^52).
    tenths = static_cast<long long>(scaled);
    if (scaled - static_cast<double>(tenths) >= 0.5) ++tenths;
  } else {
    tenths = std::llround(scaled);
  }
  if (!(tenths >= 11)) tenths = 11;  // also for NaN
  if (tenths > 99999999) tenths = 99999999;
  return tenths;
}

// The text of odds in tenths: "%lld.%lld" of the whole and the tenth,
// written into *out in place (no more than 10 characters: within the
// string's own short buffer).
void PutTenthsText(long long tenths, std::string* out) {
  uint32_t whole = static_cast<uint32_t>(tenths / 10);
  std::size_t digits = 1;
  for (uint32_t rest = whole; rest >= 10; rest /= 10) ++digits;
  if (out->size() != digits + 2) out->resize(digits + 2);
  char* at = out->data() + digits + 2;
  *--at = static_cast<char>('0' + tenths % 10);
  *--at = '.';
  do {
    *--at = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
}

// The value of odds in tenths as the pass converts their text (StrToFloat:
// its digits, a whole number, divided by 10 once in extended precision).
Extended TenthsValue(long long tenths) { return static_cast<Extended>(tenths) / 10.0L; }

// The values of the odds drawn most (below 102.4), worked out once by that
// same division: a race then loads its odds' value instead of waiting for an
// extended division.
class CommonTenths {
 public:
  static constexpr long long kCount = 1024;
  CommonTenths() {
    for (long long t = 0; t < kCount; ++t) {
      values_[t] = TenthsValue(t);
      odds_[t] = static_cast<double>(values_[t]);
    }
  }
  static bool Holds(long long tenths) { return tenths < kCount; }
  Extended Value(long long tenths) const { return values_[tenths]; }
  double Odds(long long tenths) const { return odds_[tenths]; }

 private:
  Extended values_[kCount];
  double odds_[kCount];
};
const CommonTenths common_tenths;

}  // namespace

std::string OddsText(double odds) {
  std::string text;
  PutTenthsText(OddsTenths(odds), &text);
  return text;
}

double OddsValue(const std::string& text) {
  Extended value = 0;
  if (!TryStrToFloat(text, '.', &value)) return 0;
  return static_cast<double>(value);
}

void DrawDay(const RaceModel& model, int races_per_day, RandomStream& random,
             std::vector<Race>* day) {
  if (model.Kind == RaceModel::Kind::kBootstrap) {
    *day = model.Days[random.Below(model.Days.size())];
    return;
  }
  // The races of the day before are written over in place: their texts keep
  // their storage.
  day->resize(static_cast<std::size_t>(races_per_day));
  // The draws first, a few races at a time, in the stream's order (a race's
  // odds, then its hit draw), apart from the texts: the arithmetic of one
  // race does not wait for the one before it.
  constexpr std::size_t kBatch = 12;
  static_assert(kBatch <= RandomStream::kMaxDrawsAtOnce);
  double drawn[kBatch], hit_draw[kBatch];
  const bool market = model.Kind == RaceModel::Kind::kMarket;
  for (std::size_t first = 0; first < day->size(); first += kBatch) {
    const std::size_t n = std::min(kBatch, day->size() - first);
    if (model.Odds.Kind == OddsDistribution::Kind::kLognormal) {
      double normal[kBatch];
      random.NormalsThenUniforms(static_cast<int>(n), normal, hit_draw);
      for (std::size_t i = 0; i < n; ++i) drawn[i] = PortableExp(model.Odds.A + model.Odds.B * normal[i]);
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        drawn[i] = model.Odds.A + (model.Odds.B - model.Odds.A) * random.Uniform();
        hit_draw[i] = random.Uniform();
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      Race& race = (*day)[first + i];
      race.Day.clear();
      race.Line = 0;
      const long long tenths = OddsTenths(drawn[i]);
      PutTenthsText(tenths, &race.Odds);
      // The odds text's value as the pass converts it; the result is that
      // same text or a miss.
      const bool common = CommonTenths::Holds(tenths);
      const Extended value = common ? common_tenths.Value(tenths) : TenthsValue(tenths);
      const double odds = common ? common_tenths.Odds(tenths) : static_cast<double>(value);
      const double p = market ? model.ReturnRate / odds : model.HitRate;
      const bool hit = hit_draw[i] < p;
      if (hit) {
        race.Result = race.Odds;
      } else if (race.Result != kMiss) {
        race.Result = kMiss;
      }
      race.Values.Ready = race.Values.Plain = true;
      race.Values.Odds = odds;
      race.Values.Result = hit ? value : 0.0L;
      race.Values.Code = hit ? ResultCodeOf(race.Result) : ResultCode::kMiss;
    }
  }
}

double LeastOdds(const OddsDistribution& d) {
  const double lowest = d.Kind == OddsDistribution::Kind::kUniform ? d.A
                        : d.B == 0                                   ? PortableExp(d.A)
                                                                     : 0;
  return static_cast<double>(OddsTenths(lowest)) / 10.0;
}

double MeanOdds(const OddsDistribution& d) {
  // The mass of each tenth k/10 is the distribution between (k - 0.5)/10
  // and (k + 0.5)/10; 1.1 takes everything below 1.15. Past 1,000 the
  // rounding no longer matters and the tail's mean is taken whole.
  double mean = 1.1 * Below(d, 1.15);
  for (int k = 12; k <= 10000; ++k) {
    mean += k / 10.0 * (Below(d, (k + 0.5) / 10) - Below(d, (k - 0.5) / 10));
  }
  const double cut = 1000.05;
  if (d.Kind == OddsDistribution::Kind::kLognormal) {
    if (d.B > 0) {
      mean += std::exp(d.A + d.B * d.B / 2) * Phi((d.A + d.B * d.B - std::log(cut)) / d.B);
    } else if (std::exp(d.A) > cut) {
      mean += std::exp(d.A);
    }
  } else if (d.B > cut) {
    const double lo = std::max(d.A, cut);
    mean += (d.B == d.A ? 1.0 : (d.B - lo) / (d.B - d.A)) * (lo + d.B) / 2;
  }
  return mean;
}

double ModelReturn(const RaceModel& model) {
  switch (model.Kind) {
    case RaceModel::Kind::kMarket: return model.ReturnRate;
    case RaceModel::Kind::kHitRate: return model.HitRate * MeanOdds(model.Odds);
    case RaceModel::Kind::kBootstrap: {
      std::vector<Race> all;
      for (const auto& day : model.Days) all.insert(all.end(), day.begin(), day.end());
      return ReturnOfRaces(all).Mean;
    }
  }
  return 0;
}

FileReturn ReturnOfRaces(const std::vector<Race>& races) {
  FileReturn f;
  double sum = 0, sum2 = 0;
  for (const Race& r : races) {
    if (r.Odds == "0.0") continue;  // nothing staked
    Extended value = 0;
    if (!TryStrToFloat(r.Result, '.', &value)) continue;
    double back;
    if (value > 0.9L) {
      back = static_cast<double>(value);
      ++f.Hits;
    } else if (ResultCodeOf(r.Result) == ResultCode::kMiss) {
      back = 0;
    } else {
      continue;
    }
    ++f.Judged;
    sum += back;
    sum2 += back * back;
  }
  if (f.Judged == 0) return f;
  const double n = static_cast<double>(f.Judged);
  f.Mean = sum / n;
  const double var = f.Judged > 1 ? std::max(0.0, (sum2 - sum * f.Mean) / (n - 1)) : 0;
  f.StdError = std::sqrt(var / n);
  return f;
}

}  // namespace korvu::sim
