/*
 * Runs the environment controller, the sky and fog components, the fitting of pieces and the
 * title's background ships for a number of frames, then checks what reaches the render settings,
 * the light, the sky material and the screen. Most tests fill a list of presets, set the spawner's
 * level and let frames pass, because a level reaches the look only through fixed steps. A look is
 * held in two slots, and a blend value between 0 and 1 moves toward the slot that was filled last.
 * The ship tests run in the main scene and switch the game state between shop and title.
 */
#include "game/world/EnvironmentController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/render/mesh.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/app/application.h"
#include "game/util/Finder.h"
#include "game/util/SceneExtension.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/time/time.h"
#include "game/audio/SoundController.h"
#include "game/world/BackgroundShip.h"
#include "game/world/BlockController.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ObjectScrollController.h"
#include "game/world/SkyComponents.h"
#include "support/alloc_counter.h"
#include "support/engine_fixture.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

// Compares all four channels, alpha included. A difference of exactly eps already fails, since the
// comparison is strict.
bool Near(const Color& a, const Color& b, float eps = 1e-3f) {
  return std::abs(a.r - b.r) < eps && std::abs(a.g - b.g) < eps && std::abs(a.b - b.b) < eps &&
         std::abs(a.a - b.a) < eps;
}

// Gives each kind of light its own colour by rotating the channels of c, so that a mix-up between
// them fails a test. Red (1, 0, 0) gives fog (1, 0, 0), light (0, 0, 1), ambient (0, 1, 0) and sky
// (0.5, 0, 0). With grey the rotation changes nothing, so fog, light and ambient can't be told
// apart there.
EnvironmentSettings Preset(const char* levels, Color c, const char* cube = "Textures/Sky/Morning") {
  EnvironmentSettings s;
  s.difficultyNumbers = levels;
  s.fogColor = c;
  s.lightColor = Color{c.g, c.b, c.r, 1};
  s.ambientColor = Color{c.b, c.r, c.g, 1};
  s.skyColor = Color{c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, 1};
  s.skyCube = cube;
  return s;
}

// Matches a part of the text at exactly this level, so a warning doesn't satisfy a check for an
// error.
bool EnvLogged(const Log::Capture& log, LogLevel level, const std::string& part) {
  for (const auto& l : log.lines())
    if (l.level == level && l.text.find(part) != std::string::npos) return true;
  return false;
}

const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kGrey{0.5f, 0.5f, 0.5f, 1};

// A small world: camera, main light, sky box, the block spawner whose level
// the environment follows, the pool, and the controller itself.
class EnvironmentTest : public EngineTest {
 protected:
  // The render settings are reset before the skybox material is assigned, otherwise the reset
  // could undo it. The material is in place before the SkyBoxController is added, which later
  // holds its own copy of it.
  void SetUp() override {
    EngineTest::SetUp();
    RenderSettings::Reset();
    RenderSettings::skybox = std::make_shared<Material>(*Shader::Find("Skybox/CubeBlend"));
    GameObject::Create("GameObjectManager")->AddComponent<GameObjectManager>();
    camera = GameObject::Create("main camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<Camera>();
    light = GameObject::Create("Directional Light")->AddComponent<Light>();
    sky = GameObject::Create("SkyBox")->AddComponent<SkyBoxController>();
    GameObject* blockRoot = GameObject::Create("blockroot");
    spawner = blockRoot->AddComponent<ObjectScrollController>();
    blockRoot->AddComponent<BlockController>()->scrollController = spawner;
    env = GameObject::Create("environmentroot")->AddComponent<EnvironmentController>();
    // With one second, the linear blend value equals the seconds gone since the change, and the
    // time limits in the tests are worked out from that.
    env->environmentLight = light;
    env->blendDuration = 1;
  }
  // Sets the level and waits until the environment has picked its preset. The four frames also
  // count toward a blend that the change starts, so on return the blend may already be a little
  // above its starting point.
  void Level(int level) {
    if (!warm_) {
      // The spawner resets its level at its first fixed step.
      Frames(2);
      warm_ = true;
    }
    spawner->currentDifficulty = level;
    Frames(4);  // the level is read in one fixed step, the index in the next
  }
  // Frames of 1/50 s, so a fixed step runs in each.
  void Seconds(float s) { Frames(static_cast<int>(std::lround(s * 50)), 1.0 / 50); }

  GameObject* camera = nullptr;
  Light* light = nullptr;
  SkyBoxController* sky = nullptr;
  ObjectScrollController* spawner = nullptr;
  EnvironmentController* env = nullptr;
  // Becomes true with the first Level call, so that the spawner's own reset can't overwrite a
  // level set by a test.
  bool warm_ = false;
};

// Level 5 is covered by both "3-5" and "5" and ends at index 2, so the later entry wins. The lists
// at 4 to 6 are rejected: "4-x" doesn't capture level 4 and "6-3" doesn't capture level 6.
TEST_F(EnvironmentTest, PresetFollowsTheLevelThroughGapsOverlapsAndBadRanges) {
  env->settings = {Preset("1-2", kRed), Preset("3-5", kGreen), Preset("5", kBlue), Preset("8-9", kGrey),
                   Preset("", kRed),    Preset("4-x", kRed),   Preset("6-3", kRed)};
  // The capture starts before the first frame because the errors about bad level lists are
  // expected within that frame.
  Log::Capture log;
  Frames(1);
  for (int bad : {4, 5, 6})
    EXPECT_TRUE(EnvLogged(log, LogLevel::Error, "environment preset " + std::to_string(bad) + ":")) << bad;
  struct Case {
    int level;
    int index;
  };
  // In order, as a run climbs; a level nobody lists keeps the last preset.
  const Case cases[] = {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 3}, {12, 3}, {1, 0}};
  // The cases share one controller and depend on their order: level 7 gives 2 only because level 5
  // chose it before, and level 12 keeps the 3 from level 8. The last case shows that the index can
  // also go back down.
  for (const Case& c : cases) {
    Level(c.level);
    EXPECT_EQ(env->currentSettingIndex, c.index) << "level " << c.level;
  }
  EXPECT_TRUE(log.Contains("currentSettingIndex:3"));

