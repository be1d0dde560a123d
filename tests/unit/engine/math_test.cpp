#include <gtest/gtest.h>

#include "engine/math/math.h"

namespace sg {
namespace {

void ExpectVecNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathTest, EulerAppliesZThenXThenY) {
  // The nose (+z) pitched down by x = 90 then turned by y = 90 ends pointing down.
  ExpectVecNear(Quaternion::Euler(90, 90, 0) * Vector3::forward(), Vector3::down());
  // z first: the right axis rolled by z = 90 becomes up, then y = 90 leaves it up.
  ExpectVecNear(Quaternion::Euler(0, 90, 90) * Vector3::right(), Vector3::up());
  // Left-handed turns: +90 about y takes forward to right.
  ExpectVecNear(Quaternion::AngleAxis(90, Vector3::up()) * Vector3::forward(), Vector3::right());
}

TEST(MathTest, EulerAnglesRoundTripInto0To360) {
  struct Case {
    Vector3 in, out;
  } cases[] = {
      {{10, 20, 30}, {10, 20, 30}},
      {{-10, -20, -30}, {350, 340, 330}},
      {{0, 370, 0}, {0, 10, 0}},
      {{45, 180, 0}, {45, 180, 0}},
  };
  for (const Case& c : cases) {
    Vector3 e = Quaternion::Euler(c.in).EulerAngles();
    ExpectVecNear(e, c.out, 1e-2f);
    for (float v : {e.x, e.y, e.z}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 360.0f);
    }
  }
}

TEST(MathTest, LookAndFromToRotations) {
  Quaternion q = Quaternion::LookRotation({1, 0, 1});
  ExpectVecNear(q * Vector3::forward(), Vector3{1, 0, 1}.normalized());
  ExpectVecNear(q * Vector3::up(), Vector3::up());
  ExpectVecNear(Quaternion::FromToRotation(Vector3::up(), Vector3::right()) * Vector3::up(), Vector3::right());
  ExpectVecNear(Quaternion::FromToRotation(Vector3::up(), Vector3::down()) * Vector3::up(), Vector3::down());
  // Slerp halfway between identity and a quarter turn is an eighth turn.
  Quaternion half = Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 0.5f);
  EXPECT_NEAR(half.EulerAngles().y, 45.0f, 1e-3);
}

TEST(MathTest, MatricesInvertAndProject) {
  Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4});
  ExpectVecNear(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4({5, -6, 7})), {5, -6, 7}, 1e-3f);
  // A point straight ahead lands in the middle of the view, farther is deeper.
  Matrix4x4 p = Matrix4x4::Perspective(60, 9.0f / 16.0f, 0.3f, 1000);
  Vector3 near = p.MultiplyPoint({0, 0, 10}), far = p.MultiplyPoint({0, 0, 100});
  EXPECT_NEAR(near.x, 0, 1e-6);
  EXPECT_LT(near.z, far.z);
}

}  // namespace
}  // namespace sg
