// A small seeded generator for the instrument's noise, untriggered phases and garbage, the
// same on every platform (the standard distributions are not), so that a test can make
// exactly the numbers that the instrument made.
#pragma once

#include <cmath>
#include <cstdint>

namespace sim {

class Random {
 public:
  // One independent stream per (seed, a, b): an acquisition and a channel, say.
  explicit Random(uint64_t seed, uint64_t a = 0, uint64_t b = 0)
      : state_(mix(mix(seed) ^ mix(a + 0x51ED27u) ^ mix(b * 0x9E3779B97F4A7C15ull + 7))) {}

  uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ull;
    return mix(state_);
  }
  // Uniform in [0, 1).
  double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  // Standard normal (Box-Muller).
  double gaussian() {
    double u1 = 1.0 - uniform();  // (0, 1]
    double u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }

 private:
  static uint64_t mix(uint64_t z) {  // splitmix64 finaliser
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t state_;
};

}  // namespace sim
