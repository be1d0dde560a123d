// The worn avatar model: loading and switching, the silhouette of locked
// avatars, the change effect, the speed effects, and the 56 model resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/resources/prefab.h"
#include "engine/audio/audio_source.h"
#include "game/audio/SoundController.h"
#include "game/data/DataTables.h"
#include "game/data/GameDataGenerator.h"
#include "game/game_flow/GameController.h"
#include "game/persistence/GameSaveFile.h"
#include "game/player/PlayerController.h"
#include "game/util/Finder.h"
#include "render/log_match.h"
#include "support/main_scene_fixture.h"

namespace sg {

// Reaches the speed-effect step directly, at an exact speed along the track.
class PlayerControllerTestAccess {
 public:
  // The speed is put on the body and the step called straight after it, with no frame in between,
  // so no physics step can alter the speed before it is read.
  static void SpeedEffects(PlayerController& p, float speed) {
    p.MyRigidbody()->SetVelocity({0, 0, speed});
    p.SpeedEffects();
  }
};

namespace test {
namespace {

constexpr double kFrame = 1.0 / 60.0;

std::string Lower(std::string s) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values, and a plain
  // char holding a non-ASCII byte may be negative.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Both conditions must hold, and both are substring searches without regard to case, so a suffix
// such as " (Instance)" on the material's name does not change the answer.
bool KeepsOwnLookWhenLocked(const Material& m) {
  return Lower(m.name()).find("wing") != std::string::npos &&
         Lower(m.shader().name).find("shader forge") != std::string::npos;
}

// Returns an empty list when the player has no model, so callers need no check of their own.
std::vector<Renderer*> ModelRenderers(PlayerController* p) {
  std::vector<Renderer*> out;
  if (Transform* t = p->modelTransform.get()) t->gameObject()->GetComponentsInChildren(out, true);
  return out;
}

// Each renderer's material against the look its material file gives it.
struct LookCount {
  // own, silhouette and other exclude one another, and together they count the renderers that have
  // a material. keptWings is a subset of own, not a fourth group.
  int own = 0, silhouette = 0, other = 0, keptWings = 0;
};
LookCount CountLooks(PlayerController* p) {
  LookCount n;
  for (Renderer* r : ModelRenderers(p)) {
    const Material* m = r->sharedMaterial().get();
    if (!m) continue;
    // A renderer's own copy is named after its asset with " (Instance)".
    std::string path = m->path();
    // A path "A/B (Instance)" becomes "A/B", which loads the shared asset to compare against. A
    // path without the suffix is left as it is.
    if (size_t cut = path.find(" (Instance)"); cut != std::string::npos) path.resize(cut);
    // A material whose path leads to no asset has no reference look, so it counts as other and
    // makes the tests that expect zero others fail.
    auto asset = Resources::Load<Material>(path);
    if (!asset) {
      ++n.other;
      continue;
    }
    // The shader is compared by address, so it must be the very same shader object, while the
    // colour is compared by value. Own is tested before black below, so a material whose asset is
    // itself plain black counts as own.
    bool own = &m->shader() == &asset->shader() && m->GetColor("_Color") == asset->GetColor("_Color");
    bool black = m->shader().name == "Unlit/Color" && m->GetColor("_Color") == Color::black();
    if (own && KeepsOwnLookWhenLocked(*m)) ++n.keptWings;
    if (own)
      ++n.own;
    else if (black)
      ++n.silhouette;
    else
      ++n.other;
  }
  return n;
}

class AvatarTest : public MainSceneTest {
 protected:
  // Changes the worn avatar through the save record, as the shop does, and waits for the change.
  void Wear(int tid) {
    // The record is written instead of calling ChangeCharacter, so the player's own watcher has to
    // notice the new number and start the change.
    GameSaveFile::Data().currentAvatarTID = tid;
    // These frames must come before the wait. Until the watcher has started the change,
    // LoadedCharacter still answers true for the old model, and the wait would end at once.
    Frames(2);
    // A failed ASSERT leaves this helper but not the test that called it, so the checks after a
    // failed Wear still run and may report further failures.
    ASSERT_TRUE(RunUntil([&] { return player->LoadedCharacter(); }, 120)) << "avatar " << tid;
  }
  std::string ModelName() const {
    Transform* t = player->modelTransform.get();
    return t ? t->gameObject()->name() : std::string();
  }
  // Returns null when either the parent or the child is missing; tests check the result before
  // using it.
  GameObject* Effect(const char* parent, const char* name) {
    GameObject* root = Finder::Find(parent);
    Transform* t = root ? root->transform()->Find(name) : nullptr;
    return t ? t->gameObject() : nullptr;
  }
};

TEST_F(AvatarTest, AskingForTheWornAvatarChangesNothing) {
  ASSERT_EQ(player->currentLobbyCharacterTID, 1);
  Transform* model = player->modelTransform.get();
  ASSERT_NE(model, nullptr);
  Log::Capture cap;
  // The coroutine is started directly, without touching the save record. The log is checked before
  // another frame runs, so the refusal has to happen in the coroutine's first stretch.
  player->StartCoroutine(player->ChangeCharacter(1));
  EXPECT_TRUE(cap.Contains("캐릭터변경:1"));
  EXPECT_TRUE(cap.Contains("동일한 캐릭터 입니다. id:1"));
  EXPECT_TRUE(player->LoadedCharacter()) << "no change began, so the model stays ready";
  // Half a second is twice the length of a normal later change, so a change begun by mistake would
  // show up in the checks below.
  Frames(30);
  EXPECT_TRUE(player->LoadedCharacter());
  EXPECT_EQ(player->modelTransform.get(), model);
  EXPECT_EQ(model->localPosition().y, -0.5f);
}

TEST_F(AvatarTest, LaterChangeDropsTheModelInAndIsReadyAfterAQuarterSecond) {
  GameSaveFile::Data().currentAvatarTID = 9;
  Frames(1);  // the watcher starts the change in this frame's physics step
  EXPECT_FALSE(player->LoadedCharacter());
  // Model names follow from the avatar number: for 9, (9-1)/8+1 gives character 02 and (9-1)%8+1
  // gives model 01.
  EXPECT_EQ(ModelName(), "Cha_02_01") << "after the first change the model is placed at once";
  Transform* model = player->modelTransform.get();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->parent(), player->rotationTransform.get());
  // One frame of the fall has already run, so the check leaves room below 3 instead of asking for
  // the exact start height.
  EXPECT_GT(model->localPosition().y, 2.5f) << "the drop-in starts from local y 3";
  Frames(12);  // 0.22 s into the change
  EXPECT_FALSE(player->LoadedCharacter());
  Frames(5);  // 0.3 s
  EXPECT_TRUE(player->LoadedCharacter());
  EXPECT_NEAR(model->localPosition().y, -0.5f, 1e-4f) << "ends at the model's own height";
}

// Two changes in quick succession: the earlier one's end must not report the
// later model as ready while it is still dropping in.
TEST_F(AvatarTest, OverlappingChangesReportReadyOnlyWhenTheLastOneEnds) {
  GameSaveFile::Data().currentAvatarTID = 9;
  Frames(6);  // 0.1 s
  GameSaveFile::Data().currentAvatarTID = 17;
  // The second change starts here, seven frames after the record was first written, so both
  // changes are under way at once.
  Frames(1);
  EXPECT_EQ(ModelName(), "Cha_03_01");
  Frames(10);  // the first change's quarter second is over
  // The first change is now 17 frames old, about 0.28 s, but the second has run for 11, about 0.18
  // s. Ready here would mean that the first one's end was taken for the second's.
  EXPECT_FALSE(player->LoadedCharacter());
  // Brings the second change to 17 frames as well, just past its own quarter second.
  Frames(6);
  EXPECT_TRUE(player->LoadedCharacter());
  EXPECT_EQ(player->currentLobbyCharacterTID, 17);
  EXPECT_NEAR(player->modelTransform->localPosition().y, -0.5f, 1e-4f);
}

TEST_F(AvatarTest, NewModelsAnimatorGetsTheCurrentValuesAtOnce) {
  // State, ground contact and position are all settled before the new model exists. Its animator
  // can't learn them from a later change and has to be given the current values.
  gc->gameState = GameState::Shop;
  Frames(5);
  ASSERT_TRUE(player->isGrounded()) << "the avatar stands on the start deck";
  player->transform()->SetPosition(player->transform()->position() + Vector3{1.5f, 0, 0});
  Frames(2);
  Wear(3);
  // Fetched after Wear because each model brings its own animator; a pointer taken earlier would
  // belong to the previous model.
  Animator* a = player->animator.get();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetInteger("GameState"), static_cast<int>(GameState::Shop));
  EXPECT_TRUE(a->GetBool("IsGround")) << "grounded did not change, but this animator never heard it";
  EXPECT_FLOAT_EQ(a->GetFloat("PositionX"), player->transform()->position().x);
}

TEST_F(AvatarTest, AvatarWithoutARowLeavesNoModelButStillFinishes) {
  Log::Capture cap;
  GameSaveFile::Data().currentAvatarTID = 999;
  Frames(1);
  EXPECT_TRUE(cap.Contains("존재하지 않은 캐릭터 입니다. id:999"));
  EXPECT_FALSE(player->modelTransform);
  EXPECT_FALSE(player->animator);
  // Ready means that the change has run its course, not that a model exists. The missing row
  // leaves no model, yet readiness still comes after the usual quarter second, so code that waits
  // for it is not stuck.
  EXPECT_FALSE(player->LoadedCharacter());
  Frames(16);  // 0.28 s
  EXPECT_TRUE(player->LoadedCharacter());
  // Wearing a real avatar again works as before.
  Wear(2);
  EXPECT_EQ(ModelName(), "Cha_01_02");
}

TEST_F(AvatarTest, LockedAvatarIsABlackSilhouetteExceptItsGlowingWings) {
  struct Case {
    int tid;
    // Avatar 2 is the second model of its character and has no such wings; 16 is an eighth model.
    // 53 is the edge case: (53-1)%8 = 4, the fifth model and the first step that has them.
    bool forgeWings;  // from the fifth model of a character on
  } cases[] = {{2, false}, {16, true}, {53, true}};
  // Avatars numbered above this value count as locked, so all three cases are shown as
  // silhouettes.
  GameSaveFile::Data().currentAvatarUnlockTID = 1;
  for (const Case& c : cases) {
    Wear(c.tid);
    LookCount n = CountLooks(player);
    EXPECT_EQ(n.other, 0) << c.tid;
    EXPECT_GT(n.silhouette, 10) << c.tid;
    // When the two counts agree, each renderer that escaped the black look is a glowing wing.
    EXPECT_EQ(n.own, n.keptWings) << c.tid << ": only the wings keep their look";
    EXPECT_EQ(n.keptWings > 0, c.forgeWings) << c.tid;
  }
}

TEST_F(AvatarTest, UnlockingOrSwitchingRestoresTheOwnLook) {
  GameSaveFile::Data().currentAvatarUnlockTID = 1;
  Wear(16);
  ASSERT_GT(CountLooks(player).silhouette, 0);

  // The shop unlocks and asks for the display again.
  GameSaveFile::Data().currentAvatarUnlockTID = 16;
  // No frame runs between this call and the count, so updateInfo itself must swap the materials
  // back on the model already worn.
  player->updateInfo();
  LookCount n = CountLooks(player);
  EXPECT_EQ(n.silhouette, 0);
  EXPECT_EQ(n.other, 0);
  EXPECT_GT(n.own, 10);

  // Locked again, then worn away and back: the pooled model comes back in its own look.
  GameSaveFile::Data().currentAvatarUnlockTID = 1;
  player->updateInfo();
  ASSERT_GT(CountLooks(player).silhouette, 0);
  // Avatar 16 is taken off while still black, which is the state in which the pool receives it.
  Wear(1);
  EXPECT_EQ(CountLooks(player).silhouette, 0) << "avatar 1 is unlocked";
  // Everything is unlocked before 16 is worn again, so any black found afterwards can only be left
  // over from its time in the pool.
  GameSaveFile::Data().currentAvatarUnlockTID = 56;
  Wear(16);
  n = CountLooks(player);
  EXPECT_EQ(n.silhouette, 0);
  EXPECT_EQ(n.other, 0);
}

TEST_F(AvatarTest, ChangeEffectPlaysOnlyInTheShop) {
  GameObject* fx = Effect("player/root", "FX_avatar_change");
  ASSERT_NE(fx, nullptr);
  struct Case {
    GameState state;
    int tid;
    // Each case wears a different avatar, because asking for the one already worn starts no change
    // and would prove nothing about the effect.
    bool plays;
  } cases[] = {{GameState::Title, 3, false}, {GameState::Option, 4, false}, {GameState::Shop, 5, true}};
  for (const Case& c : cases) {
    // Switched off before each change, so an effect left on by an earlier case can't pass for one
    // started by this one.
    fx->SetActive(false);
    gc->gameState = c.state;
    Wear(c.tid);
    EXPECT_EQ(fx->activeSelf(), c.plays) << static_cast<int>(c.state);
  }
}

TEST_F(AvatarTest, SpeedEffectsFollowTheSpeedBands) {
  // The band edges in the table are written for a default maximum speed of 100, so the test stops
  // here if the scene uses another.
  ASSERT_EQ(player->defaultMaxSpeed, 100);
  SoundController* sound = SoundController::Instance();
  ASSERT_NE(sound, nullptr);
  GameObject* tail1 = Effect("player/root", "FX_Tail_01");
  GameObject* tail2 = Effect("player/root", "FX_Tail_02");
  GameObject* line1 = Effect("main camera", "FX_SpeedLine");
  GameObject* line2 = Effect("main camera", "FX_SpeedLine_02");
  ASSERT_TRUE(tail1 && tail2 && line1 && line2);
  struct Case {
    float speed;
    // Wind and booster flight are set afresh for each case, but tails and speed lines carry over
    // from the row before. The step must therefore switch the old stage off as well as the new one
    // on, as in going from 90 to 95.
    bool windBefore, booster;
    bool first, second, windAfter;
  } cases[] = {
      {50, true, false, false, false, false},  // below 70: all off, the wind stops
      {75, false, false, true, false, true},   // 70..90: first stage and the wind
      {75, false, true, true, false, false},   // ... but no wind during the booster flight
      {70, false, false, true, false, true},   // the lower edge is inside the band
      {90, false, false, true, false, true},   // so is the upper one
      {95, true, false, false, true, true},    // above 90: second stage, the wind as it was
      {95, false, false, false, true, false},
      {90.5f, false, false, false, true, false},  // the real speed decides, not its whole part
  };
  gc->gameState = GameState::Ingame;
  for (const Case& c : cases) {
    GameSaveFile::Data().boosterMode = c.booster;
    if (c.windBefore)
      sound->Play("speed_wind_loop");
    else
      sound->Stop("speed_wind_loop");
    PlayerControllerTestAccess::SpeedEffects(*player, c.speed);
    EXPECT_EQ(tail1->activeSelf(), c.first) << c.speed;
    EXPECT_EQ(line1->activeSelf(), c.first) << c.speed;
    EXPECT_EQ(tail2->activeSelf(), c.second) << c.speed;
    EXPECT_EQ(line2->activeSelf(), c.second) << c.speed;
    AudioSource* wind = sound->LoopSource("speed_wind_loop");
    // The loop source may be null, and that counts as silence.
    EXPECT_EQ(wind && wind->isPlaying(), c.windAfter) << c.speed << " booster " << c.booster;
  }
  // A wind loop already playing is not restarted by the next whole number in the band.
  GameSaveFile::Data().boosterMode = false;
  // The last case left the wind off, so this call is the one that starts the loop.
  PlayerControllerTestAccess::SpeedEffects(*player, 76);
  Frames(30);
  AudioSource* wind = sound->LoopSource("speed_wind_loop");
  ASSERT_TRUE(wind && wind->isPlaying());
  float into = wind->time();
  // Makes sure playback is far enough along that a restart would show as a clear drop in time.
  ASSERT_GT(into, 0.1f);
  PlayerControllerTestAccess::SpeedEffects(*player, 77);
  // No frame runs between the two readings, so a smaller time can only come from a restart, not
  // from the loop wrapping round.
  EXPECT_GE(wind->time(), into) << "the loop started over";
  // Outside a run the step does nothing, and the title switches every effect off.
  gc->gameState = GameState::GameOver;
  gc->gameState = GameState::Shop;
  // The call at 77 left the second stage off, and 95 would switch it on during a run. Seeing it
  // still off shows that the step did nothing.
  PlayerControllerTestAccess::SpeedEffects(*player, 95);
  EXPECT_FALSE(tail2->activeSelf());
  EXPECT_FALSE(line2->activeSelf());
}

// ---- the first change, watched from the very start ------------------------------------

class FirstAvatarTest : public EngineTest {
 protected:
  // The modules are detached while the engine still exists; the base TearDown comes after that.
  void TearDown() override {
    modules_.Detach(engine_);
    EngineTest::TearDown();
  }
  // Held by the fixture, not the test body, so TearDown can still detach it when an ASSERT leaves
  // the test early.
  app::Modules modules_;
};

TEST_F(FirstAvatarTest, FirstChangeWaitsHalfASecondMore) {
  // The reset comes before the scene loads, so that the first avatar worn is number 1, whose log
  // line the loop below waits for.
  GameSaveFile::ResetGameData();
  std::string error;
  ASSERT_TRUE(modules_.Attach(engine_, error)) << error;
  // Capturing starts before the scene loads, so the line that marks the start of the change can't
  // be missed.
  Log::Capture cap;
  ASSERT_TRUE(SceneManager::LoadSceneNow("Scenes/Main"));
  auto* player = scene().FindObjectOfType<PlayerController>();
  ASSERT_NE(player, nullptr);
  int frames = 0;
  // The limit of 600 frames, ten seconds, turns a change that never starts into a failed check
  // instead of an endless loop.
  while (!cap.Contains("캐릭터변경:1") && frames < 600) {
    Frames(1);
    ++frames;
  }
  ASSERT_TRUE(cap.Contains("캐릭터변경:1")) << "the model change never began";
  EXPECT_FALSE(player->LoadedCharacter());
  EXPECT_FALSE(player->modelTransform) << "nothing is placed during the first half second";
  // Frames are counted from the one that logged the change. The checks bracket two moments: the
  // model appears at 0.5 s (28 and 32 frames) and is ready at 0.75 s (43 and 47 frames).
  Frames(28);  // 0.47 s
  EXPECT_FALSE(player->modelTransform);
  Frames(4);  // 0.53 s
  ASSERT_TRUE(player->modelTransform);
  EXPECT_FALSE(player->LoadedCharacter());
  Frames(11);  // 0.72 s
  EXPECT_FALSE(player->LoadedCharacter());
  Frames(4);  // 0.78 s
  EXPECT_TRUE(player->LoadedCharacter());
  EXPECT_EQ(player->currentLobbyCharacterTID, 1);
  EXPECT_FALSE(player->firstCharacterScene);
}

// ---- the model resources ------------------------------------------------------------

class AvatarModelTest : public EngineTest {};

// The type is checked along with the name, because the animator has a separate setter for each
// type.
struct ParameterUse {
  const char* name;
  EAnimatorParameterType type;
};
constexpr ParameterUse kParameters[] = {
    {"Respawn", EAnimatorParameterType::Trigger},         {"Run", EAnimatorParameterType::Trigger},
    {"Landing", EAnimatorParameterType::Trigger},         {"Flying", EAnimatorParameterType::Trigger},
    {"ContinueStandBy", EAnimatorParameterType::Trigger}, {"GameState", EAnimatorParameterType::Int},
    {"VelocityY", EAnimatorParameterType::Float},         {"VelocityZ", EAnimatorParameterType::Float},
    {"PositionX", EAnimatorParameterType::Float},         {"IsGround", EAnimatorParameterType::Bool},
};

// Lowest and highest point of every mesh, in the model root's space.
void MeshExtent(Transform* root, float& minY, float& maxY) {
  std::vector<MeshFilter*> filters;
  root->gameObject()->GetComponentsInChildren(filters, true);
  // minY and maxY are only widened, so the caller must pass a very high minimum and a very low
  // maximum. With no meshes they come back unchanged.
  Matrix4x4 toRoot = root->worldToLocalMatrix();
  for (MeshFilter* f : filters) {
    const Mesh* mesh = f->sharedMesh().get();
    if (!mesh) continue;
    // Goes from the mesh's space to the world and on to the root's space, so the height at which
    // the model hangs in the scene drops out of the result.
    Matrix4x4 m = toRoot * f->transform()->localToWorldMatrix();
    // Takes each vertex and not the corners of a bounding box, which would overstate the height of
    // tilted parts.
    for (const Vector3& p : mesh->positions) {
      float y = m.MultiplyPoint3x4(p).y;
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
}

TEST_F(AvatarModelTest, EveryModelLoadsCleanlyStandsOnItsFeetAndAnswersTheAnimator) {
  ASSERT_TRUE(LT_UpgradeTable::LoadFile(GameDataGenerator::ResourceLoader()));
  std::vector<const LT_UpgradeTable*> rows;
  // Stops at the first number without a row, so a gap in the table shortens the list and fails the
  // count of 56.
  for (int tid = 1; const LT_UpgradeTable* row = LT_UpgradeTable::Get(tid); ++tid) rows.push_back(row);
  ASSERT_EQ(rows.size(), 56u);
  GameObject* holder = GameObject::Create("holder");
  size_t lastParts = 0;
  for (const LT_UpgradeTable* row : rows) {
    std::string path = "Character/Cha/" + row->PrefabName;
    SCOPED_TRACE(path);
    // A new capture for each model, so a warning is reported under the path of the model that
    // caused it.
    Log::Capture cap;
    auto prefab = Resources::Load<Prefab>(path);
    ASSERT_TRUE(prefab);
    GameObject* model = Instantiate(prefab, holder->transform());
    ASSERT_NE(model, nullptr);
    Transform* root = model->transform();
    // The -0.5 is the resting height that the player tests expect after the drop-in. The extra
    // parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(root->localPosition(), (Vector3{0, -0.5f, 0}));

    std::vector<Renderer*> renderers;
    model->GetComponentsInChildren(renderers, true);
    ASSERT_FALSE(renderers.empty());
    bool forgeWing = false;
    for (Renderer* r : renderers) {
      ASSERT_TRUE(r->sharedMaterial()) << r->name();
      forgeWing = forgeWing || KeepsOwnLookWhenLocked(*r->sharedMaterial());
    }
    int step = row->UpgradeStep;
    // UpgradeStep counts from 0, so step 4 is the fifth model.
    EXPECT_EQ(forgeWing, step >= 4) << "glowing wings from the fifth model of a character";
    // Each model of a character carries at least what the one below it had.
    if (step == 0) lastParts = 0;
    // The count must strictly grow within a character. This relies on the rows being in number
    // order, with step 0 resetting the comparison for the next character.
    EXPECT_GT(renderers.size(), lastParts);
    lastParts = renderers.size();

    // Measured before the animator is stepped, so the heights are those of the prefab's own pose.
    float minY = 1e9f, maxY = -1e9f;
    MeshExtent(root, minY, maxY);
    EXPECT_NEAR(minY, 0.0f, 0.02f) << "feet on the model's floor";
    EXPECT_GT(maxY, 1.35f);
    EXPECT_LT(maxY, 2.2f);
    // The path ties the prefab's node names to this test; renaming Body, Head or EyeL breaks it.
    Transform* eye = root->Find("Body/Head/EyeL");
    ASSERT_NE(eye, nullptr);
    EXPECT_GT(root->InverseTransformPoint(eye->position()).z, 0.1f) << "the face looks along +z";

    Animator* a = model->GetComponentInChildren<Animator>();
    ASSERT_NE(a, nullptr);
    for (const ParameterUse& p : kParameters) {
      ASSERT_TRUE(a->HasParameter(p.name)) << p.name;
      int i = a->controller()->FindParameter(p.name);
      EXPECT_EQ(a->controller()->parameters[i].type, p.type) << p.name;
    }
    // Walk the states the controller feeds: title, run, landing, flight, fall, continue, title.
    auto step_ = [&](float seconds) {
      // Advances in frame-sized steps, about 30 for half a second, so transitions play out as they
      // would in the game.
      for (float t = 0; t < seconds; t += static_cast<float>(kFrame)) a->Step(static_cast<float>(kFrame));
    };
    a->SetInteger("GameState", 0);
    a->SetTrigger("Respawn");
    step_(0.5f);
    EXPECT_EQ(a->currentStateName(), "Idle");
    a->SetInteger("GameState", 1);
    a->SetTrigger("Run");
    a->SetBool("IsGround", true);
    a->SetFloat("VelocityZ", 20);
    a->SetFloat("PositionX", 1.5f);
    step_(0.5f);
    EXPECT_EQ(a->currentStateName(), "Run");
    a->SetTrigger("Landing");
    step_(0.1f);
    EXPECT_EQ(a->currentStateName(), "Land");
    // No parameter is set here: the landing state has to find its own way back to the run.
    step_(0.6f);
    EXPECT_EQ(a->currentStateName(), "Run") << "the squash returns to the run";
    a->SetBool("IsGround", false);
    a->SetTrigger("Flying");
    step_(0.5f);
    EXPECT_EQ(a->currentStateName(), "Fly");
    a->SetInteger("GameState", 2);
    a->SetFloat("VelocityY", -30);
    // The fall is entered without a trigger, from the game state and downward speed set just
    // above.
    step_(0.5f);
    EXPECT_EQ(a->currentStateName(), "Fall");
    a->SetTrigger("ContinueStandBy");
    step_(0.5f);
    EXPECT_EQ(a->currentStateName(), "StandBy");
    a->SetInteger("GameState", 0);
    a->SetTrigger("Landing");
    step_(0.8f);
    EXPECT_EQ(a->currentStateName(), "Idle") << "a landing outside a run settles back into the idle bob";
    Transform* body = root->Find("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(body->localScale().y, 1.0f, 1e-3f) << "the squash does not stick";

    // Covers loading, instantiating and the whole walk through the states: a single line above
    // Info level fails the model.
    EXPECT_FALSE(std::any_of(cap.lines().begin(), cap.lines().end(), [](const LogLine& l) {
      return l.level != LogLevel::Info;
    })) << (cap.lines().empty() ? std::string() : cap.lines().front().text);
    // Removed at once because this loop runs no engine frames in which a delayed destruction could
    // take place.
    DestroyImmediate(model);
  }
}

}  // namespace
}  // namespace test
}  // namespace sg
