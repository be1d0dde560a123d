/*
 * Checks the components that make one object follow another, plus the blob shadow and the custom
 * gravity. Tests wire the public fields by hand, run a known number of 0.02 s fixed steps and
 * compare the result with values worked out from the smoothing factors. CameraFollow moves at a
 * fixed speed, whereas TargetFollow covers a fraction of the remaining distance per step, so their
 * expected numbers differ for the same factor. The last test fills the same fields from prefab
 * JSON, then from a copy of a live object.
 */
#include "game/player/FollowComponents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "camera_fixture.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/resources/prefab.h"
#include "engine/scene/game_object.h"
#include "game/player/CameraController.h"
#include "game/player/LandingShake.h"
#include "game/player/ObjectRotationY.h"

namespace sg::test {
namespace {

using FollowTest = CameraRigTest;

// Creates a root object at p and returns its transform. The scene owns the object, so a test that
// loops must destroy it through the transform's gameObject.
Transform* MakeAt(const char* name, Vector3 p) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetPosition(p);
  return go->transform();
}

TEST_F(FollowTest, CameraFollowApproachesItsPointAndStaysWithinMaxDistance) {
  struct Case {
    const char* what;
    Vector3 start, point;
    // True jumps to the point in one step. False moves at positionSmoothing units per second, so 5
    // x 0.02 = 0.1 takes z from -5 to -5.1, and a gap of only 0.05 is closed completely.
    bool immediately;
    // Largest distance kept from the target, which sits at the origin here: a point at z -30 with
    // a limit of 10 gives -10. Zero switches the limit off.
    float maxDistance;
    // Limit per axis, where 0 leaves that axis free: {3, 0, 0} brings x from 7 to 3 and keeps y at
    // -4. In the last row z may reach -20, but the distance limit of 10 is tighter and decides.
    Vector3 bounds;
    Vector3 expected;
  } cases[] = {
      {"jumps, then held at max distance", {0, 0, -5}, {0, 0, -30}, true, 10, {}, {0, 0, -10}},
      {"no limit with max distance 0", {0, 0, -5}, {0, 0, -30}, true, 0, {}, {0, 0, -30}},
      {"5 units/s over one 0.02 s step", {0, 0, -5}, {0, 0, -8}, false, 10, {}, {0, 0, -5.1f}},
      {"a step past the point lands on it", {0, 0, -5}, {0, 0, -5.05f}, false, 10, {}, {0, 0, -5.05f}},
      {"x clamped, y free", {0, 0, -5}, {7, -4, -8}, true, 0, {3, 0, 0}, {3, -4, -8}},
      {"max distance after the clamp", {0, 0, -5}, {0, 0, -30}, true, 10, {0, 0, 20}, {0, 0, -10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Transform* target = MakeAt("target", {0, 0, 0});
    Transform* point = MakeAt("point", c.point);
    Transform* cam = MakeAt("cam", c.start);
    auto* follow = cam->gameObject()->AddComponent<CameraFollow>();
    follow->target = target;
    follow->playerCameraPoint = point;
    follow->immediately = c.immediately;
    follow->maxDistance = c.maxDistance;
    follow->movementBoundsExtend = c.bounds;
    // Exactly one step, because the rows that are not immediate expect the movement of a single
    // step.
    Steps(1);
    ExpectNear(cam->position(), c.expected, c.what);
    // Every row uses the same names and a new start position, so nothing is carried into the next
    // one.
    for (Transform* t : {target, point, cam}) scene().DestroyImmediate(t->gameObject());
  }
}

TEST_F(FollowTest, CameraFollowTurnsToItsTargetAndNeedsOne) {
  Transform* target = MakeAt("target", {10, 0, 0});
  Transform* point = MakeAt("point", {0, 0, 0});
  Transform* cam = MakeAt("cam", {0, 0, 0});
  auto* follow = cam->gameObject()->AddComponent<CameraFollow>();
  follow->playerCameraPoint = point;
  follow->immediately = true;
  // Moves the point away from the camera, so that following it would show. With immediately set, a
  // single step would already reach z -3.
  point->SetPosition({0, 0, -3});
  Steps(3);
  ExpectNear(cam->position(), {0, 0, 0}, "without a target it does nothing");

  follow->target = target;
  // Reset acts within the call; the position is checked before another step runs.
  follow->Reset();
  ExpectNear(cam->position(), {0, 0, -3}, "Reset jumps to the point");
  // Turning is smoothed even though the position is immediate, so it takes many steps to settle.
  Steps(200);
  // Taken from the camera's present position at z -3, which makes the direction {10, 0, 3}
  // normalised rather than plain +x.
  Vector3 toTarget = (target->position() - cam->position()).normalized();
  ExpectNear(cam->forward(), toTarget, "looking at the target", 1e-3f);
  // A missing camera point leaves the position alone rather than failing.
  follow->playerCameraPoint = nullptr;
  // Away from both the old point and the target, so a move towards either would be noticed.
  cam->SetPosition({1, 1, 1});
  Steps(1);
  ExpectNear(cam->position(), {1, 1, 1}, "no point to move to");
}

TEST_F(FollowTest, TargetFollowKeepsItsOffsetTurnsLikeItsSourceAndEasesTheFieldOfView) {
  Transform* target = MakeAt("target", {10, 0, 0});
  Transform* source = MakeAt("source", {10, 5, -5});
  source->SetRotation(Quaternion::Euler(0, 90, 0));
  Transform* self = MakeAt("follower", {0, 0, 0});
  auto* follow = self->gameObject()->AddComponent<TargetFollow>();
  follow->target = target;
  Steps(1);
  // The weight is a share of the remaining 10 units, so the next step would cover less. A fixed
  // speed of 5 units per second would have given 0.1.
  ExpectNear(self->position(), {1, 0, 0}, "a tenth of the way (5 x 0.02)");

  follow->source = source;
  follow->ResetPositionOffset();
  // Source minus target: {10, 5, -5} - {10, 0, 0}.
  ExpectNear(follow->offset, {0, 5, -5}, "offset from the source");
  follow->source = nullptr;
  follow->ResetPositionOffset();
  // Without a source the follower's own position is used. It stands at {1, 0, 0} after the first
  // step, so x is 1 - 10 = -9.
  ExpectNear(follow->offset, {-9, 0, 0}, "offset from itself");
  follow->offset = {0, 2, -4};
  follow->Reset();
  ExpectNear(self->position(), {10, 2, -4}, "Reset is target + offset");

  follow->immediately = true;
  follow->movementBoundsExtend = {6, 0, 0};
  target->SetPosition({20, 1, 1});
  // Assigned again only now. The one earlier step ran without a source, so the follower's rotation
  // is still identity and the next step is its first blend.
  follow->source = source;
  Steps(1);
  // Target plus offset is {20, 3, -3}. Only x has a limit, so 20 becomes 6 and the other two axes
  // pass through.
  ExpectNear(self->position(), {6, 3, -3}, "immediate, then clamped on x");
  // A normalised blend with weight 0.1 towards 90 degrees of yaw.
  float blended = 2.0f * std::atan2(0.1f * 0.70710678f, 0.9f + 0.1f * 0.70710678f) * Mathf::Rad2Deg;
  // About 8.33 degrees, where a spherical blend of the same weight would give 9.
  EXPECT_NEAR(AngleBetween(self->rotation(), Quaternion::identity()), blended, 1e-3f);

  GameObject* camsHolder = GameObject::Create("cams");
  auto* targetCam = camsHolder->AddComponent<Camera>();
  GameObject* other = GameObject::Create("other cam");
  auto* sourceCam = other->AddComponent<Camera>();
  targetCam->fieldOfView = 60;
  sourceCam->fieldOfView = 90;
  follow->targetCamera = targetCam;
  Steps(1);
  // This step runs with a target camera but no source camera, and must leave the field of view
  // alone.
  EXPECT_FLOAT_EQ(targetCam->fieldOfView, 60.0f) << "both cameras are needed";
  follow->sourceCamera = sourceCam;
  Steps(1);
  // One step with both cameras covers a tenth of the gap: 60 + 0.1 x 30 = 63.
  EXPECT_NEAR(targetCam->fieldOfView, 63.0f, 1e-4f);
}

TEST_F(FollowTest, ActivateLeavesOnlyThisFollowerOnItsObject) {
  GameObject* go = GameObject::Create("rig");
  auto* a = go->AddComponent<TargetFollow>();
  auto* b = go->AddComponent<TargetFollow>();
  auto* c = go->AddComponent<CameraFollow>();
  auto* shadow = go->AddComponent<TargetShadow>();
  auto* elsewhere = GameObject::Create("elsewhere")->AddComponent<CameraFollow>();
  // Switched off first, so the check after Activate proves that it enables itself as well as
  // disabling the others.
  b->SetEnabled(false);
  b->Activate();
  EXPECT_TRUE(b->enabled());
  EXPECT_FALSE(a->enabled());
  EXPECT_FALSE(c->enabled());
  EXPECT_TRUE(shadow->enabled()) << "not a follower";
  EXPECT_TRUE(elsewhere->enabled()) << "another object";
  // A follower that was switched off by another can take over again, even from one of its own
  // type.
  a->Activate();
  EXPECT_TRUE(a->enabled());
  EXPECT_FALSE(b->enabled());
}

TEST_F(FollowTest, TheShadowShrinksWithHeightAndHidesWithoutGround) {
  GameObject* ground = GameObject::Create("ground");
  ground->transform()->SetPosition({0, -0.5f, 0});
  // One unit high and centred at -0.5, the box has its top at y 0, so the caster's y is also its
  // height above ground. It reaches 25 units each way, which puts x 80 beyond its edge.
  ground->AddComponent<BoxCollider>()->SetSize({50, 1, 50});
  // The caster's own collider is not the ground: a ray from inside it passes out.
  Transform* caster = MakeAt("caster", {2, 25, 3});
  caster->gameObject()->AddComponent<SphereCollider>()->SetRadius(0.5f);
  GameObject* blob = GameObject::Create("blob");
  auto* renderer = blob->AddComponent<MeshRenderer>();
  auto* shadow = blob->AddComponent<TargetShadow>();
  shadow->target = caster;
  shadow->shadow = renderer;

  struct Case {
    Vector3 caster;
    bool shown;
    // The shown rows fit 1 - height / 100: 25 gives 0.75, 50 gives 0.5 and 90 gives 0.1.
    float scale;
  } cases[] = {
      {{2, 25, 3}, true, 0.75f},
      {{-4, 50, 10}, true, 0.5f},
      {{0, 90, 0}, true, 0.1f},
      {{0, 150, 0}, false, 0},  // beyond maxDistance
      {{80, 10, 0}, false, 0},  // off the ground
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caster.y);
    caster->SetPosition(c.caster);
    Steps(1);  // the moved collider counts from the next step
    EXPECT_EQ(renderer->enabled(), c.shown);
    // A hidden shadow is only checked for visibility; its scale and position are left open.
    if (!c.shown) continue;
    ExpectNear(blob->transform()->localScale(), Vector3::one() * c.scale, "scale");
    // The blob takes x and z from the caster, but its height from the ground at 0 plus 0.2.
    ExpectNear(blob->transform()->position(), {c.caster.x, 0.2f, c.caster.z}, "just above the hit");
  }
}

TEST_F(FollowTest, CustomGravityPullsWithItsScaleInsteadOfTheWorldsGravity) {
  // Physics::gravity is shared by the whole process and must be put back at the end. An ASSERT
  // inside the loop would return early and skip that, so the checks here use EXPECT.
  Vector3 worldGravity = Physics::gravity;
  Physics::gravity = {0, -50, 0};  // must not act on the body
  for (float scale : {1.0f, 2.0f, 0.0f, -1.0f}) {
    SCOPED_TRACE(scale);
    GameObject* go = GameObject::Create("body");
    go->AddComponent<SphereCollider>();
    auto* rb = go->AddComponent<Rigidbody>();
    auto* g = go->AddComponent<CustomGravity>();
    g->gravityScale = scale;
    // Checked before any step: adding CustomGravity is enough to turn the body's normal gravity
    // off.
    EXPECT_FALSE(rb->useGravity());
    Steps(1);
    // The baseline is taken after the first step, so the measurement covers only the five steps
    // that follow.
    float v1 = rb->velocity().y;
    Steps(5);
    float accel = (rb->velocity().y - v1) / (5 * 0.02f);
    // Over those 0.1 s a scale of 2 changes the velocity by -1.962. Zero leaves it unchanged, and
    // -1 pushes the body upwards.
    EXPECT_NEAR(accel, -9.81f * scale, 1e-3f);
    scene().DestroyImmediate(go);
  }
  Physics::gravity = worldGravity;
}

TEST_F(FollowTest, EveryCameraRigComponentReadsItsPrefabFields) {
  Log::Capture cap;
  // Each "ref" names a child of this rig. The capture is already open, so messages logged while
  // reading the JSON are kept too.
  auto prefab = Prefab::FromJson(nlohmann::json::parse(R"({
    "name": "Rig",
    "children": [{"name": "Target"}, {"name": "Point"}, {"name": "Cam", "components": [{"type": "Camera"}]},
                 {"name": "Blob", "components": [{"type": "MeshRenderer"}]},
                 {"name": "Body", "components": [{"type": "SphereCollider"}, {"type": "Rigidbody"},
                   {"type": "CustomGravity", "gravityScale": 2.5}]}],
    "components": [
      {"type": "CameraController", "freezePositionX": true, "rotationSmoothing": 2, "ingameFov": 75},
      {"type": "ObjectRotationY", "rotationSpeed": 40},
      {"type": "CameraFollow", "target": {"ref": "Target"}, "playerCameraPoint": {"ref": "Point"},
       "immediately": true, "positionSmoothing": 3, "maxDistance": 12, "rotationSmoothing": 4,
       "movementBoundsExtend": [1, 2, 3]},
      {"type": "TargetFollow", "target": {"ref": "Target"}, "source": {"ref": "Point"},
       "targetCamera": {"ref": "Cam"}, "sourceCamera": {"ref": "Cam"}, "immediately": true,
       "positionSmoothing": 6, "rotationSmoothing": 7, "fovSmoothing": 8, "offset": [0, 1, -2],
       "movementBoundsExtend": [4, 0, 0]},
      {"type": "TargetShadow", "target": {"ref": "Target"}, "shadow": {"ref": "Blob"},
       "shadowDirection": [0, -1, 1], "maxDistance": 40},
      {"type": "LandingShake"}]})"),
                                 "Test/CameraRig");
  GameObject* rig = Instantiate(prefab);
  // ASSERT is used for pointers that later lines dereference, so a missing component ends the test
  // instead of crashing it.
  ASSERT_NE(rig, nullptr);
  Transform* target = rig->transform()->Find("Target");
  Transform* point = rig->transform()->Find("Point");

  auto* cc = rig->GetComponent<CameraController>();
  ASSERT_NE(cc, nullptr);
  EXPECT_TRUE(cc->freezePositionX);
  EXPECT_FLOAT_EQ(cc->rotationSmoothing, 2);
  EXPECT_FLOAT_EQ(cc->ingameFov, 75);
  ASSERT_NE(rig->GetComponent<ObjectRotationY>(), nullptr);
  EXPECT_FLOAT_EQ(rig->GetComponent<ObjectRotationY>()->rotationSpeed, 40);
  auto* cf = rig->GetComponent<CameraFollow>();
  ASSERT_NE(cf, nullptr);
  // Compared with the children of this instance, which the reference has to resolve to.
  EXPECT_EQ(cf->target.get(), target);
  EXPECT_EQ(cf->playerCameraPoint.get(), point);
  EXPECT_TRUE(cf->immediately);
  EXPECT_FLOAT_EQ(cf->positionSmoothing, 3);
  EXPECT_FLOAT_EQ(cf->maxDistance, 12);
  EXPECT_FLOAT_EQ(cf->rotationSmoothing, 4);
  EXPECT_EQ(cf->movementBoundsExtend, (Vector3{1, 2, 3}));
  auto* tf = rig->GetComponent<TargetFollow>();
  ASSERT_NE(tf, nullptr);
  EXPECT_EQ(tf->source.get(), point);
  // The JSON names the object "Cam", yet the field holds its Camera component, so the reference is
  // resolved to the type the field needs.
  EXPECT_EQ(tf->targetCamera.get(), rig->transform()->Find("Cam")->gameObject()->GetComponent<Camera>());
  EXPECT_NE(tf->sourceCamera.get(), nullptr);
  EXPECT_FLOAT_EQ(tf->fovSmoothing, 8);
  EXPECT_EQ(tf->offset, (Vector3{0, 1, -2}));
  EXPECT_EQ(tf->movementBoundsExtend, (Vector3{4, 0, 0}));
  auto* ts = rig->GetComponent<TargetShadow>();
  ASSERT_NE(ts, nullptr);
  EXPECT_NE(ts->shadow.get(), nullptr);
  EXPECT_EQ(ts->shadowDirection, (Vector3{0, -1, 1}));
  EXPECT_FLOAT_EQ(ts->maxDistance, 40);
  auto* cg = rig->transform()->Find("Body")->gameObject()->GetComponent<CustomGravity>();
  ASSERT_NE(cg, nullptr);
  EXPECT_FLOAT_EQ(cg->gravityScale, 2.5f);
  ASSERT_NE(rig->GetComponent<LandingShake>(), nullptr);
  // Also covers keys without a check of their own, such as TargetFollow's positionSmoothing. It
  // shows that the key is known, not that its value arrived.
  for (const LogLine& l : cap.lines())
    EXPECT_EQ(l.text.find("unknown field"), std::string::npos) << l.text;

  // A copy of the live object carries the same values.
  GameObject* copy = Instantiate(rig);
  // Made from the instance in the scene and not from the prefab, so the values must be taken from
  // live components.
  ASSERT_NE(copy, nullptr);
  EXPECT_FLOAT_EQ(copy->GetComponent<CameraController>()->ingameFov, 75);
  EXPECT_FLOAT_EQ(copy->GetComponent<TargetFollow>()->fovSmoothing, 8);
}

}  // namespace
}  // namespace sg::test
