/*
 * Checks how the camera maps between world, viewport and screen, which camera counts as the main
 * one, and which objects receive the render hooks. World to viewport is compared with points
 * worked out by hand. The ray functions are then checked by a round trip: a ray is made from a
 * viewport or screen point, a point on it is projected back, and the two must agree. The round
 * trips therefore lean on the forward mapping being right.
 */
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace sg::test {
namespace {

class CameraTest : public EngineTest {
 protected:
  // Builds a camera on its own object. The defaults of 90 degrees and aspect 1 keep the arithmetic
  // simple, because half the view is then as wide and as high as the distance.
  Camera* MakeCamera(Vector3 pos, Quaternion rot, float fov = 90.0f, float aspect = 1.0f) {
    GameObject* go = GameObject::Create("cam");
    go->transform()->SetPosition(pos);
    go->transform()->SetRotation(rot);
    auto* c = go->AddComponent<Camera>();
    c->fieldOfView = fov;
    c->SetAspect(aspect);
    return c;
  }
};

// Compares each component within 1e-4. A failure is reported at a line in this helper, so the text
// in what has to tell which check it came from.
void ExpectNearPoint(Vector3 a, Vector3 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-4) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

// With these defaults viewport x is 0.5 + 0.5 * x / z. The point (-5, -5, 10) gives 0.5 - 0.25 =
// 0.25 on both axes, and (10, 0, 10) gives 1, the right edge.
TEST_F(CameraTest, WorldPointsLandWhereTheFieldOfViewPutsThem) {
  // 90 degrees and a square view: at distance d the view edge is d away from the axis.
  Camera* cam = MakeCamera({0, 0, 0}, Quaternion::identity());
  struct Case {
    Vector3 world, viewport;
  } cases[] = {
      {{0, 0, 10}, {0.5f, 0.5f, 10}},                                      // straight ahead: centre, z is the distance
      {{10, 0, 10}, {1.0f, 0.5f, 10}},                                     // +x is to the right (left-handed)
      {{0, 10, 10}, {0.5f, 1.0f, 10}},                                     // +y is up
      {{-5, -5, 10}, {0.25f, 0.25f, 10}}, {{0, 0, -4}, {0.5f, 0.5f, -4}},  // behind the camera: negative z
  };
  for (auto& c : cases) ExpectNearPoint(cam->WorldToViewportPoint(c.world), c.viewport, "plain camera");

  // A camera moved and turned 90 degrees about y looks along +x; its right is -z.
  Camera* turned = MakeCamera({1, 2, 3}, Quaternion::Euler(0, 90, 0));
  // The offset from the camera is (10, 0, 0), straight along its view axis, so the point lands in
  // the centre at distance 10.
  ExpectNearPoint(turned->WorldToViewportPoint({11, 2, 3}), {0.5f, 0.5f, 10}, "ahead of the turned camera");
  // The offset is (10, 0, -10): 10 ahead and 10 along the camera's right, which is exactly the
  // right edge.
  ExpectNearPoint(turned->WorldToViewportPoint({11, 2, -7}), {1.0f, 0.5f, 10}, "right of the turned camera");
}

TEST_F(CameraTest, AspectWidensTheHorizontalView) {
  // The field of view is vertical, and aspect scales the width alone: at distance 10 the half
  // height stays 10 and the half width becomes 20.
  Camera* cam = MakeCamera({0, 0, 0}, Quaternion::identity(), 90.0f, 2.0f);
  ExpectNearPoint(cam->WorldToViewportPoint({20, 10, 10}), {1.0f, 1.0f, 10}, "corner of a 2:1 view");
  // Screen points scale the viewport by the drawable size (the null screen when headless).
  Vector3 s = cam->WorldToScreenPoint({0, 0, 10});
  EXPECT_NEAR(s.x, cam->pixelWidth() * 0.5f, 1e-3);
  EXPECT_NEAR(s.y, cam->pixelHeight() * 0.5f, 1e-3);
}

// Position, rotation, field of view and aspect all differ from the defaults, so an error in
// inverting one of them moves the point.
TEST_F(CameraTest, ViewportRaysGoBackThroughTheSamePoints) {
  Camera* cam = MakeCamera({0, 1, -5}, Quaternion::Euler(20, 30, 0), 60.0f, 0.5625f);
  for (Vector3 vp : {Vector3{0.5f, 0.5f, 0}, Vector3{0.1f, 0.9f, 0}, Vector3{0.8f, 0.3f, 0}}) {
    Ray r = cam->ViewportPointToRay(vp);
    EXPECT_NEAR(r.direction.magnitude(), 1.0f, 1e-5);
    // Each point on the ray in front of the camera projects to the same viewport position, so the
    // distance of 7 is arbitrary.
    Vector3 back = cam->WorldToViewportPoint(r.GetPoint(7.0f));
    EXPECT_NEAR(back.x, vp.x, 1e-4);
    EXPECT_NEAR(back.y, vp.y, 1e-4);
    // z is the depth along the view axis, which differs from the 7 units along a slanted ray, so
    // the check asks just that it lie beyond the near plane.
    EXPECT_GT(back.z, cam->nearClipPlane);
  }
  Ray centre = cam->ViewportPointToRay({0.5f, 0.5f, 0});
  ExpectNearPoint(centre.direction, cam->transform()->forward(), "the centre ray is the view axis");
}

TEST_F(CameraTest, ScreenRaysGoBackThroughTheSamePixels) {
  // Picking objects under the pointer relies on this, also for a camera drawing part of the screen.
  Camera* cam = MakeCamera({2, 3, -4}, Quaternion::Euler(10, -25, 0), 60.0f, 0.0f);
  for (Rect rect : {Rect{0, 0, 1, 1}, Rect{0.25f, 0.5f, 0.5f, 0.5f}}) {
    // The rect is given as fractions of the screen. Both directions must take it into account, or
    // the pixel would come back shifted or scaled.
    cam->rect = rect;
    for (Vector3 px : {Vector3{270, 480, 0}, Vector3{10, 900, 0}, Vector3{500, 30, 0}}) {
      Ray r = cam->ScreenPointToRay(px);
      EXPECT_NEAR(r.direction.magnitude(), 1.0f, 1e-5);
      Vector3 back = cam->WorldToScreenPoint(r.GetPoint(12.0f));
      // Pixel coordinates run into the hundreds, so the tolerance is a hundredth of a pixel, wider
      // than for viewport values.
      EXPECT_NEAR(back.x, px.x, 1e-2) << rect.x;
      EXPECT_NEAR(back.y, px.y, 1e-2) << rect.x;
    }
  }
  // Back to the full screen, so that half of the pixel size is again the centre of the view.
  cam->rect = {0, 0, 1, 1};
  Ray centre = cam->ScreenPointToRay({cam->pixelWidth() * 0.5f, cam->pixelHeight() * 0.5f, 0});
  ExpectNearPoint(centre.direction, cam->transform()->forward(), "the screen centre looks along the view axis");
}

TEST_F(CameraTest, MainIsTheEnabledCameraTaggedMainCamera) {
  // An enabled camera without the tag, to show that being the sole camera does not make it the
  // main one.
  Camera* other = MakeCamera({}, Quaternion::identity());
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* main = MakeCamera({}, Quaternion::identity());
  main->gameObject()->SetTag("MainCamera");
  EXPECT_EQ(Camera::main(), main);
  main->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  main->SetEnabled(true);
  // The depths run against the order of creation: the camera made first gets the higher depth, so
  // a list in creation order would fail.
  other->depth = 5;
  main->depth = -1;
  auto all = Camera::AllCameras();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], main) << "lower depth draws first";
  // The object goes away within this call, so main() must stop returning the camera at once,
  // without waiting for a frame to end.
  scene().DestroyImmediate(main->gameObject());
  EXPECT_EQ(Camera::main(), nullptr);
}

// Writes each hook call into a list owned by the test. The hooks use the pointer unchecked, so
// calls must be set before a hook is sent.
class RenderHookRecorder : public Component {
 public:
  std::vector<std::string>* calls = nullptr;
  void OnPreRender() override { calls->push_back("pre"); }
  void OnPostRender() override { calls->push_back("post"); }
};

TEST_F(CameraTest, RenderHooksReachTheCamerasOwnObjectOnly) {
  std::vector<std::string> calls, elsewhere;
  Camera* cam = MakeCamera({}, Quaternion::identity());
  cam->gameObject()->AddComponent<RenderHookRecorder>()->calls = &calls;
  GameObject::Create("other")->AddComponent<RenderHookRecorder>()->calls = &elsewhere;
  auto* off = cam->gameObject()->AddComponent<RenderHookRecorder>();
  off->calls = &calls;
  // This disabled recorder shares the list with the enabled one, so if it were called, "pre" and
  // "post" would each appear twice.
  off->SetEnabled(false);
  cam->SendPreRender();
  cam->SendPostRender();
  EXPECT_EQ(calls, (std::vector<std::string>{"pre", "post"}));
  EXPECT_TRUE(elsewhere.empty());
}

}  // namespace
}  // namespace sg::test
