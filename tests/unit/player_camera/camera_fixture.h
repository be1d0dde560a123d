// A headless engine with physics and input, and clean scene-lookup caches.
#pragma once

#include <string>

#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/math/math.h"
#include "engine/physics/physics.h"
#include "game/util/Finder.h"
#include "support/engine_fixture.h"

namespace sg::test {

class CameraRigTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_.AddModule(&input_);
    engine_.AddModule(&world_);
    // The caches live for the process; objects of earlier tests are gone.
    Finder::dicObject().clear();
    Finder::dicType().clear();
  }
  void TearDown() override {
    engine_.RemoveModule(&world_);
    engine_.RemoveModule(&input_);
    EngineTest::TearDown();
  }
  void PlayScript(const std::string& text) {
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.Parse(text, error)) << error;
    input_.Play(s);
  }
  // Frames of exactly one fixed step each.
  void Steps(int n) { Frames(n, 0.02); }

  InputModule input_;
  PhysicsWorld world_;
};

inline void ExpectNear(Vector3 a, Vector3 b, const std::string& what, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

// Angle between two rotations in degrees, sign-insensitive.
inline float AngleBetween(Quaternion a, Quaternion b) {
  float d = std::fabs(Quaternion::Dot(a.normalized(), b.normalized()));
  return std::acos(std::min(d, 1.0f)) * 2.0f * Mathf::Rad2Deg;
}

}  // namespace sg::test
