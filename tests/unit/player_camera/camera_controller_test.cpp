/*
 * Checks how the run camera reacts to game states and how it follows the avatar. A test builds an
 * avatar and a camera from plain game objects, passes a GameState to the controller, then advances
 * the engine and reads the transform, field of view and animator. Time moves in two ways: Frames
 * drives the field-of-view tween, while Steps gives one fixed step per frame and drives the pinned
 * position and the blended rotation. Tests that loop over cases build a fresh rig or reset the
 * shared one first, because position, rotation and tweens carry over between passes.
 */
#include "game/player/CameraController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "camera_fixture.h"
#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"

namespace sg::test {
namespace {

// Holds the Camera and Animator of the camera built last, so a test can inspect what the
// controller changed on them.
class CameraControllerTest : public CameraRigTest {
 protected:
  // "player" with its two camera points, as the avatar carries them.
  GameObject* MakeAvatar(Vector3 position, Vector3 pointLocal, Vector3 lookAtLocal) {
    // The player has neither rotation nor scale set, so a point's world position is simply the
    // player's position plus its local offset.
    GameObject* player = GameObject::Create("player");
    player->transform()->SetPosition(position);
    GameObject::Create("camerapoint", player->transform())->transform()->SetLocalPosition(pointLocal);
    GameObject::Create("cameralookat", player->transform())->transform()->SetLocalPosition(lookAtLocal);
    return player;
  }
  CameraController* MakeCamera(Vector3 position, float fov = 60.0f) {
    GameObject* go = GameObject::Create("main camera");
    go->SetTag("MainCamera");
    go->transform()->SetPosition(position);
    // Camera and Animator go on before the controller, so they are already there when it wakes on
    // the same object.
    cam = go->AddComponent<Camera>();
    cam->fieldOfView = fov;
    animator = go->AddComponent<Animator>();
    std::string error;
    // One state is enough here. The "Shop" parameter must be declared, since the state tests write
    // and read it by that name.
    auto controller = AnimatorController::FromJson(nlohmann::json::parse(R"({
        "defaultState": "Shots", "parameters": [{"name": "Shop", "type": "Bool"}],
        "states": [{"name": "Shots", "motion": {"length": 1}}]})"),
                                                   error);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a pointer.
    EXPECT_TRUE(controller) << error;
    animator->SetController(controller);
    return go->AddComponent<CameraController>();
  }
  Vector3 PointPosition() const { return Finder::Find("player/camerapoint")->transform()->position(); }

  // Both pointers are replaced by each MakeCamera call and belong to the game object. Once the rig
  // is destroyed they must not be used until the next call.
  Camera* cam = nullptr;
  Animator* animator = nullptr;
};

TEST_F(CameraControllerTest, EnteringIngameSnapsXAndTweensTheFieldOfViewOverHalfASecond) {
  // Widening and narrowing alike end on ingameFov exactly after 0.5 s.
  for (float startFov : {60.0f, 120.0f}) {
    SCOPED_TRACE(startFov);
    // Ends any tween left from the previous pass before a new camera is built.
    Tweens::KillAll();
    MakeAvatar({0, 0, 0}, {0, 3, -6}, {0, 0, 10});
    CameraController* rig = MakeCamera({4, 5, -6}, startFov);
    rig->OnGameStateChanged(GameState::Title);
    rig->OnGameStateChanged(GameState::Ingame);
    // No Steps call has run yet, so the position shows the state change alone and not the pinning
    // to the camera point.
    ExpectNear(rig->transform()->position(), {0, 5, -6}, "x is 0 at once, y and z kept");
    EXPECT_FALSE(animator->enabled()) << "the run camera is not animated";
    EXPECT_FLOAT_EQ(cam->fieldOfView, startFov) << "the tween starts at the next frame";

    Frames(15);  // a quarter of a second
    // Halfway, the value must have left the start and not yet reached 90. The one-degree margins
    // do not tie the test to a particular easing curve.
    EXPECT_GT(std::fabs(cam->fieldOfView - startFov), 1.0f);
    EXPECT_GT(std::fabs(cam->fieldOfView - 90.0f), 1.0f);
    Frames(14);  // 29/60 s: not there yet
    EXPECT_GT(std::fabs(cam->fieldOfView - 90.0f), 1e-3f);
    // Frame 31 is one past the nominal end at frame 30, which leaves room for rounding in the
    // summed frame times.
    Frames(2);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 90.0f);
    // Further frames show that the tween stays at its end value and neither overshoots nor
    // restarts.
    Frames(10);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 90.0f);

