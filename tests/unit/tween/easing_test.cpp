/*
 * Checks the easing curves at single points and over whole ranges, and the lookup of curves by
 * name. Evaluate turns elapsed time and duration into progress, where 0 is the start value and 1
 * the end, though back and elastic curves may leave that range on the way. Flash curves have their
 * own tests, because they read the two extra parameters as a flash count and a decay.
 */
#include "engine/tween/easing.h"

#include <gtest/gtest.h>

#include <string>

namespace sg {
namespace {

// Reference values computed independently from the textbook formulas.
TEST(Easing, ValuesInsideTheCurve) {
  struct Case {
    Ease ease;
    float time, duration, amplitude, period, expected;
  };
  // Only the ratio of time to duration matters in these curves: InCubic at 1 of 2 is 0.5 cubed,
  // 0.125. OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75.
  const Case cases[] = {
      {Ease::Linear, 0.5f, 1, kDefaultOvershoot, 0, 0.5f},
      {Ease::OutQuad, 0.5f, 1, kDefaultOvershoot, 0, 0.75f},
      {Ease::InOutQuad, 0.75f, 1, kDefaultOvershoot, 0, 0.875f},
      {Ease::InCubic, 1.0f, 2, kDefaultOvershoot, 0, 0.125f},
      {Ease::InOutSine, 0.25f, 1, kDefaultOvershoot, 0, 0.1464466f},
      {Ease::InCirc, 0.5f, 1, kDefaultOvershoot, 0, 0.1339746f},
      {Ease::OutExpo, 0.5f, 1, kDefaultOvershoot, 0, 0.96875f},
      {Ease::InBack, 0.5f, 1, kDefaultOvershoot, 0, -0.0876975f},
      {Ease::OutBounce, 0.5f, 1, kDefaultOvershoot, 0, 0.765625f},
      {Ease::OutElastic, 0.1f, 1, kDefaultOvershoot, 0, 1.8461398f},
      {Ease::InOutElastic, 0.25f, 1, 1.0f, 0.45f, 0.0119694f},
      {Ease::InOutElastic, 0.7f, 1, kDefaultOvershoot, 0, 0.9484067f},
      // The default period follows the duration: same shape at twice the length.
      {Ease::InOutElastic, 1.4f, 2, kDefaultOvershoot, 0, 0.9484067f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Evaluate(c.ease, c.time, c.duration, c.amplitude, c.period), c.expected, 2e-5f)
        << EaseName(c.ease) << " at " << c.time << "/" << c.duration;
  }
}

TEST(Easing, TimeOutsideTheTweenIsClampedAndZeroDurationIsTheEnd) {
  EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, -1.0f, 1.0f), 0.0f);
  EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 3.0f, 1.0f), 1.0f);
  // Time and duration are both zero here, so a plain division would give NaN; the result must be
  // the end value.
  EXPECT_FLOAT_EQ(Evaluate(Ease::InOutElastic, 0.0f, 0.0f), 1.0f);
}

TEST(Easing, FlashEndsOnStartForEvenCountsAndOnEndForOdd) {
  struct Case {
    float count;
    float end;
  };
  // Counts are rounded: the default 1.70158 is two flashes.
  const Case cases[] = {{1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {2.6f, 1}, {kDefaultOvershoot, 0}};
  for (Ease e : {Ease::Flash, Ease::InFlash, Ease::OutFlash, Ease::InOutFlash}) {
    for (const Case& c : cases) {
      for (float decay : {-1.0f, 0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(std::string(EaseName(e)) + " count " + std::to_string(c.count) + " decay " +
                     std::to_string(decay));
        EXPECT_NEAR(Evaluate(e, 0.0f, 1.5f, c.count, decay), 0.0f, 1e-6f);
        EXPECT_NEAR(Evaluate(e, 1.5f, 1.5f, c.count, decay), c.end, 1e-6f);
        // Samples 61 points, both ends included, since a decay of either sign must not push the
        // value outside 0 to 1.
        for (int i = 0; i <= 60; ++i) {
          float v = Evaluate(e, 1.5f * static_cast<float>(i) / 60.0f, 1.5f, c.count, decay);
          EXPECT_GE(v, -1e-6f);
          EXPECT_LE(v, 1.0f + 1e-6f);
        }
      }
    }
  }
}

TEST(Easing, FlashTurnsAtEvenSpacingAndDecayShrinksOneEnd) {
  // Four flashes over 2 s: turning points every 0.5 s, at 1, 0, 1, then 0.
  EXPECT_NEAR(Evaluate(Ease::Flash, 0.5f, 2.0f, 4, 0), 1.0f, 1e-6f);
  EXPECT_NEAR(Evaluate(Ease::Flash, 1.0f, 2.0f, 4, 0), 0.0f, 1e-6f);
  EXPECT_NEAR(Evaluate(Ease::Flash, 1.5f, 2.0f, 4, 0), 1.0f, 1e-6f);
  // Halfway to the first turning point, so halfway up.
  EXPECT_NEAR(Evaluate(Ease::Flash, 0.25f, 2.0f, 4, 0), 0.5f, 1e-6f);

  // Both times are peaks that reach 1 without decay. A positive decay lowers the later peak more,
  // a negative one the earlier.
  const float firstDecaying = Evaluate(Ease::Flash, 0.5f, 2.0f, 4, 1.0f);
  const float lastDecaying = Evaluate(Ease::Flash, 1.5f, 2.0f, 4, 1.0f);
  EXPECT_GT(firstDecaying, lastDecaying);
  EXPECT_LT(firstDecaying, 1.0f);

  const float firstGrowing = Evaluate(Ease::Flash, 0.5f, 2.0f, 4, -1.0f);
  const float lastGrowing = Evaluate(Ease::Flash, 1.5f, 2.0f, 4, -1.0f);
  EXPECT_LT(firstGrowing, lastGrowing);
}

TEST(Easing, NamesRoundTripAndIgnoreCase) {
  for (int i = 0; i < kEaseCount; ++i) {
    Ease e = static_cast<Ease>(i);
    ASSERT_FALSE(EaseName(e).empty());
    // Two curves sharing a name would fail here, as the name can lead back to only one of them.
    EXPECT_EQ(EaseFromName(EaseName(e)), e) << EaseName(e);
  }
  EXPECT_EQ(EaseFromName("inoutelastic"), Ease::InOutElastic);
  EXPECT_EQ(EaseFromName("OUTQUAD"), Ease::OutQuad);
  EXPECT_FALSE(EaseFromName("").has_value());
  // One letter too many must not match, so a prefix is not enough.
  EXPECT_FALSE(EaseFromName("OutQuadd").has_value());
  EXPECT_FALSE(EaseFromName("Spring").has_value());
}

}  // namespace
}  // namespace sg