  // Switched off, the level no longer moves it.
  env->applyGameDifficulty = false;
  // The index is 0 from the last case and level 3 would make it 1, so an unchanged 0 proves the
  // switch works.
  Level(3);
  EXPECT_EQ(env->currentSettingIndex, 0);
}

// Follows one preset that is applied without a blend and one that is blended in, and checks that
// both end on exactly their own values.
TEST_F(EnvironmentTest, LevelOnePresetAppliesAtOnceOthersBlendToTheirEndValues) {
  env->settings = {Preset("1", kRed), Preset("2", kGreen, "Textures/Sky/Presets/Noon")};
  Level(1);
  // Only the few frames of Level have passed, far less than the blend time, so a finished look
  // means that no blend was started.
  EXPECT_FALSE(env->blending());
  EXPECT_EQ(env->blend, 0);
  EXPECT_EQ(sky->m_Blend, 0);
  EXPECT_TRUE(Near(RenderSettings::fogColor, kRed));
  EXPECT_TRUE(Near(light->color, env->settings[0].lightColor));
  EXPECT_TRUE(Near(sky->m_Color, env->settings[0].skyColor));
  ASSERT_TRUE(sky->m_SkyMat->GetTexture("_Cube"));
  EXPECT_EQ(sky->m_SkyMat->GetTexture("_Cube")->path(), "Textures/Sky/Morning");

  // The blend rests at 0, so the new preset goes into slot 1 and direction becomes 1. The old cube
  // stays in _Cube while the new one goes into _CubeNext, and the shader needs both until the
  // blend ends.
  Level(2);
  EXPECT_TRUE(env->blending());
  EXPECT_EQ(env->direction, 1);
  EXPECT_EQ(sky->m_SkyMat->GetTexture("_CubeNext")->path(), "Textures/Sky/Presets/Noon");
  // Half a second plus the frames already run by Level puts the blend slightly past the middle,
  // which the wide limits allow for.
  Seconds(0.5f);
  EXPECT_GT(env->blend, 0.3f);
  EXPECT_LT(env->blend, 0.7f);
  // More than 1.1 seconds have now passed in a blend of one second, so an exact 1 also shows that
  // the value doesn't overshoot.
  Seconds(0.6f);
  EXPECT_FALSE(env->blending());
  EXPECT_EQ(env->blend, 1);
  const EnvironmentSettings& g = env->settings[1];
  EXPECT_TRUE(Near(RenderSettings::fogColor, g.fogColor));
  EXPECT_TRUE(Near(RenderSettings::ambientLight, g.ambientColor));
  EXPECT_TRUE(Near(light->color, g.lightColor));
  EXPECT_TRUE(Near(sky->m_Color, g.skyColor));
  EXPECT_EQ(sky->m_Blend, 1);
  // The sky controller copies its blend into the material in its own update, so one more frame
  // makes the check independent of which component runs first.
  Frames(1);
  EXPECT_EQ(sky->m_SkyMat->GetFloat("_Blend"), 1);
}