    // The next pass creates another "player", and a lookup by name must not meet this one.
    scene().DestroyImmediate(Finder::Find("player"));
    scene().DestroyImmediate(rig->gameObject());
  }
}

TEST_F(CameraControllerTest, EachStateSetsTheAnimatorAsItsShotsNeed) {
  // The expected values are read against a start of animator off and Shop true. A row of false and
  // true therefore means the state changed neither, while Title changes both.
  struct Case {
    GameState state;
    bool enabledAfter;
    bool shopAfter;
  } cases[] = {
      {GameState::Title, true, false},
      {GameState::Shop, false, true},  // the bool only; the animator is left as it was
      {GameState::GameOver, false, true},
      {GameState::GameContinueStandBy, false, true},
      {GameState::Option, false, true},
  };
  MakeAvatar({0, 0, 0}, {0, 3, -6}, {0, 0, 10});
  CameraController* rig = MakeCamera({2, 5, -6});
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    // Set again for every row, because Title turns the animator on and clears the bool, which
    // would otherwise leak into the rows after it.
    animator->SetEnabled(false);
    animator->SetBool("Shop", true);
    rig->transform()->SetPosition({2, 5, -6});
    rig->OnGameStateChanged(c.state);
    EXPECT_EQ(animator->enabled(), c.enabledAfter);
    EXPECT_EQ(animator->GetBool("Shop"), c.shopAfter);
    EXPECT_EQ(rig->gameState(), c.state);
    // The avatar's camera point is at {0, 3, -6}, so a camera still pinned to it would leave {2,
    // 5, -6} within these steps.
    Steps(3);
    ExpectNear(rig->transform()->position(), {2, 5, -6}, "outside a run the camera is not pinned");
  }
}

TEST_F(CameraControllerTest, DuringARunTheCameraKeepsTheAvatarsOffsetExactly) {
  for (bool freezeX : {false, true}) {
    SCOPED_TRACE(freezeX);
    GameObject* player = MakeAvatar({3, 10, 50}, {0, 2, -5}, {0, 0, 10});
    CameraController* rig = MakeCamera({0, 0, 0});
    rig->freezePositionX = freezeX;
    rig->OnGameStateChanged(GameState::Ingame);
    for (Vector3 at : {Vector3{3, 10, 50}, Vector3{-4, -20, 120}, Vector3{1.5f, -60, 300}}) {
      player->transform()->SetPosition(at);
      // One step suffices because the position is copied without smoothing. For the avatar at {-4,
      // -20, 120} the camera lands on {-4, -18, 115}, or on x 0 when x is frozen.
      Steps(1);
      Vector3 expected = at + Vector3{0, 2, -5};
      if (freezeX) expected.x = 0;
      ExpectNear(rig->transform()->position(), expected, "pinned to the camera point");
    }
    // The pinned step stops with the run; a continue snaps it once.
    rig->OnGameStateChanged(GameState::GameContinueStandBy);
    player->transform()->SetPosition({2, -80, 400});
    Steps(2);
    // A camera still pinned would be at 400 - 5 = 395. It should have stayed at 295, where the
    // last step of the run left it.
    EXPECT_NE(rig->transform()->position().z, 395.0f);
    rig->Reset();
    // The expected x is 2 in both passes, so freezePositionX limits the pinned step but not Reset.
    ExpectNear(rig->transform()->position(), {2, -78, 395}, "Reset moves to the camera point as it is");
    scene().DestroyImmediate(player);
    scene().DestroyImmediate(rig->gameObject());
  }
}

