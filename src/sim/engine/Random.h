// Random streams of korvu-sim, the same on every platform.
//
// A stream is xoshiro256** seeded through SplitMix64 from the run's seed and
// the stream's index alone (a season's index in a simulation), so a season's
// races depend on neither the number of threads nor the order in which the
// seasons run. The normal draw and the logarithm and exponential it needs
// are computed here from additions, multiplications, divisions and square
// roots only (all exactly rounded under IEEE 754), not from the C library,
// whose last bits differ between Linux and Windows: the same seed gives the
// same seasons on both.
#pragma once

#include <cstdint>

namespace korvu::sim {

class RandomStream {
 public:
  RandomStream(uint64_t seed, uint64_t stream);
  // Defined here, so that a loop of draws keeps the state in registers.
  uint64_t Next() {
    const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
  }
  // In [0, 1), 53 random bits.
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Normal();   // standard normal (Marsaglia's polar method)
  // The draws of n calls of "a Normal(), then a Uniform()" (n at most
  // kMaxDrawsAtOnce), the same numbers from the same state: every uniform
  // is drawn first, in the order those calls draw them, and the normals'
  // logarithms and roots are worked out afterwards, where the processor
  // overlaps them instead of waiting on each try of the polar method.
  static constexpr int kMaxDrawsAtOnce = 16;
  void NormalsThenUniforms(int n, double* normals, double* uniforms);
  // A whole number in [0, n), n > 0, without modulo bias.
  uint64_t Below(uint64_t n);

 private:
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  // The polar method's accepted try: u and v in (-1, 1), s = u^2 + v^2 in
  // (0, 1); and the factor that makes u and v two standard normals.
  struct PolarTry {
    double u, v, s;
  };
  PolarTry DrawPolarTry();
  static double PolarFactor(double s);
  uint64_t s_[4];
  double spare_ = 0;
  bool has_spare_ = false;
};

// Natural logarithm (x > 0) and exponential, to within a few units in the
// last place, computed the same way on every platform.
double PortableLog(double x);
double PortableExp(double x);

}  // namespace korvu::sim