TEST_F(EnvironmentTest, AChangeMidBlendTurnsAroundFromTheCurrentBlend) {
  env->settings = {Preset("1", kRed), Preset("2", kGreen), Preset("3", kBlue)};
  Level(1);
  Level(2);
  // Linear, one second: a quarter of the way.
  while (env->blend < 0.25f) Frames(1, 1.0 / 100);
  // Keeps the exact turning point, since the loop stops at the first frame at or above 0.25 and
  // not on 0.25 itself.
  float at = env->blend;
  Color before = RenderSettings::fogColor;
  // The level is written directly because Level would run four frames of the default length, and
  // this test has to know how far the blend can have moved.
  spawner->currentDifficulty = 3;
  Frames(5, 1.0 / 100);  // two fixed steps: the level, then the index
  // The new preset goes into slot 0, the one the look is leaving; slot 1 stays.
  EXPECT_EQ(env->direction, 0);
  EXPECT_TRUE(Near(env->fogColor0, kBlue));
  EXPECT_TRUE(Near(env->fogColor1, kGreen));
  // Five frames of 1/100 s move the blend by at most 0.05, so 0.06 is enough in either direction.
  // A restarted blend would sit near one of the ends.
  EXPECT_NEAR(env->blend, at, 0.06f) << "the blend restarted instead of turning around";
  EXPECT_FALSE(Near(RenderSettings::fogColor, kBlue)) << "jumped to the end";
  (void)before;
  // The way back is as long as the way gone: about a quarter second, not a full one.
  Frames(static_cast<int>(std::ceil(at * 100)) + 3, 1.0 / 100);
  // With a turning point near 0.25 about 28 frames were run, or 0.28 seconds. A blend that took
  // the full second again would still be running here.
  EXPECT_FALSE(env->blending());
  EXPECT_EQ(env->blend, 0);
  EXPECT_TRUE(Near(RenderSettings::fogColor, kBlue));
}

// Counts allocations while a blend is running, since that is when the look is written anew in each
// frame.
TEST_F(EnvironmentTest, BlendingCostsNoAllocationPerFrame) {
  env->settings = {Preset("1", kRed), Preset("2", kGreen)};
  // Five seconds keep the blend going through all the measured frames; the checks of blending()
  // before and after the measurement confirm it.
  env->blendDuration = 5;
  Level(1);
  Level(2);
  Frames(3);
  ASSERT_TRUE(env->blending());
  std::size_t before = AllocCount();
  Frames(60);
  EXPECT_EQ(AllocCount() - before, 0u);
  EXPECT_TRUE(env->blending());
}

// The rain object exists from the first preset on and is only switched on and off by later ones.
// It follows the change of preset and not the end of the blend, as each check comes right after
// Level.
TEST_F(EnvironmentTest, StormSkyBringsRainMutedWhenEffectsAreOffAndTheNextSkyTakesItAway) {
  env->rainEffectPrefab = "effect/Prefab/FX_Rain";
  env->settings = {Preset("1", kRed), Preset("2", kGrey, "Textures/Sky/Presets/DarkStorm"), Preset("3", kBlue),
                   Preset("4", kGrey, "Textures/Sky/Presets/DarkStorm")};
  SoundController* sound = GameObject::Create("Services")->AddComponent<SoundController>();
  Level(1);
  GameObject* rain = env->rainEffect();
  ASSERT_TRUE(rain);
  EXPECT_EQ(rain->transform()->parent(), camera->transform());
  EXPECT_FALSE(rain->activeSelf());
  Level(2);
  EXPECT_TRUE(rain->activeSelf());
  // The sources are collected once and read again at level 4, so the same rain instance must serve
  // both storms.
  std::vector<AudioSource*> sources;
  rain->GetComponentsInChildren<AudioSource>(sources, true);
  ASSERT_FALSE(sources.empty());
  for (AudioSource* a : sources) EXPECT_FALSE(a->mute());
  Level(3);
  EXPECT_FALSE(rain->activeSelf());
  // The sound switch is turned while the rain is inactive, and the next storm has to take the new
  // setting over.
  sound->enableSoundEffect = false;
  Level(4);
  EXPECT_TRUE(rain->activeSelf());
  for (AudioSource* a : sources) EXPECT_TRUE(a->mute());
}

