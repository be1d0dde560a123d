// Easing curves for tweens: the standard in/out families plus a "flash" family
// that bounces between the start and the end value a given number of times.
#pragma once

#include <optional>
#include <string_view>

namespace sg {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InElastic, OutElastic, InOutElastic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
  Flash, InFlash, OutFlash, InOutFlash,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutFlash) + 1;
inline constexpr float kDefaultOvershoot = 1.70158f;

// The eased fraction (0 at time 0, 1 at `duration` for all but the flash
// family; the back and elastic curves leave [0, 1] on the way).
// `time` is clamped to [0, duration]; a duration <= 0 evaluates the end.
//
// overshootOrAmplitude: back curves: the overshoot (1.70158 is the usual ~10%);
//   elastic curves: the amplitude (values below 1 act as 1);
//   flash family: the number of flashes, rounded, at least 1.
// period: elastic curves: the oscillation period in the units of `duration`
//   (0: duration * 0.3, or duration * 0.45 for InOutElastic);
//   flash family: the decay in [-1, 1]: 0 every flash reaches the far value,
//   1 the flashes die out toward the end of the tween, -1 they grow from
//   nothing at its start.
// Flash family: with an odd count the curve ends at 1, with an even count
// at 0; it turns between 0 and 1 (less with decay) count - 1 times.
float Evaluate(Ease ease, float time, float duration, float overshootOrAmplitude = kDefaultOvershoot,
               float period = 0.0f);

// "InOutElastic" -> Ease::InOutElastic. Letter case is ignored (prefab data).
std::optional<Ease> EaseFromName(std::string_view name);
std::string_view EaseName(Ease ease);

}  // namespace sg
