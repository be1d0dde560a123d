/*
 * Turns a tween's elapsed time into an eased fraction and maps curve names to enum values and
 * back. Evaluate clamps the time and normalises it to x in [0, 1], then computes the simple curves
 * in place and passes the bounce, elastic and flash curves to helpers. The last two parameters
 * change meaning with the curve family. The functions keep no state, so a result depends on the
 * arguments alone.
 */
#include "engine/tween/easing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/math/math.h"

namespace sg {

namespace {

constexpr float kTwoPi = Mathf::PI * 2.0f;
constexpr float kHalfPi = Mathf::PI * 0.5f;

// Four arcs of one parabola, each shifted to its own low point and raised so that neighbours meet
// at 1. For x = 0.5 the second arc applies: 0.5 - 1.5/2.75 is about -0.0455, its square times
// 7.5625 is 0.0156, and the result is 0.7656.
float OutBounce(float x) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (x < 1.0f / d) return n * x * x;
  if (x < 2.0f / d) { x -= 1.5f / d; return n * x * x + 0.75f; }
  if (x < 2.5f / d) { x -= 2.25f / d; return n * x * x + 0.9375f; }
  x -= 2.625f / d;
  return n * x * x + 0.984375f;
}

// Elastic curves work in the units of `duration` so that the period keeps
// its meaning (seconds) whatever the tween's length.
float ElasticShift(float& amplitude, float period) {
  // asin is undefined above 1, so a smaller amplitude is raised to 1, where the shift is a quarter
  // period. The parameter is a reference because the caller must scale its wave by the raised
  // value too.
  if (amplitude < 1.0f) {
    amplitude = 1.0f;
    return period / 4.0f;
  }
  return period / kTwoPi * std::asin(1.0f / amplitude);
}

// A sine that grows towards the end. The shift makes it arrive at exactly 1 for any amplitude; at
// the start the factor 2^-10 leaves a small remainder, which the early return for x <= 0 hides.
float InElastic(float t, float d, float a, float p) {
  float x = t / d;
  if (x <= 0.0f) return 0.0f;
  if (x >= 1.0f) return 1.0f;
  // Must come before the shift and the division by p. A 2 second tween gets a period of 0.6
  // seconds.
  if (p == 0.0f) p = d * 0.3f;
  float s = ElasticShift(a, p);
  x -= 1.0f;
  return -(a * std::pow(2.0f, 10.0f * x) * std::sin((x * d - s) * kTwoPi / p));
}

float OutElastic(float t, float d, float a, float p) {
  float x = t / d;
  if (x <= 0.0f) return 0.0f;
  if (x >= 1.0f) return 1.0f;
  if (p == 0.0f) p = d * 0.3f;
  float s = ElasticShift(a, p);
  return a * std::pow(2.0f, -10.0f * x) * std::sin((x * d - s) * kTwoPi / p) + 1.0f;
}

// Here x runs from 0 to 2 and is then centred on the middle. Both halves use the same wave and
// meet there at 0.5, the first growing and the second dying out.
float InOutElastic(float t, float d, float a, float p) {
  float x = t / (d * 0.5f);
  if (x <= 0.0f) return 0.0f;
  if (x >= 2.0f) return 1.0f;
  if (p == 0.0f) p = d * (0.3f * 1.5f);
  float s = ElasticShift(a, p);
  x -= 1.0f;
  float wave = std::sin((x * d - s) * kTwoPi / p);
  if (x < 0.0f) return -0.5f * (a * std::pow(2.0f, 10.0f * x) * wave);
  return a * std::pow(2.0f, -10.0f * x) * wave * 0.5f + 1.0f;
}

// Value at the k-th of the n+1 turning points of a flash (0 and n are the
// ends). Decay pulls the inner turning points toward the value the flash
// rests at: the final value late in the tween (decay > 0) or the start value
// early in it (decay < 0), so both ends stay exact.
float FlashTurn(int k, int n, float decay) {
  float base = (k % 2 == 1) ? 1.0f : 0.0f;
  if (k == 0 || k == n || decay == 0.0f) return base;
  float progress = static_cast<float>(k) / static_cast<float>(n);
  // Pulls more strongly the later the point. With n = 4 and decay 1, the peaks at k = 1 and k = 3
  // become 0.75 and 0.25.
  if (decay > 0.0f) {
    float rest = (n % 2 == 1) ? 1.0f : 0.0f;
    return base + (rest - base) * decay * progress;
  }
  // Mirror case: with n = 4 and decay -1, the same peaks become 0.25 and 0.75. Points with base 0
  // stay at 0.
  return base - base * (-decay) * (1.0f - progress);
}

// Splits the tween into n equal legs and blends between the turning points around x. With count 4,
// no decay and x = 0.3, pos is 1.2, so a plain Flash is 0.2 into the leg from 1 down to 0 and
// gives 0.8.
float FlashCurve(Ease ease, float x, float count, float decay) {
  int n = std::max(1, static_cast<int>(std::lround(count)));
  decay = Mathf::Clamp(decay, -1.0f, 1.0f);
  float pos = x * static_cast<float>(n);
  // At x = 1 pos equals n, which would start a leg past the end; the cap stays on the last leg
  // with u = 1.
  int seg = std::min(static_cast<int>(std::floor(pos)), n - 1);
  float u = pos - static_cast<float>(seg);
  // The variant shapes every leg separately, not the tween as a whole.
  switch (ease) {
    case Ease::InFlash: u = u * u; break;
    case Ease::OutFlash: u = u * (2.0f - u); break;
    case Ease::InOutFlash: u = u < 0.5f ? 2.0f * u * u : 1.0f - 2.0f * (1.0f - u) * (1.0f - u); break;
    default: break;
  }
  float from = FlashTurn(seg, n, decay), to = FlashTurn(seg + 1, n, decay);
  return from + (to - from) * u;
}

// Indexed by the enum's value, so the order must follow Ease exactly.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Linear",
    "InSine", "OutSine", "InOutSine",
    "InQuad", "OutQuad", "InOutQuad",
    "InCubic", "OutCubic", "InOutCubic",
    "InQuart", "OutQuart", "InOutQuart",
    "InQuint", "OutQuint", "InOutQuint",
    "InExpo", "OutExpo", "InOutExpo",
    "InCirc", "OutCirc", "InOutCirc",
    "InElastic", "OutElastic", "InOutElastic",
    "InBack", "OutBack", "InOutBack",
    "InBounce", "OutBounce", "InOutBounce",
    "Flash", "InFlash", "OutFlash", "InOutFlash",
};

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char ca = a[i], cb = b[i];
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
    if (ca != cb) return false;
  }
  return true;
}

}  // namespace