TEST_F(CameraControllerTest, RotationIsANormalisedLinearBlendTowardsTheLookAtPoint) {
  // The look-at point lies straight to the right: the wanted rotation is 90 degrees of yaw.
  // A normalised blend with weight t from identity turns by 2·atan2(t·sin45°, 1 − t + t·cos45°),
  // which is less than a spherical blend's t·90°.
  struct Case {
    // The weight t of one step is smoothing times the 0.02 s step: 0.5 gives 0.01 and 12.5 gives
    // 0.25.
    float smoothing;
    float expectedDegrees;
  } cases[] = {
      {0.5f, 2.0f * std::atan2(0.01f * 0.70710678f, 0.99f + 0.01f * 0.70710678f) * Mathf::Rad2Deg},  // 0.813
      {12.5f, 2.0f * std::atan2(0.25f * 0.70710678f, 0.75f + 0.25f * 0.70710678f) * Mathf::Rad2Deg}, // 21.60
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.smoothing);
    // With a zero point offset the camera sits on the avatar, so the direction to the look-at
    // point stays exactly +x while it turns.
    GameObject* player = MakeAvatar({0, 0, 0}, {0, 0, 0}, {10, 0, 0});
    CameraController* rig = MakeCamera({0, 0, 0});
    rig->rotationSmoothing = c.smoothing;
    rig->OnGameStateChanged(GameState::Ingame);
    long long before = Time::fixedStepCount();
    Steps(1);
    // The expected angle holds for a single blend. A second fixed step would turn the camera
    // further and make the comparison meaningless.
    ASSERT_EQ(Time::fixedStepCount() - before, 1);
    Quaternion q = rig->transform()->rotation();
    EXPECT_NEAR(AngleBetween(q, Quaternion::identity()), c.expectedDegrees, 1e-3f);
    Vector3 e = q.EulerAngles();
    EXPECT_NEAR(e.x, 0.0f, 1e-3f);
    EXPECT_NEAR(e.z, 0.0f, 1e-3f);
    EXPECT_NEAR(e.y, c.expectedDegrees, 1e-3f) << "turning right, about up only";
    // Many steps later it faces the look-at point.
    Steps(c.smoothing > 1 ? 200 : 2000);
    ExpectNear(rig->transform()->forward(), {1, 0, 0}, "settled", 1e-3f);
    scene().DestroyImmediate(player);
    scene().DestroyImmediate(rig->gameObject());
  }
}

TEST_F(CameraControllerTest, ACameraWokenBeforeTheAvatarFindsItsPointsWhenItStarts) {
  // The camera is deliberately built first, so no "player" exists when the controller wakes and
  // the points can only be found later.
  CameraController* rig = MakeCamera({0, 0, 0});
  MakeAvatar({1, 2, 3}, {0, 2, -5}, {0, 0, 10});
  rig->OnGameStateChanged(GameState::Ingame);
  Steps(1);
  ExpectNear(rig->transform()->position(), {1, 4, -2}, "pinned after Start found the points");
}

TEST_F(CameraControllerTest, WithoutTheAvatarPointsTheCameraWarnsAndStaysPut) {
  // Opened before the camera is built, so a warning logged while the component wakes or starts is
  // caught too.
  Log::Capture cap;
  CameraController* rig = MakeCamera({1, 2, 3});
  rig->OnGameStateChanged(GameState::Ingame);
  Steps(3);
  // Reset has no point to jump to either, and must leave the camera where it is.
  rig->Reset();
  ExpectNear(rig->transform()->position(), {0, 2, 3}, "only the state's own x snap");
  EXPECT_TRUE(cap.Contains(LogLevel::Warning, "CameraController: \"player/camerapoint\" or \"player/cameralookat\" is missing; the camera stays put"));
}

}  // namespace
}  // namespace sg::test
