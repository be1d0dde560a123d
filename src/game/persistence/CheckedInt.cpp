#include "game/persistence/CheckedInt.h"

#include <chrono>

#include "engine/core/log.h"

namespace sg {

namespace {

uint32_t Rotate(uint32_t v) { return (v << 13) | (v >> 19); }

// Masks only need to differ between runs and holders, not to be unpredictable;
// the game's seeded Random is left alone so that seeded runs stay repeatable.
uint32_t NextMask() {
  static uint64_t state = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  state += 0x9E3779B97F4A7C15ull;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>(z ^ (z >> 31)) | 1u;
}

}  // namespace

CheckedInt::CheckedInt(int value) : mask_(NextMask()), hidden_(0), check_(0) { Set(value); }

void CheckedInt::Set(int value) {
  uint32_t v = static_cast<uint32_t>(value);
  hidden_ = v ^ mask_;
  check_ = ~v ^ Rotate(mask_);
}

int CheckedInt::Get() const {
  uint32_t v = hidden_ ^ mask_;
  uint32_t backup = ~(check_ ^ Rotate(mask_));
  if (v != backup) {
    if (!tampered_) Log::Warning("CheckedInt: value changed outside its setter; keeping the stored value");
    tampered_ = true;
    // The check copy is stored inverted, so a search for the plain value never lands on it.
    return static_cast<int>(backup);
  }
  return static_cast<int>(v);
}

}  // namespace sg
