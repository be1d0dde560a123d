/*
 * Checks that a model turns only while it is dragged by a press that began on it. Scripted pointer
 * events are played through the input module, and the model's local rotation is compared with the
 * yaw expected for the pixels moved. The number opening each script line is its frame, so the
 * count given to Frames decides which events have happened when a check runs.
 */
#include "game/player/ObjectRotationY.h"

#include <gtest/gtest.h>

#include <string>

#include "camera_fixture.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"

namespace sg::test {
namespace {

// The main camera at the origin looks along +z at a 2-unit box 10 units away;
// the null screen is 540x960, so the box covers its centre (270, 480).
class ObjectRotationYTest : public CameraRigTest {
 protected:
  void SetUp() override {
    CameraRigTest::SetUp();
    GameObject* cam = GameObject::Create("main camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->fieldOfView = 60.0f;
    model = GameObject::Create("Rotation");
    model->transform()->SetPosition({0, 0, 10});
    // The tilt makes the order of rotations visible: turning about the model's own up axis would
    // give a different result from turning about the upright one.
    model->transform()->SetLocalRotation(tilt);
    box = model->AddComponent<BoxCollider>();
    box->SetSize({2, 2, 2});
    spin = model->AddComponent<ObjectRotationY>();
  }
  // Degrees of yaw a drag of `pixels` to the right gives over one 1/60 s frame.
  static float YawFor(float pixels) { return -pixels * Input::kPointerAxisScale * 100.0f / 60.0f; }
  void ExpectYaw(float degrees, const std::string& what) {
    // Yaw stands on the left of the product, so it is applied after the tilt and about the
    // untilted up axis.
    Quaternion expected = Quaternion::AngleAxis(degrees, Vector3::up()) * tilt;
    EXPECT_LT(AngleBetween(model->transform()->localRotation(), expected), 1e-2f) << what;
  }

  const Quaternion tilt = Quaternion::Euler(20, 0, 0);
  GameObject* model = nullptr;
  BoxCollider* box = nullptr;
  ObjectRotationY* spin = nullptr;
};

TEST_F(ObjectRotationYTest, APressOnTheModelTurnsItAboutUpOutsideItsTilt) {
  PlayScript(R"(
    0 mouse_move 270 480
    1 mouse_down 1 270 480
    2 mouse_move 300 480
    3 mouse_move 250 470
    4 mouse_up 1 250 470
    5 mouse_move 400 470
  )");
  // Runs frames 0 to 2, which end with the move from x 270 to 300.
  Frames(3);
  ExpectYaw(YawFor(30), "30 px right turns left (negative yaw)");
  Frames(1);
  ExpectYaw(YawFor(30) + YawFor(-50), "the vertical movement does not turn it");
  // Covers the release and the move from 250 to 400, whose 150 px must add nothing.
  Frames(3);
  ExpectYaw(YawFor(-20), "released: later movement is ignored");
  EXPECT_FALSE(spin->isDragging());
}

TEST_F(ObjectRotationYTest, APressThatStartsOffTheModelNeverTurnsIt) {
  PlayScript(R"(
    0 mouse_move 20 20
    1 mouse_down 1 20 20
    2 mouse_move 270 480
    3 mouse_move 300 480
    4 mouse_move 350 490
    5 mouse_up 1 350 490
  )");
  // The button is held while the pointer crosses the model, so only the place of the press keeps
  // it still.
  Frames(7);
  ExpectYaw(0, "unchanged");
}

TEST_F(ObjectRotationYTest, DragsRepeatAndEachNeedsItsOwnPressOnTheModel) {
  PlayScript(R"(
    0 mouse_move 270 480
    1 mouse_down 1 270 480
    2 mouse_move 290 480
    3 mouse_up 1 290 480
    4 mouse_move 10 10
    5 mouse_down 1 10 10
    6 mouse_move 40 10
    7 mouse_up 1 40 10
    8 mouse_move 270 480
    9 mouse_down 1 270 480
    10 mouse_move 280 480
    11 mouse_up 1 280 480
  )");
  Frames(13);
  // The second drag moves 30 px but starts at 10, 10, away from the model, so it adds nothing.
  ExpectYaw(YawFor(20) + YawFor(10), "the first and the third drag");
}

TEST_F(ObjectRotationYTest, TheColliderFollowsTheComponentSoAnOffModelCannotBeGrabbed) {
  EXPECT_TRUE(box->enabled());
  spin->SetEnabled(false);
  // The component switches the collider along with itself, so a press has nothing to hit while it
  // is off.
  EXPECT_FALSE(box->enabled());
  PlayScript(R"(
    0 mouse_move 270 480
    1 mouse_down 1 270 480
    2 mouse_move 300 480
    3 mouse_up 1 300 480
  )");
  Frames(4);
  ExpectYaw(0, "off: no drag");
  spin->SetEnabled(true);
  EXPECT_TRUE(box->enabled());
}

TEST_F(ObjectRotationYTest, SwitchingOffMidDragEndsTheDrag) {
  PlayScript(R"(
    0 mouse_move 270 480
    1 mouse_down 1 270 480
    2 mouse_move 300 480
    5 mouse_move 330 480
    6 mouse_up 1 330 480
  )");
  Frames(3);
  // The button is still down at this point, and it stays down until frame 6.
  spin->SetEnabled(false);
  Frames(1);
  // On again before the 30 px move of frame 5. Had the drag survived the switch, the total would
  // be 60 px.
  spin->SetEnabled(true);
  Frames(4);
  ExpectYaw(YawFor(30), "only the movement before the switch");
}

TEST_F(ObjectRotationYTest, AnotherColliderInFrontTakesThePress) {
  GameObject* wall = GameObject::Create("wall");
  // Halfway between the camera and the model and across the screen centre, so the press meets the
  // wall first.
  wall->transform()->SetPosition({0, 0, 5});
  wall->AddComponent<BoxCollider>()->SetSize({4, 4, 0.5f});
  PlayScript(R"(
    0 mouse_move 270 480
    1 mouse_down 1 270 480
    2 mouse_move 300 480
    3 mouse_up 1 300 480
  )");
  Frames(4);
  ExpectYaw(0, "the first hit is not the model");
}

}  // namespace
}  // namespace sg::test