// A sky that can't be loaded leaves the cube empty, but the rest of the preset must still be
// applied.
TEST_F(EnvironmentTest, AMissingSkyIsLoggedAndLeavesAPlainSky) {
  env->settings = {Preset("1", kRed, "Textures/Sky/Presets/NoSuchSky")};
  Log::Capture log;
  Level(1);
  EXPECT_TRUE(EnvLogged(log, LogLevel::Warning, "Textures/Sky/Presets/NoSuchSky"));
  EXPECT_FALSE(sky->m_SkyMat->GetTexture("_Cube"));
  EXPECT_TRUE(Near(RenderSettings::fogColor, kRed)) << "the colours still apply";
}

TEST_F(EnvironmentTest, IndexOutsideTheListIsLoggedAndChangesNothing) {
  // Without this the spawner's level could overwrite the index that the test sets by hand.
  env->applyGameDifficulty = false;
  env->settings = {Preset("1", kRed), Preset("2", kGreen)};
  Frames(1);
  Color fog = RenderSettings::fogColor;
  Log::Capture log;
  // The list has two entries, so 5 is out of range; it is reported and the fog keeps its colour.
  env->currentSettingIndex = 5;
  Frames(1);
  EXPECT_TRUE(log.Contains("currentSettingIndex:5"));
  EXPECT_TRUE(Near(RenderSettings::fogColor, fog));
  // The tool steps stay inside the list.
  env->currentSettingIndex = 1;
  env->NextCurrentSettings();
  EXPECT_EQ(env->currentSettingIndex, 1);
  env->currentSettingIndex = 0;
  // The first step goes from 0 to -1 and the second stays there, so the lower end is one below the
  // first entry.
  env->PrevCurrentSettings();
  env->PrevCurrentSettings();
  EXPECT_EQ(env->currentSettingIndex, -1);
}

TEST_F(EnvironmentTest, SkyBoxTurnsFollowsTheCameraAndFeedsItsMaterial) {
  Frames(2);  // the environment's first blend reading sets the sky's blend and tint once
  sky->m_RotationSpeed = 10;
  sky->_RotationX = 0;
  sky->m_Blend = 0.4f;
  sky->m_Color = kGreen;
  camera->transform()->SetPosition(Vector3{3, 4, 5});
  EXPECT_EQ(RenderSettings::skybox, sky->m_SkyMat) << "the scene draws the controller's own copy";
  Frames(60);
  EXPECT_FLOAT_EQ(sky->m_SkyMat->GetFloat("_Blend"), 0.4f);
  EXPECT_TRUE(Near(sky->m_SkyMat->GetColor("_Color"), kGreen));
  EXPECT_EQ(sky->transform()->position(), (Vector3{3, 4, 5}));
  // After about a second at 10 degrees a second, +z has turned toward +x.
  Vector3 f = sky->m_SkyMat->GetMatrix("_Rotation").MultiplyVector(Vector3{0, 0, 1});
  // Measures the angle from +z toward +x: a vector along +z gives 0 degrees and one along +x gives
  // 90.
  float deg = std::atan2(f.x, f.z) * 180.0f / 3.14159265f;
  // Time::time() also counts the two frames before the speed was set. At about 1/60 s each they
  // make 0.33 degrees, which the tolerance of 0.5 covers.
  EXPECT_NEAR(deg, Time::time() * 10, 0.5f);
  // Rules out a sky that didn't turn at all.
  EXPECT_GT(deg, 5);
}

