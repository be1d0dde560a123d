// The one seeded random source for every draw the game makes, so a seeded
// headless run repeats exactly on every platform (own generator, own ranges).
#pragma once

#include <cstdint>

namespace sg {

class Random {
 public:
  static void InitState(uint64_t seed);
  static uint64_t seed();
  // [0, 1]
  static float value();
  // [min, max] for floats, [min, max) for ints (min when max <= min).
  static float Range(float min, float max);
  static int Range(int min, int max);
  static uint32_t NextUInt();
};

}  // namespace sg
