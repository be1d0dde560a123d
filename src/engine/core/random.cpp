/*
 * Draws every number from one shared generator: InitState spreads a seed over its four words and
 * NextUInt steps them. The same seed and the same order of calls give the same numbers, so one
 * added draw shifts all that follow. Without InitState the fixed starting words apply.
 */
#include "engine/core/random.h"

namespace sg {

namespace {
struct RandomState {
  uint64_t seed = 0;
  uint32_t s[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x85A308D3u};
};
RandomState& randomState() {
  static RandomState s;
  return s;
}
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
inline uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::InitState(uint64_t seed) {
  RandomState& s = randomState();
  s.seed = seed;
  uint64_t x = seed;
  uint64_t a = SplitMix(x), b = SplitMix(x);
  s.s[0] = static_cast<uint32_t>(a);
  s.s[1] = static_cast<uint32_t>(a >> 32);
  s.s[2] = static_cast<uint32_t>(b);
  s.s[3] = static_cast<uint32_t>(b >> 32);
  // From an all-zero state the generator would return 0 forever.
  if ((s.s[0] | s.s[1] | s.s[2] | s.s[3]) == 0) s.s[0] = 1;
}

uint64_t Random::seed() { return randomState().seed; }

uint32_t Random::NextUInt() {
  // xoshiro128**
  uint32_t* s = randomState().s;
  uint32_t result = Rotl(s[1] * 5, 7) * 9;
  uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  return result;
}

// 24 bits fit a float exactly, and dividing by 2^24 - 1 lets the result reach 1.
float Random::value() { return static_cast<float>(NextUInt() >> 8) / static_cast<float>((1u << 24) - 1); }

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int Random::Range(int min, int max) {
  // Takes no draw, so the sequence stays where it was.
  if (max <= min) return min;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // For Range(1, 7) the span is 6, and a draw of 2^31 gives 3, so the result is 4.
  return static_cast<int>(min + static_cast<int64_t>((static_cast<uint64_t>(NextUInt()) * span) >> 32));
}

}  // namespace sg
