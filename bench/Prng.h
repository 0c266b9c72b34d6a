#pragma once

#include <cstdint>
#include <string_view>

namespace tavlo::demo {

// xoshiro256** seeded through splitmix64: fast, and the same numbers on every platform, so
// the generated data are identical byte for byte from run to run.
class Prng {
 public:
  explicit Prng(std::uint64_t seed) {
    for (std::uint64_t& word : m_state) {
      seed += 0x9E3779B97F4A7C15ull;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      word = z ^ (z >> 31);
    }
  }

  std::uint64_t next() {
    const std::uint64_t result = rotl(m_state[1] * 5, 7) * 9;
    const std::uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = rotl(m_state[3], 45);
    return result;
  }

  // A whole number in [low, high], both included (high >= low).
  std::int64_t between(std::int64_t low, std::int64_t high) {
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<std::int64_t>(next() % span);  // the bias is far below anything visible here
  }

  // True with probability `chance`.
  bool chance(double chance) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < chance; }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t m_state[4];
};

// FNV-1a of a name, to give every patient its own stream of numbers.
constexpr std::uint64_t seedOf(std::string_view name, std::uint64_t base) {
  std::uint64_t hash = 0xCBF29CE484222325ull ^ base;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

}  // namespace tavlo::demo
