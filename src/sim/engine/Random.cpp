#include "sim/engine/Random.h"

#include <cmath>
#include <cstring>

namespace korvu::sim {
namespace {

uint64_t SplitMix64(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr double kLn2Hi = 6.93147180369123816490e-01;  // ln 2, upper bits
constexpr double kLn2Lo = 1.90821492927058770002e-10;  // the rest of ln 2

}  // namespace

RandomStream::RandomStream(uint64_t seed, uint64_t stream) {
  uint64_t mix = seed;
  const uint64_t seed_hash = SplitMix64(&mix);
  uint64_t state = seed_hash ^ (stream * 0xD1B54A32D192ED03ull);
  for (uint64_t& word : s_) word = SplitMix64(&state);
}

uint64_t RandomStream::Below(uint64_t n) {
  // Rejection of the top partial range.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
  uint64_t x;
  do {
    x = Next();
  } while (x >= limit);
  return x % n;
}

RandomStream::PolarTry RandomStream::DrawPolarTry() {
  PolarTry t;
  do {
    t.u = 2.0 * Uniform() - 1.0;
    t.v = 2.0 * Uniform() - 1.0;
    t.s = t.u * t.u + t.v * t.v;
  } while (t.s >= 1.0 || t.s == 0.0);
  return t;
}

double RandomStream::PolarFactor(double s) { return std::sqrt(-2.0 * PortableLog(s) / s); }

double RandomStream::Normal() {
  if (has_spare_) {
    has_spare_ = false;
    return spare_;
  }
  const PolarTry t = DrawPolarTry();
  const double factor = PolarFactor(t.s);
  spare_ = t.v * factor;
  has_spare_ = true;
  return t.u * factor;
}

void RandomStream::NormalsThenUniforms(int n, double* normals, double* uniforms) {
  // A try gives the normal of the call that drew it and, as the spare, the
  // next call's; the spare of the last try may be left for a later call.
  struct Pending {
    PolarTry t;
    int first, second;  // the calls taking u and v; second -1: v is the spare
  } pending[kMaxDrawsAtOnce];
  int tries = 0;
  bool spare_owed = false;  // the last try's v is the next call's normal
  for (int i = 0; i < n; ++i) {
    if (spare_owed) {
      pending[tries - 1].second = i;
      spare_owed = false;
    } else if (has_spare_) {
      has_spare_ = false;
      normals[i] = spare_;
    } else {
      pending[tries++] = Pending{DrawPolarTry(), i, -1};
      spare_owed = true;
    }
    uniforms[i] = Uniform();
  }
  for (int k = 0; k < tries; ++k) {
    const Pending& p = pending[k];
    const double factor = PolarFactor(p.t.s);
    normals[p.first] = p.t.u * factor;
    if (p.second >= 0) {
      normals[p.second] = p.t.v * factor;
    } else {
      spare_ = p.t.v * factor;
      has_spare_ = true;
    }
  }
}

// Both functions below use additions, multiplications, one division,
// exact scalings by powers of two and a table of exactly rounded constants,
// in an order fixed by the code (no fused multiply-add: see
// KORVU_MONEY_FLAGS), so that every platform rounds every step alike.

double PortableLog(double x) {
  if (!(x > 0)) return -INFINITY;
  if (std::isinf(x)) return x;
  // x = m * 2^e with m in [sqrt(1/2), sqrt(2)), read off the bits (exact).
  int e = 0;
  if (x < 0x1.0p-1022) {  // subnormal: scaled into the normal range first
    x *= 0x1.0p54;
    e = -54;
  }
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  e += static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  bits = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;  // [1, 2)
  double m;
  std::memcpy(&m, &bits, sizeof m);
  if (m >= 1.41421356237309504880) {
    m *= 0.5;
    ++e;
  }
  // log m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...), s = (m - 1) / (m + 1),
  // |s| < 0.1716: the terms up to s^23 leave less than 1e-18 of it.
  const double s = (m - 1.0) / (m + 1.0);
  const double z = s * s;
  const double z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
  const double p0 = 0x1.5555555555555p-2 + z * 0x1.999999999999ap-3;  // 1/3, 1/5
  const double p1 = 0x1.2492492492492p-3 + z * 0x1.c71c71c71c71cp-4;  // 1/7, 1/9
  const double p2 = 0x1.745d1745d1746p-4 + z * 0x1.3b13b13b13b14p-4;  // 1/11, 1/13
  const double p3 = 0x1.1111111111111p-4 + z * 0x1.e1e1e1e1e1e1ep-5;  // 1/15, 1/17
  const double p4 = 0x1.af286bca1af28p-5 + z * 0x1.8618618618618p-5;  // 1/19, 1/21
  const double p = (p0 + z2 * p1) + z4 * (p2 + z2 * p3) + z8 * (p4 + z2 * 0x1.642c8590b2164p-5);  // 1/23
  const double twice = 2.0 * s;
  const double de = static_cast<double>(e);
  return de * kLn2Hi + (twice + (twice * z * p + de * kLn2Lo));
}

namespace {

// 2^(j/32), j = 0..31, each exactly rounded.
constexpr double kTwoToTheJ32[32] = {
    0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0,
};

}  // namespace

double PortableExp(double x) {
  if (std::isnan(x)) return x;
  if (x > 709.7) return INFINITY;
  if (x < -745.2) return 0.0;
  // x = (32 m + j) ln2/32 + r, |r| <= ln2/64: exp x = 2^m 2^(j/32) exp r.
  // Adding 1.5 * 2^52 rounds to a whole number (to nearest, ties to even)
  // whatever the platform's rounding functions do.
  constexpr double kShift = 0x1.8p52;
  const double n = (x * 0x1.71547652b82fep+5 + kShift) - kShift;  // x * 32/ln2, rounded
  const double r = (x - n * (kLn2Hi / 32)) - n * (kLn2Lo / 32);       // n * kLn2Hi/32 is exact
  const auto k = static_cast<int64_t>(n);
  const int j = static_cast<int>(k & 31);
  const int64_t m = (k - j) / 32;
  // exp r - 1 to within 4e-18 of exp r.
  const double r2 = r * r;
  const double q = r2 * (0.5 + r * 0x1.5555555555555p-3) +
                   (r2 * r2) * (0x1.5555555555555p-5 + r * 0x1.1111111111111p-7 + r2 * 0x1.6c16c16c16c17p-10);
  const double t = kTwoToTheJ32[j];
  const double y = t + t * (r + q);  // within [0.98, 2.02)
  if (m >= -1021 && m <= 1023) {
    // 2^m from its bits: an exact scaling.
    const uint64_t bits = static_cast<uint64_t>(m + 1023) << 52;
    double scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return y * scale;
  }
  return std::ldexp(y, static_cast<int>(m));
}

}  // namespace korvu::sim