TEST_F(EnvironmentTest, SkyDomeWrapsItsTimeAndTheLightFollowsAFrameLate) {
  GameObject* dome = GameObject::Create("Dome");
  auto upper = std::make_shared<Material>();
  SkyController* c = dome->AddComponent<SkyController>();
  c->m_UpperSkyMat = upper;
  c->m_Light = light;
  c->m_TimeSpeed = 1;
  c->m_Time = 0.9f;
  Frames(1, 0.2);  // 0.9 + 0.2 wraps to 0.1
  EXPECT_NEAR(c->m_Time, 0.1f, 1e-4f);
  EXPECT_NEAR(upper->GetTextureOffset("_MainTex").x, 0.1f, 1e-4f);
  // The intensity falls to 0 at time 0.5 and rises to 1 at both ends of the cycle; for 0.1 it is
  // 0.4 * 2 = 0.8.
  float expectedNext = std::abs(0.1f - 0.5f) * 2;
  EXPECT_NEAR(c->m_LightIntensity, expectedNext, 1e-4f);
  // A frame of zero length leaves the time where it is, so the light must receive the value
  // computed in the frame before.
  Frames(1, 0.0);
  EXPECT_NEAR(light->intensity, expectedNext, 1e-4f);
}

TEST_F(EnvironmentTest, NoFogSwitchesFogOffOnlyWhileItsCameraDraws) {
  // Fog is on before the component is added, because doWeHaveFogInScene is expected to be true
  // right after AddComponent.
  RenderSettings::fog = true;
  NoFog* nf = camera->AddComponent<NoFog>();
  EXPECT_TRUE(nf->doWeHaveFogInScene);
  // The two camera hooks are called by hand, so the state between them can be checked without
  // drawing.
  nf->OnPreRender();
  EXPECT_FALSE(RenderSettings::fog);
  nf->OnPostRender();
  EXPECT_TRUE(RenderSettings::fog);
}

TEST_F(EnvironmentTest, PiecesLineUpEndToEnd) {
  GameObject* parent = GameObject::Create("pieces");
  Environment* a = GameObject::Create("a", parent->transform())->AddComponent<Environment>();
  Environment* b = GameObject::Create("b", parent->transform())->AddComponent<Environment>();
  // Bounds are centre and size relative to the piece. For a, the top is y + 1 + 3 = 0, so y is -4,
  // and the near face is z + 2 - 5 = 0, so z is 3.
  a->bounds = {Vector3{0, 1, 2}, Vector3{4, 6, 10}};
  b->bounds = {Vector3{0, -1, 0}, Vector3{4, 2, 8}};
  b->transform()->SetPosition(Vector3{7, 50, 50});
  // a has to be fitted before b, since b's place is worked out from where a ends.
  a->FitPosition();
  EXPECT_EQ(a->transform()->position(), (Vector3{0, -4, 3}));  // top at 0, near face at 0
  b->FitPosition();
  // a's bottom is -4 + 1 - 3 = -6, its far face 3 + 2 + 5 = 10; b's top must meet the one, its near face the other.
  Vector3 p = b->transform()->position();
  // Fitting replaces y and z but keeps x.
  EXPECT_EQ(p.x, 7);
  EXPECT_FLOAT_EQ(p.y + b->bounds.center.y + b->bounds.size.y / 2, -6);
  EXPECT_FLOAT_EQ(p.z + b->bounds.center.z - b->bounds.size.z / 2, 10);
}

class BackgroundShipTest : public MainSceneTest {};

TEST_F(BackgroundShipTest, EachTitleEntryShowsTheNextShipAndWrapsAfterSix) {
  auto* ships = scene().FindObjectOfType<BackgroundShipController>();
  ASSERT_TRUE(ships);
  std::vector<std::string> shown;
  // A missing ship is recorded as "none", so it shows up in the comparison of names and doesn't
  // end the test early.
  auto record = [&] {
    GameObject* s = ships->currentShip();
    shown.push_back(s ? s->name() : "none");
    if (s) {
      EXPECT_EQ(s->transform()->parent(), ships->root->transform());
    }
  };
  record();  // the title at start-up
  for (int i = 0; i < 6; ++i) {
    // One frame outside the title is needed so that the return counts as a new entry.
    gc->gameState = GameState::Shop;
    Frames(1);
    gc->gameState = GameState::Title;
    Frames(1);
    record();
  }
  const std::vector<std::string> expected = {"BackShip1", "BackShip2", "BackShip3", "BackShip4",
                                             "BackShip5", "BackShip6", "BackShip1"};
  EXPECT_EQ(shown, expected);
  // One ship at a time.
  int count = 0;
  // Counts active children of the root, so a former ship may remain there as long as it is
  // switched off.
  for (Transform* t : ships->root->transform()->children()) count += t->gameObject()->activeSelf() ? 1 : 0;
  EXPECT_EQ(count, 1);
}