float Evaluate(Ease ease, float time, float duration, float overshootOrAmplitude, float period) {
  // Avoids dividing by zero and lands on x = 1.
  if (duration <= 0.0f) {
    time = 1.0f;
    duration = 1.0f;
  }
  time = Mathf::Clamp(time, 0.0f, duration);
  const float x = time / duration;
  const float s = overshootOrAmplitude;
  switch (ease) {
    case Ease::Linear: return x;
    case Ease::InSine: return 1.0f - std::cos(x * kHalfPi);
    case Ease::OutSine: return std::sin(x * kHalfPi);
    case Ease::InOutSine: return -0.5f * (std::cos(Mathf::PI * x) - 1.0f);
    case Ease::InQuad: return x * x;
    case Ease::OutQuad: return -x * (x - 2.0f);
    // The in-out pattern: y runs from 0 to 2, and the second half is the first one turned around.
    // For x = 0.75, y is 1.5, then 0.5, and the result is 0.875.
    case Ease::InOutQuad: {
      float y = x * 2.0f;
      if (y < 1.0f) return 0.5f * y * y;
      y -= 1.0f;
      return -0.5f * (y * (y - 2.0f) - 1.0f);
    }
    case Ease::InCubic: return x * x * x;
    case Ease::OutCubic: { float y = x - 1.0f; return y * y * y + 1.0f; }
    case Ease::InOutCubic: {
      float y = x * 2.0f;
      if (y < 1.0f) return 0.5f * y * y * y;
      y -= 2.0f;
      return 0.5f * (y * y * y + 2.0f);
    }
    case Ease::InQuart: return x * x * x * x;
    // An even power drops the minus sign of y, so the curve is negated here, unlike the cubic and
    // quintic ones.
    case Ease::OutQuart: { float y = x - 1.0f; return -(y * y * y * y - 1.0f); }
    case Ease::InOutQuart: {
      float y = x * 2.0f;
      if (y < 1.0f) return 0.5f * y * y * y * y;
      y -= 2.0f;
      return -0.5f * (y * y * y * y - 2.0f);
    }
    case Ease::InQuint: return x * x * x * x * x;
    case Ease::OutQuint: { float y = x - 1.0f; return y * y * y * y * y + 1.0f; }
    case Ease::InOutQuint: {
      float y = x * 2.0f;
      if (y < 1.0f) return 0.5f * y * y * y * y * y;
      y -= 2.0f;
      return 0.5f * (y * y * y * y * y + 2.0f);
    }
    // The exponential curves never reach their ends on their own; pin them.
    case Ease::InExpo: return x <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (x - 1.0f));
    case Ease::OutExpo: return x >= 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * x);
    case Ease::InOutExpo: {
      if (x <= 0.0f) return 0.0f;
      if (x >= 1.0f) return 1.0f;
      float y = x * 2.0f;
      if (y < 1.0f) return 0.5f * std::pow(2.0f, 10.0f * (y - 1.0f));
      return 0.5f * (2.0f - std::pow(2.0f, -10.0f * (y - 1.0f)));
    }
    case Ease::InCirc: return -(std::sqrt(1.0f - x * x) - 1.0f);
    case Ease::OutCirc: { float y = x - 1.0f; return std::sqrt(1.0f - y * y); }
    case Ease::InOutCirc: {
      float y = x * 2.0f;
      if (y < 1.0f) return -0.5f * (std::sqrt(1.0f - y * y) - 1.0f);
      y -= 2.0f;
      return 0.5f * (std::sqrt(std::max(0.0f, 1.0f - y * y)) + 1.0f);
    }
    case Ease::InElastic: return InElastic(time, duration, s, period);
    case Ease::OutElastic: return OutElastic(time, duration, s, period);
    case Ease::InOutElastic: return InOutElastic(time, duration, s, period);
    // Negative while x is below s / (s + 1). With s = 1.70158, x = 0.3 gives about -0.08.
    case Ease::InBack: return x * x * ((s + 1.0f) * x - s);
    case Ease::OutBack: { float y = x - 1.0f; return y * y * ((s + 1.0f) * y + s) + 1.0f; }
    case Ease::InOutBack: {
      // Each half is scaled by 0.5, which would shrink the overshoot. Raising 1.70158 to about
      // 2.595 doubles the dip to 0.2, so halving restores the usual 0.1.
      float k = s * 1.525f;
      float y = x * 2.0f;
      if (y < 1.0f) return 0.5f * (y * y * ((k + 1.0f) * y - k));
      y -= 2.0f;
      return 0.5f * (y * y * ((k + 1.0f) * y + k) + 2.0f);
    }
    // An "in" bounce is the "out" bounce with both time and value reversed.
    case Ease::InBounce: return 1.0f - OutBounce(1.0f - x);
    case Ease::OutBounce: return OutBounce(x);
    case Ease::InOutBounce:
      if (x < 0.5f) return 0.5f * (1.0f - OutBounce(1.0f - x * 2.0f));
      return 0.5f * OutBounce(x * 2.0f - 1.0f) + 0.5f;
    case Ease::Flash:
    case Ease::InFlash:
    case Ease::OutFlash:
    case Ease::InOutFlash: return FlashCurve(ease, x, overshootOrAmplitude, period);
  }
  return x;
}

std::optional<Ease> EaseFromName(std::string_view name) {
  for (int i = 0; i < kEaseCount; ++i) {
    if (EqualsIgnoreCase(name, kNames[static_cast<size_t>(i)])) return static_cast<Ease>(i);
  }
  return std::nullopt;
}

// A value outside the enum gives an empty view; otherwise the view points at static text and stays
// valid.
std::string_view EaseName(Ease ease) {
  auto i = static_cast<size_t>(ease);
  return i < kNames.size() ? kNames[i] : std::string_view{};
}

}  // namespace sg
