/*
 * Checks the short camera shake played when the avatar lands after a slope. Contacts are fed
 * straight into the avatar collider's collisionEntered event, and a shake is seen by ShakeCamera
 * being active while its local position moves around a rest position. A slope contact arms the
 * shake, the next contact with other ground plays and disarms it, and the object is inactive again
 * once the shake ends.
 */
#include "game/player/LandingShake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera_fixture.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/scene/game_object.h"

namespace sg::test {
namespace {

// Builds the two objects LandingShake looks for, a "player" with a SphereCollider and a
// "ShakeCamera" under "main camera", before adding the component itself.
class LandingShakeTest : public CameraRigTest {
 protected:
  void SetUp() override {
    CameraRigTest::SetUp();
    GameObject* player = GameObject::Create("player");
    avatarCollider = player->AddComponent<SphereCollider>();
    GameObject* mainCamera = GameObject::Create("main camera");
    shakeCamera = GameObject::Create("ShakeCamera", mainCamera->transform());
    // Set before LandingShake is added, so the component meets the camera already at rest.
    shakeCamera->transform()->SetLocalPosition(rest);
    shake = mainCamera->AddComponent<LandingShake>();
  }
  // What the avatar's collider reports when it begins touching a piece with this tag.
  void Touch(const std::string& tag) {
    GameObject* piece = GameObject::Create("piece");
    piece->SetTag(tag);
    Collision c;
    c.gameObject = piece;
    // Calls the listeners directly, so no physics step or real contact is needed. The piece is
    // destroyed right afterwards, so a listener may use it only during the call.
    avatarCollider->collisionEntered.Invoke(c);
    scene().DestroyImmediate(piece);
  }

  // Not zero on any axis, so a shake that ended at the local origin would be noticed.
  const Vector3 rest{0.5f, -1.0f, 2.0f};
  SphereCollider* avatarCollider = nullptr;
  GameObject* shakeCamera = nullptr;
  LandingShake* shake = nullptr;
};

TEST_F(LandingShakeTest, OnlyTheFirstContactAfterASlopeShakes) {
  struct Case {
    std::vector<const char*> contacts;
    int shakes;
  } cases[] = {
      {{"GroundSlope", "GroundA"}, 1},                 // landing after a jump
      {{"GroundA"}, 0},                                // no slope before it
      {{"Ground", "GroundB", "GroundC"}, 0},
      {{"GroundSlope", "GroundSlope", "Ground"}, 1},   // two slopes keep it armed
      {{"GroundSlope", "GroundB", "GroundC"}, 1},      // disarmed by the shake
      {{"GroundSlope", "GroundA", "GroundSlope", "GroundB"}, 2},
      {{"GroundSlope"}, 0},
  };
  EXPECT_FALSE(shakeCamera->activeSelf()) << "inactive from creation";
  for (const Case& c : cases) {
    std::string trace;
    for (const char* t : c.contacts) trace += std::string(t) + " ";
    SCOPED_TRACE(trace);
    // Disarms the shake between rows. A row that ends on a slope, like the last one, would
    // otherwise arm whichever row follows it.
    shake->shakeMode = false;
    int shakes = 0;
    for (const char* tag : c.contacts) {
      Touch(tag);
      // Read before any frame runs, so a landing must activate the camera within the contact event
      // itself.
      if (shakeCamera->activeSelf()) ++shakes;
      Frames(20);  // a third of a second: every shake is over
      EXPECT_FALSE(shakeCamera->activeSelf()) << "deactivated when the shake completes";
      ExpectNear(shakeCamera->transform()->localPosition(), rest, "back at rest");
    }
    EXPECT_EQ(shakes, c.shakes);
  }
}

TEST_F(LandingShakeTest, TheShakeMovesTheCameraForAFifthOfASecondInItsPlane) {
  Touch("GroundSlope");
  Touch("GroundA");
  ASSERT_TRUE(shakeCamera->activeSelf());
  bool moved = false;
  for (int frame = 0; frame < 11; ++frame) {  // 11/60 s < 0.2 s
    Frames(1);
    Vector3 p = shakeCamera->transform()->localPosition();
    // Collected over all frames, because a shake may pass close to rest in a single one.
    moved = moved || (p - rest).magnitude() > 1e-3f;
    EXPECT_FLOAT_EQ(p.z, rest.z) << "strength has no z";
    // The offset stays within 0.5 on x and y; the small extra allows for float rounding.
    EXPECT_LE(std::fabs(p.x - rest.x), 0.5f + 1e-4f);
    EXPECT_LE(std::fabs(p.y - rest.y), 0.5f + 1e-4f);
    EXPECT_TRUE(shakeCamera->activeSelf());
  }
  EXPECT_TRUE(moved);
  // 13 frames are about 0.217 s, just past the end of the shake.
  Frames(2);
  EXPECT_FALSE(shakeCamera->activeSelf());
  ExpectNear(shakeCamera->transform()->localPosition(), rest, "ends where it started");
}

TEST_F(LandingShakeTest, ALandingDuringAShakeStartsTheNextOneFromRest) {
  Touch("GroundSlope");
  Touch("GroundA");
  Frames(4);
  // Makes sure the second landing really interrupts a displaced camera. If the next shake took
  // this position as its rest, the last check would show the drift.
  ASSERT_GT((shakeCamera->transform()->localPosition() - rest).magnitude(), 1e-4f) << "mid-shake";
  Touch("GroundSlope");
  Touch("GroundB");
  EXPECT_TRUE(shakeCamera->activeSelf());
  Frames(20);
  EXPECT_FALSE(shakeCamera->activeSelf());
  ExpectNear(shakeCamera->transform()->localPosition(), rest, "no drift from the interrupted shake");
}

using LandingShakeMissingTest = CameraRigTest;

TEST_F(LandingShakeMissingTest, WithoutItsObjectsItWarnsOnce) {
  Log::Capture cap;
  // Neither "player" nor "ShakeCamera" exists here, which is why this test uses the plain rig
  // fixture.
  GameObject::Create("main camera")->AddComponent<LandingShake>();
  // Two frames, so a warning repeated every frame would be counted more than once.
  Frames(2);
  EXPECT_EQ(cap.Count("LandingShake: \"main camera/ShakeCamera\" is missing; landings do not shake"), 1);
  EXPECT_EQ(cap.Count("LandingShake: no SphereCollider on \"player\"; landings are not heard"), 1);
}

}  // namespace
}  // namespace sg::test
