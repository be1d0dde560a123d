// An int kept in two differently masked copies, so that a memory editor
// changing one of them is noticed. It reads as a plain int; a change made
// behind its back is logged once and the value set last keeps being read.
#pragma once

#include <cstdint>

namespace sg {

class CheckedInt {
 public:
  CheckedInt(int value = 0);  // NOLINT: reads and assigns like an int
  CheckedInt(const CheckedInt& other) : CheckedInt(other.Get()) {}
  CheckedInt& operator=(const CheckedInt& other) {
    Set(other.Get());
    return *this;
  }
  CheckedInt& operator=(int value) {
    Set(value);
    return *this;
  }

  int Get() const;
  void Set(int value);
  operator int() const { return Get(); }  // NOLINT

  CheckedInt& operator+=(int d) {
    Set(Get() + d);
    return *this;
  }
  CheckedInt& operator-=(int d) {
    Set(Get() - d);
    return *this;
  }
  CheckedInt& operator++() { return *this += 1; }
  CheckedInt& operator--() { return *this -= 1; }

  // True once a change behind the setter's back was seen.
  bool tamperDetected() const { return tampered_; }

 private:
  uint32_t mask_;
  uint32_t hidden_;  // value ^ mask_
  uint32_t check_;   // ~value ^ Rotate(mask_)
  mutable bool tampered_ = false;
};

}  // namespace sg