// The ships fly in the sky behind the title: on the screen none of them may sit behind one
// of the title's labels, on a 16:9 phone or a taller one, at the top or foot of its bob.
TEST_F(BackgroundShipTest, NoShipSitsBehindALabelOfTheTitle) {
  auto* ships = scene().FindObjectOfType<BackgroundShipController>();
  Camera* cam = Camera::main();
  GameObject* title = Finder::Find("Canvas_Ui/Main_Ui");
  GameObject* canvasGo = Finder::Find("Canvas_Ui");
  Canvas* canvas = canvasGo ? canvasGo->GetComponent<Canvas>() : nullptr;
  ASSERT_TRUE(ships && cam && title && canvas);
  // The ship's meshes' boxes on the screen, in pixels from the top left.
  auto shipOnScreen = [&](GameObject* ship) {
    // The limits start inside out so that the first corner replaces them. A ship without meshes
    // keeps them, gets a negative width and fails the width check below.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    std::vector<MeshFilter*> meshes;
    ship->GetComponentsInChildren(meshes);
    for (MeshFilter* m : meshes) {
      const Mesh* mesh = m->sharedMesh().get();
      if (!mesh) continue;
      Vector3 lo = mesh->boundsMin(), hi = mesh->boundsMax();
      // The three bits of corner choose low or high for x, y and z: corner 5 is binary 101 and
      // takes hi.x, lo.y and hi.z.
      for (int corner = 0; corner < 8; ++corner) {
        Vector3 local{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
        Vector3 v = cam->WorldToViewportPoint(m->transform()->TransformPoint(local));
        // Viewport y grows upward but screen pixels count from the top, hence 1 - v.y.
        float px = v.x * Screen::width(), py = (1 - v.y) * Screen::height();
        x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
      }
    }
    return Rect{x0, y0, x1 - x0, y1 - y0};
  };
  const int savedW = Screen::width(), savedH = Screen::height();
  for (const auto& size : {std::pair{1080, 1920}, std::pair{1170, 2532}}) {
    Screen::SetSize(size.first, size.second);
    cam->SetAspect(static_cast<float>(size.first) / size.second);
    // Each pass enters the title once and so brings the next ship, which takes every ship through
    // both screen sizes.
    for (int i = 0; i < BackgroundShipController::count; ++i) {
      gc->gameState = GameState::Shop;
      Frames(1);
      gc->gameState = GameState::Title;
      Frames(40);  // the camera back at its title shot
      GameObject* ship = ships->currentShip();
      ASSERT_TRUE(ship);
      // The two measurements lie half a bob apart, so the ship is checked at opposite points of
      // its movement.
      for (int phase = 0; phase < 2; ++phase) {
        Frames(96);  // half a bob
        Rect s = shipOnScreen(ship);
        SCOPED_TRACE(ship->name() + " at " + std::to_string(size.first) + "x" + std::to_string(size.second));
        EXPECT_GT(s.width, 0.03f * size.first) << "the ship is on the screen";
        EXPECT_LT(s.x, size.first);
        std::vector<Text*> labels;
        title->GetComponentsInChildren(labels);
        int seen = 0;
        for (Text* t : labels) {
          auto* rt = dynamic_cast<RectTransform*>(t->transform());
          if (!rt || !t->gameObject()->activeInHierarchy() || t->text().empty()) continue;
          ++seen;
          Rect r = canvas->CanvasToScreen(rt->CanvasRect());
          // The boxes overlap only if they do so on both axes; edges that merely touch don't
          // count.
          bool overlaps = r.x < s.x + s.width && s.x < r.x + r.width && r.y < s.y + s.height && s.y < r.y + r.height;
          EXPECT_FALSE(overlaps) << SceneExtension::GetHierarchy(t->gameObject()) << " '" << t->text() << "' at "
                                 << r.x << "," << r.y << " " << r.width << "x" << r.height << "; the ship at " << s.x
                                 << "," << s.y << " " << s.width << "x" << s.height;
        }
        // At least nine labels must have been compared, otherwise a title that shows no text would
        // pass.
        EXPECT_GT(seen, 8);
      }
    }
  }
  cam->SetAspect(0);
  // The screen size is static and outlives this test, so the saved one is put back.
  Screen::SetSize(savedW, savedH);
}

}  // namespace
}  // namespace sg::test
