/*
 * Instantiates the showcase world prefab and checks that it arrives complete: a clean log, fog and
 * skybox, a main light, a mesh in every filter and one running particle system. It then flips the
 * camera animator's Shop flag on and off and compares camera positions.
 */
#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/resources/prefab.h"
#include "render/log_match.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

class ShowcaseTest : public EngineTest {
 protected:
  void TearDown() override {
    // The render settings are static, so what the world set would otherwise outlive this test.
    RenderSettings::Reset();
    EngineTest::TearDown();
  }
};

TEST_F(ShowcaseTest, WorldLoadsWholeAndItsCameraShotsFollowTheShopFlag) {
  // Capturing starts before the load so that messages from both loading and instantiating are
  // checked.
  Log::Capture cap;
  auto prefab = Resources::Load<Prefab>("Prefabs_Showcase/World");
  ASSERT_TRUE(prefab);
  GameObject* world = Instantiate(prefab);
  for (auto& line : cap.lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
  for (auto& line : cap.lines()) EXPECT_NE(line.level, LogLevel::Warning) << line.text;

  EXPECT_TRUE(RenderSettings::fog);
  ASSERT_TRUE(RenderSettings::skybox);
  EXPECT_EQ(RenderSettings::skybox->shader().kind, EShaderKind::SkyboxCubeBlend);
  EXPECT_TRUE(std::dynamic_pointer_cast<Cubemap>(RenderSettings::skybox->GetTexture("_CubeNext")));
  ASSERT_TRUE(Light::Main());

  std::vector<MeshFilter*> meshes;
  world->GetComponentsInChildren(meshes);
  for (MeshFilter* mf : meshes) EXPECT_TRUE(mf->sharedMesh()) << mf->name();
  std::vector<ParticleSystem*> fx;
  world->GetComponentsInChildren(fx);
  ASSERT_EQ(fx.size(), 1u);

  Camera* cam = Camera::main();
  ASSERT_TRUE(cam);
  auto* shots = cam->gameObject()->GetComponent<Animator>();
  ASSERT_TRUE(shots);
  Frames(5);
  EXPECT_GT(fx[0]->particleCount(), 0);
  // Read only after some frames have run, as the reference for both later distances.
  Vector3 title = cam->transform()->position();
  shots->SetBool("Shop", true);
  Frames(45);
  EXPECT_EQ(shots->currentStateName(), "Shop");
  EXPECT_GT(Vector3::Distance(cam->transform()->position(), title), 1.0f);
  shots->SetBool("Shop", false);
  // The blend back must have ended by now, since the tolerance is only 1e-4.
  Frames(45);
  EXPECT_NEAR(Vector3::Distance(cam->transform()->position(), title), 0.0f, 1e-4);
}

}  // namespace
}  // namespace sg::test
