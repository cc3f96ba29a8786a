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
  uint64_t Next();
  double Uniform();  // in [0, 1), 53 random bits
  double Normal();   // standard normal (Marsaglia's polar method)
  // A whole number in [0, n), n > 0, without modulo bias.
  uint64_t Below(uint64_t n);

 private:
  uint64_t s_[4];
  double spare_ = 0;
  bool has_spare_ = false;
};

// Natural logarithm (x > 0) and exponential, to within a few units in the
// last place, computed the same way on every platform.
double PortableLog(double x);
double PortableExp(double x);

}  // namespace korvu::sim
