/*
 * Turns pointer input, an auto-play pilot and ground contacts into the avatar's motion, and keeps
 * its model, animator and effects in step with it. Contacts choose TargetSpeed; FixedUpdate writes
 * it to the body once OnCollisionStay has raised stayInGround, while in the air physics carries
 * the body. Start wires the peers and sets up watchers that poll at fixed steps and act on changes
 * of speed, height or saved avatar. Booster state and avatar ids are shared through GameSaveFile,
 * and the phases of a run arrive from GameController's gameState.
 */
#include "game/player/PlayerController.h"

#include "game/util/SceneExtension.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/core/log_format.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/prefab.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/tween/easing.h"
#include "engine/tween/scene_tweens.h"
#include "engine/tween/tween.h"
#include "game/audio/SoundController.h"
#include "game/data/DataTables.h"
#include "game/game_flow/GameController.h"
#include "game/persistence/GameSaveFile.h"
#include "game/player/ObjectRotationY.h"
#include "game/util/Finder.h"
#include "game/util/Format.h"
#include "game/world/Block.h"
#include "game/world/BlockController.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ObjectScrollController.h"

namespace sg {

SG_REGISTER_COMPONENT(PlayerController);

namespace {
std::string Lower(std::string s) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
  // plain char can hold for bytes outside ASCII.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// Decides what counts as ground for the contact count, the drag reset and the end of a booster.
// Enter, stay and exit all use this one test, which keeps collisionEnterGroundCount balanced; a
// new ground tag belongs here. A null object is not ground.
bool IsGroundTag(const GameObject* go) {
  if (!go) return false;
  const std::string& t = go->tag();
  return t == "Ground" || t == "GroundA" || t == "GroundB" || t == "GroundC" || t == "GroundSlope" ||
         t == "GroundSpecial" || t == "GroundBonus";
}
void PlayOneShot(const char* id) {
  if (SoundController* s = SoundController::Instance()) s->PlayOneShot(id);
}
void StopLoop(const char* id) {
  if (SoundController* s = SoundController::Instance()) s->Stop(id);
}
}  // namespace

// The tunable fields are listed here and again in CopyFieldsFrom; a new one has to go into both,
// or a copied component keeps its default.
void PlayerController::ReadFields(FieldReader& r) {
  r.Field("movementBoundsExtendX", movementBoundsExtendX);
  r.Field("gravity", gravity);
  r.Field("bounciness", bounciness);
  r.Field("defaultSpeed", defaultSpeed);
  r.Field("defaultMaxSpeed", defaultMaxSpeed);
  r.Field("movementSensitivity", movementSensitivity);
  r.Field("groundSpeedScale", groundSpeedScale);
  r.Field("groundASpeedScale", groundASpeedScale);
  r.Field("groundBSpeedScale", groundBSpeedScale);
  r.Field("groundSlopeSpeedScale", groundSlopeSpeedScale);
  r.Field("speedUpSpeedScale", speedUpSpeedScale);
}

void PlayerController::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const PlayerController&>(other);
  movementBoundsExtendX = o.movementBoundsExtendX;
  gravity = o.gravity;
  bounciness = o.bounciness;
  defaultSpeed = o.defaultSpeed;
  defaultMaxSpeed = o.defaultMaxSpeed;
  movementSensitivity = o.movementSensitivity;
  groundSpeedScale = o.groundSpeedScale;
  groundASpeedScale = o.groundASpeedScale;
  groundBSpeedScale = o.groundBSpeedScale;
  groundSlopeSpeedScale = o.groundSlopeSpeedScale;
  speedUpSpeedScale = o.speedUpSpeedScale;
}

// Full 3D speed, so falling counts too: a velocity of (0, -30, 40) gives 50. Without a body it is
// 0.
float PlayerController::CurrentSpeed() const {
  Rigidbody* rb = myRigidbody.get();
  return rb ? rb->velocity().magnitude() : 0.0f;
}

// ---- creation ----------------------------------------------------------------

void PlayerController::Awake() {
  if (Transform* root = transform()->Find("root")) rootTransform = root;
  if (Transform* rot = transform()->Find("root/Rotation")) rotationTransform = rot;
  if (Transform* rot = rotationTransform.get()) {
    // The child list is copied first because DestroyImmediate changes the list being walked.
    // Models already under Rotation are removed, and modelTransform stays empty until
    // ChangeCharacter has made one.
    std::vector<Transform*> models(rot->children().begin(), rot->children().end());
    for (Transform* m : models) DestroyImmediate(m->gameObject());
  }
  modelTransform.Reset();

  myRigidbody = gameObject()->GetComponent<Rigidbody>();
  myCollider = gameObject()->GetComponent<SphereCollider>();
  if (rootTransform) originalRotation = rootTransform->rotation();

  // Gravity is a global of the physics engine, so this value acts on other bodies as well, not
  // just the avatar's.
  Physics::gravity = gravity;
  if (SphereCollider* c = myCollider.get()) c->material().bounciness = bounciness;
}

// The peers live on other scene roots, which may wake after this one: they are
// wired before the first step instead.
void PlayerController::Start() {
  currentCollisionEnterObjectName.reserve(64);  // set at every landing, in a run's frames
  // The pilot's search counts from 0 up to and including PilotSearchSteps(), hence the extra 1.
  // Both reserves keep these containers from allocating during play.
  autoPlayTransformList.reserve(static_cast<size_t>(PilotSearchSteps()) + 1);  // one search row's hits
  if (SoundController* s = SoundController::Instance())
    for (const char* loop : {"booster_loop", "speed_wind_loop"}) s->PrepareLoop(loop);
  gameController_ = gameObject()->scene()->FindObjectOfType<GameController>(true);
  GameObjectManager* pool = GameObjectManager::Instance();
  Transform* fxRoot = Finder::Find("player/root") ? Finder::Find("player/root")->transform() : rootTransform.get();
  GameObject* cam = Finder::Find("main camera");
  // Effects are made once and left inactive; later code shows and hides them. Without a pool the
  // Ref stays empty, which SetEffectsActive skips.
  auto make = [&](const char* path, Transform* parent) -> Ref<GameObject> {
    GameObject* go = pool ? pool->CreateGameObject(path, parent, true) : nullptr;
    if (go) go->SetActive(false);
    return go;
  };
  landingGoodEffect_ = make("effect/Prefab/FX_OnLand", fxRoot);
  landingBadEffect_ = make("effect/Prefab/FX_OnLand_fail", fxRoot);
  changeCharacterEffect_ = make("effect/Prefab/FX_avatar_change", fxRoot);
  tail01_ = make("effect/Prefab/FX_Tail_01", fxRoot);
  tail02_ = make("effect/Prefab/FX_Tail_02", fxRoot);
  speedLine01_ = make("effect/Prefab/FX_SpeedLine", cam ? cam->transform() : nullptr);
  speedLine02_ = make("effect/Prefab/FX_SpeedLine_02", cam ? cam->transform() : nullptr);

  // Watchers: each acts on the first value and then only on a change.
  speedWatch_ = WatchEveryFixedStep(
      this, [this] { return static_cast<int>(std::floor(CurrentSpeed())); },
      [this](const int&) { SpeedEffects(); });
  // Sends the animator just the values that changed. With velocityKnown_ false everything is sent,
  // which ChangeCharacter relies on for a new model. The early return leaves the remembered values
  // alone, so nothing is marked as sent while there is no model.
  animatorWatch_ = EveryFixedStep(this, [this] {
    Animator* a = animator.get();
    if (!modelTransform || !a || !myRigidbody) return;
    Vector3 v = myRigidbody->velocity();
    if (!velocityKnown_ || !(v == lastVelocity_)) {
      a->SetFloat("VelocityY", v.y);
      a->SetFloat("VelocityZ", v.z);
    }
    bool grounded = isGrounded();
    float x = transform()->position().x;
    if (!velocityKnown_ || grounded != lastGrounded_) a->SetBool("IsGround", grounded);
    if (!velocityKnown_ || x != lastX_) a->SetFloat("PositionX", x);
    lastVelocity_ = v;
    lastGrounded_ = grounded;
    lastX_ = x;
    velocityKnown_ = true;
  });
  // Checks the height only when it has moved. Being dead forgets the last height, so that the
  // first step after a revival is checked even if the avatar stands at the same y.
  fallWatch_ = EveryFixedStep(this, [this] {
    if (isDie.Value()) {
      yKnown_ = false;
      return;
    }
    float y = transform()->position().y;
    if (yKnown_ && y == lastY_) return;
    yKnown_ = true;
    lastY_ = y;
    FallCheck(y);
  });
  // Follows the saved avatar id once GameController::LoadedApp is set. The first id seen counts as
  // a change, and that is how the first model comes in.
  avatarWatch_ = EveryFixedStep(this, [this] {
    if (!GameController::LoadedApp) return;
    int tid = GameSaveFile::Data().currentAvatarTID;
    if (avatarKnown_ && tid == lastAvatar_) return;
    avatarKnown_ = true;
    lastAvatar_ = tid;
    StartCoroutine(ChangeCharacter(tid));
  });
  if (rotationTransform) objectRotationY_ = rotationTransform->gameObject()->GetComponent<ObjectRotationY>();
  if (GameController* gc = gameController_.get())
    stateSub_ = gc->gameState.Subscribe(this, [this](const GameState& s) {
      // A forced notification of the same state (the restart) is not a new state for the avatar.
      if (stateKnown_ && s == lastState_) return;
      // The state is remembered before OnGameState runs, so a notification of the same state
      // raised from inside it would be ignored.
      stateKnown_ = true;
      lastState_ = s;
      OnGameState(s);
    });
  blockController_ = gameObject()->scene()->FindObjectOfType<BlockController>(true);
}

// ---- state operations --------------------------------------------------------

void PlayerController::GameReset() {
  transform()->SetPosition({0, 1, 0});
  transform()->SetRotation(Quaternion::identity());
  TargetSpeed = 0;
  // Forgetting the deck makes the first landing of the next run count as new, even if it is on the
  // deck touched last.
  currentDeckCollision.Reset();
  if (Rigidbody* rb = myRigidbody.get()) rb->SetVelocity({});
  isDie = false;
  if (rootTransform) rootTransform->SetRotation(originalRotation);
  // Freezing Z holds the avatar at the start line; GameStart lifts the freeze.
  if (Rigidbody* rb = myRigidbody.get()) rb->SetConstraints(rb->constraints() | RigidbodyConstraints::FreezePositionZ);
  StopLoop("booster_loop");
  StopLoop("speed_wind_loop");
  Log::Info("Player, GameReset");
}

void PlayerController::GameStart() {
  if (Rigidbody* rb = myRigidbody.get()) rb->SetConstraints(rb->constraints() & ~RigidbodyConstraints::FreezePositionZ);
  TargetSpeed = defaultSpeed;
  // A booster left on in the save would keep FixedUpdate from driving the body along the ground.
  GameSaveFile::Data().boosterMode = false;
  Log::Info("Player, GameStart");
}

// Holds the avatar still after a death: speed and gravity are off until GameContinue restores
// both. Unlike GameReset it leaves the position as it finds it and lifts the Z freeze.
void PlayerController::GameContinueStandBy() {
  TargetSpeed = 0;
  currentDeckCollision.Reset();
  Rigidbody* rb = myRigidbody.get();
  if (rb) {
    rb->SetVelocity({});
    rb->SetUseGravity(false);
  }
  isDie = false;
  if (rootTransform) rootTransform->SetRotation(originalRotation);
  if (rb) rb->SetConstraints(rb->constraints() & ~RigidbodyConstraints::FreezePositionZ);
  SetTrigger("ContinueStandBy");
  Log::Info("Player, GameContinueStandBy");
}

void PlayerController::GameContinue() {
  currentDeckCollision.Reset();
  isDie = false;
  if (rootTransform) rootTransform->SetRotation(originalRotation);
  GameController* gc = gameController_.get();
  // The continue launches forward at booster speed but leaves boosterMode as it is. The drag set
  // below lasts until the next ground contact puts it back to 0.
  TargetSpeed = gc ? gc->boosterSpeedForGameContinue : 100.0f;
  if (Rigidbody* rb = myRigidbody.get()) {
    rb->SetVelocity(Vector3::forward() * TargetSpeed);
    rb->SetUseGravity(true);
    rb->SetDrag(gc ? gc->boosterDragForGameContinue : 0.1f);
    rb->SetConstraints(rb->constraints() & ~RigidbodyConstraints::FreezePositionZ);
  }
  Log::Info("Player, GameContinue");
}

// ---- speed -------------------------------------------------------------------

void PlayerController::SetDefaultSpeed() {
  if (Rigidbody* rb = myRigidbody.get()) rb->SetVelocity(transform()->forward() * defaultSpeed);
  TargetSpeed = defaultSpeed;
}

// Adds a share of the default or the current target speed. With TargetSpeed 40, defaultSpeed 30
// and scale 0.5 the result is 55 when based on the default, 60 otherwise.
void PlayerController::SetTargetSpeedScale(float scale, bool basedDefaultSpeed, bool ignoreMaxSpeed) {
  float base = basedDefaultSpeed ? defaultSpeed : TargetSpeed;
  float t = TargetSpeed + base * scale;
  float current = CurrentSpeed();
  // A body already faster than the new target keeps its speed, so a boost does not slow it down.
  // The cap comes after this and can still trim it. The floor comes last, so the result is at
  // least defaultSpeed even with a negative scale.
  if (current > t) t = current;
  if (!ignoreMaxSpeed) t = std::min(t, defaultMaxSpeed);
  TargetSpeed = std::max(t, defaultSpeed);
}

// ---- per step ----------------------------------------------------------------

void PlayerController::FixedUpdate() {
  ReadInput();
  // Setting the whole velocity also replaces its vertical part, so it is done just for steps with
  // ground contact. The flag is cleared here and must be raised again by OnCollisionStay. During a
  // booster the body is left to its launch speed and drag.
  if (stayInGround && !GameSaveFile::Data().boosterMode) {
    if (Rigidbody* rb = myRigidbody.get()) rb->SetVelocity(transform()->forward() * TargetSpeed);
    stayInGround = false;
  }
}

// The pilot steers beyond z 20 and gives way at once while a finger or the left button is down, so
// a person can take over at any time.
bool PlayerController::AutoPlayTakesStep() const {
  GameController* gc = gameController_.get();
  return gc && gc->autoPlayMode && transform()->position().z > 20 && Input::touchCount() == 0 &&
         !Input::GetMouseButton(0);
}

void PlayerController::ReadInput() {
  if (AutoPlayTakesStep()) {
    AutoPlayStep(Time::fixedDeltaTime());
    return;
  }
  GameController* gc = gameController_.get();
  if (!gc || gc->gameState.Value() != GameState::Ingame) {
    // Dropping the press outside Ingame means that a finger held across a state change does not
    // steer until it is pressed again.
    hasMouseDown = isDragging = false;
    return;
  }
  if (Input::touchCount() > 0) {
    Touch t = Input::GetTouch(0);
    switch (t.phase) {
      case TouchPhase::Began:
        MouseDown();
        // Returns without dragging: MouseDown has just stored the reference point, so there is no
        // movement to apply yet.
        return;
      case TouchPhase::Moved: isDragging = true; break;
      case TouchPhase::Stationary: isDragging = false; break;
      case TouchPhase::Ended: hasMouseDown = isDragging = false; break;
      case TouchPhase::Canceled: break;
    }
  } else {
    if (Input::GetMouseButtonDown(0)) {
      MouseDown();
      return;
    }
    // A held button without sideways movement is no drag, but hasMouseDown stays set, so moving
    // again resumes from the last stored point.
    if (Input::GetMouseButton(0)) isDragging = Input::GetAxis("Mouse X") != 0;
    else if (Input::GetMouseButtonUp(0)) hasMouseDown = isDragging = false;
  }
  if (isDragging) MouseDrag();
}

namespace {
Vector3 PointerPosition() {
  if (Input::touchCount() > 0) {
    Vector2 p = Input::GetTouch(0).position;
    return {p.x, p.y, 0};
  }
  return Input::mousePosition();
}
}  // namespace

void PlayerController::MouseDown() {
  mousePosition = PointerPosition();
  hasMouseDown = true;
}

void PlayerController::MouseDrag() {
  // Without a recorded press mousePosition is stale, and the difference to it would make the
  // avatar jump sideways.
  if (!hasMouseDown) return;
  float e = movementBoundsExtendX;
  float w = static_cast<float>(Screen::width());
  Vector3 p = PointerPosition();
  Vector3 pos = transform()->position();
  // Scales pixels so that a full screen width covers the whole track, 2 * e. With e 5, width 1000
  // and sensitivity 1, a move of 100 pixels gives 100 * 10 / 1000 = 1 unit. A zero width gives no
  // movement instead of a division by zero.
  float x = pos.x + (w > 0 ? movementSensitivity * (p.x - mousePosition.x) * (2 * e / w) : 0.0f);
  if (e > 0) x = Mathf::Clamp(x, -e, e);
  transform()->SetPosition({x, pos.y, pos.z});
  // Storing the pointer each time makes the next drag relative to this one; otherwise the same
  // distance would be added again.
  mousePosition = p;
}

// ---- auto-play pilot ---------------------------------------------------------

void PlayerController::AutoPlayStep(float dt) {
  GameController* gc = gameController_.get();
  if (!gc || gc->gameState.Value() != GameState::Ingame || collisionEnterGroundCount != 0) {
    pilotAirSeconds_ = 0;
    return;
  }
  pilotAirSeconds_ += dt;
  if (pilotAirSeconds_ < PilotReactionSeconds()) return;
  int mask = Layers::GetMask({"Road"});
  // Has to be empty before the search, since the loop below stops as soon as the list holds
  // something.
  autoPlayTransformList.clear();
  Log::Info("AutoPlay, Search");
  float e = movementBoundsExtendX;
  Vector3 pos = transform()->position();
  Vector3 down = -transform()->up();
  RaycastHit hit;
  // Scans rows 1 to 9 units ahead and stops after the first row that hits road, so the nearest
  // landing place wins.
  for (int r = 1; r <= 9 && autoPlayTransformList.empty(); ++r) {
    int steps = PilotSearchSteps();
    for (int i = 0; i <= steps; ++i) {
      // Probes lie half a unit apart from the left bound: with e 5, i = 4 looks at x = -3. Each
      // starts 10 units above the avatar, so road somewhat higher than it is found as well.
      float x = -e + 0.5f * static_cast<float>(i);
      if (Physics::Raycast({x, pos.y + 10, pos.z + static_cast<float>(r)}, down, 30, mask, hit))
        autoPlayTransformList.push_back(hit);
    }
  }
  const RaycastHit* chosen = nullptr;
  // Prefers the first GroundA hit, the landing that gives the good effect. Otherwise the middle
  // hit of the row is taken: of 5 hits index 2, which keeps away from the edges.
  for (const RaycastHit& h : autoPlayTransformList)
    if (h.transform && h.transform->gameObject()->CompareTag("GroundA")) {
      chosen = &h;
      break;
    }
  if (!chosen && !autoPlayTransformList.empty()) chosen = &autoPlayTransformList[autoPlayTransformList.size() / 2];
  if (chosen && chosen->transform) {
    Log::Infof("AutoPlay, hit:(%.2f, %.2f, %.2f), tag:%s", chosen->point.x, chosen->point.y, chosen->point.z,
             chosen->transform->gameObject()->tag().c_str());
    Vector3 centre = chosen->transform->position();
    RaycastHit second;
    // Aims at the piece's centre if there is road below it; a piece whose origin lies off its
    // surface fails this ray, and the point that was hit is used instead.
    if (Physics::Raycast(centre + Vector3{0, 5, 0}, down, 30, mask, second)) autoPlayPositionX = centre.x;
    else autoPlayPositionX = chosen->point.x;
    // One miss per target, as a person settles on a spot and keeps to it.
    if (pilotSkill < 1 && chosen->transform != pilotTarget_.get()) {
      pilotTarget_ = chosen->transform;
      pilotMiss_ = Random::Range(-1.0f, 1.0f) * PilotAimErrorMetres();
    }
    // The miss is added anew because autoPlayPositionX has just been set from the target. A skill
    // of 1 or more aims exactly.
    if (pilotSkill < 1) autoPlayPositionX += pilotMiss_;
  }
  pos = transform()->position();
  // Moves a fraction of the remaining way in each step: with dt 0.02 it is 0.08 at skill 0 and 0.2
  // at skill 1. If nothing was found, the last aim is kept.
  transform()->SetPosition({Mathf::Lerp(pos.x, autoPlayPositionX, dt * (4 + 6 * pilotSkill)), pos.y, pos.z});
}

// ---- fall check ----------------------------------------------------------------

void PlayerController::FallCheck(float y) {
  BlockController* bc = blockController_.get();
  ObjectScrollController* s = bc ? bc->scrollController.get() : nullptr;
  // A z distance of 0 would divide by zero below; without a scroll controller there is no track to
  // measure against.
  if (!s || s->distancePerObject.z == 0) return;
  float z = transform()->position().z;
  int blockIndex = static_cast<int>(std::floor((z - s->startOffsetPosition.z) / s->distancePerObject.z));
  // Before the first block there is no limit, so the avatar cannot die there by this check.
  if (blockIndex < 0) return;
  float gameOverPositionY = static_cast<float>(blockIndex) * s->distancePerObject.y + 3 * s->distancePerObject.y;
  if (gameOverPositionY > y) {
    Log::Info(Format("blockIndex:{0}, gameOverPositionY:{1}, playerPositionY:{2}", blockIndex, gameOverPositionY, y));
    isDie = true;
  }
}

// ---- game state ----------------------------------------------------------------

void PlayerController::SetTrigger(const char* name) {
  if (Animator* a = animator.get()) a->SetTrigger(name);
}

void PlayerController::SetEffectsActive(bool secondStage, bool on) {
  GameObject* tail = (secondStage ? tail02_ : tail01_).get();
  GameObject* line = (secondStage ? speedLine02_ : speedLine01_).get();
  for (GameObject* fx : {tail, line}) {
    // Effects already in the wanted state are skipped; replaying them would restart the particles
    // at each change of whole-number speed.
    if (!fx || fx->activeSelf() == on) continue;
    if (on) SceneExtension::PlayEffect(fx);
    else fx->SetActive(false);
  }
}

void PlayerController::OnGameState(GameState s) {
  // The animator gets the state number first and the trigger afterwards, so a transition that
  // tests both sees the new state.
  if (Animator* a = animator.get(); a && modelTransform) a->SetInteger("GameState", static_cast<int>(s));
  ObjectRotationY* rot = objectRotationY_.get();
  switch (s) {
    case GameState::Title:
      SetTrigger("Respawn");
      // The root turns back to its display pose for the title and to zero for a run, each over
      // half a second.
      if (rootTransform) SceneTweens::Rotate(rootTransform.get(), originalRotation.EulerAngles(), 0.5f);
      if (rotationTransform) SceneTweens::LocalRotate(rotationTransform.get(), {0, 0, 0}, 0.5f);
      if (rot) rot->SetEnabled(true);
      SetEffectsActive(false, false);
      SetEffectsActive(true, false);
      Log::Info("Player, GameState, Title");
      break;
    case GameState::Ingame:
      SetTrigger("Run");
      if (rootTransform) SceneTweens::Rotate(rootTransform.get(), {0, 0, 0}, 0.5f);
      if (rot) {
        // Undoes whatever spin the player gave the model on the title or shop screen, then
        // switches dragging off so that steering does not spin it.
        rot->transform()->SetLocalRotation(Quaternion::identity());
        rot->SetEnabled(false);
      }
      Log::Info("Player, GameState, Ingame");
      break;
    case GameState::GameOver:
      SetEffectsActive(false, false);
      SetEffectsActive(true, false);
      break;
    case GameState::GameContinueStandBy:
      SetTrigger("Respawn");
      if (rot) {
        rot->transform()->SetLocalRotation(Quaternion::identity());
        rot->SetEnabled(false);
      }
      Log::Info("Player, GameState, GameContinueStandBy");
      break;
    case GameState::Shop:
      if (rotationTransform) SceneTweens::LocalRotate(rotationTransform.get(), {0, 0, 0}, 0.5f);
      Log::Info("Player, GameState, Shop");
      break;
    case GameState::GameResult:
    case GameState::Option:
      break;
  }
}

void PlayerController::SpeedEffects() {
  GameController* gc = gameController_.get();
  if (!gc || gc->gameState.Value() != GameState::Ingame) return;
  // The whole-number change only wakes us; the stage is chosen on the real speed.
  float v = CurrentSpeed();
  float m = defaultMaxSpeed;
  // With defaultMaxSpeed 100, a speed above 90 shows the second stage, 70 to 90 the first and less
  // than 70 none. The stage not wanted is switched off each time, so the two are not shown
  // together. The top stage leaves the wind loop as it was.
  if (v > 0.9f * m) {
    SetEffectsActive(false, false);
    SetEffectsActive(true, true);
  } else if (v >= 0.7f * m) {
    SetEffectsActive(false, true);
    SetEffectsActive(true, false);
    if (!GameSaveFile::Data().boosterMode)
      if (SoundController* sc = SoundController::Instance()) {
        // A loop already playing keeps playing: a restart would be heard at every whole number.
        AudioSource* wind = sc->LoopSource("speed_wind_loop");
        if (!wind || !wind->isPlaying()) sc->Play("speed_wind_loop");
      }
  } else {
    SetEffectsActive(false, false);
    SetEffectsActive(true, false);
    // Every whole-number change below the threshold lands here: stop only what plays.
    if (SoundController* sc = SoundController::Instance())
      if (AudioSource* wind = sc->LoopSource("speed_wind_loop"); wind && wind->isPlaying()) sc->Stop("speed_wind_loop");
  }
}

// ---- contacts ------------------------------------------------------------------

void PlayerController::AlignPitch(const Collision& c) {
  if (c.contactCount == 0) return;
  Vector3 n = c.contacts[0].normal;
  // A zero normal gives no direction to turn to, so the present rotation is kept.
  if (n == Vector3{}) return;
  Quaternion r = Quaternion::FromToRotation(Vector3::up(), n);
  // Keeps just the pitch of the slope. Yaw and roll are set to 0, because forward() gives the
  // driving direction and a sideways tilt in the normal would steer the avatar off its line.
  transform()->SetRotation(Quaternion::Euler(r.EulerAngles().x, 0, 0));
}

void PlayerController::Flash(GameObject* piece) {
  Renderer* renderer = piece ? piece->GetComponent<Renderer>() : nullptr;
  if (!renderer) return;
  Material* m = renderer->material();
  if (!m) return;
  // The tween's getter and setter hold a bare material pointer, so the tween is linked to the life
  // of the renderer that supplied it.
  Ref<Renderer> alive = renderer;
  Tweens::To([m] { return m->GetColor("_EmissionColor"); }, [m](Color c) { m->SetColor("_EmissionColor", c); },
             Color::white(), 0.15f)
      .SetEase(Ease::Flash, 2, 0)
      .SetLink([alive] { return static_cast<bool>(alive); });
}

void PlayerController::OnCollisionEnter(const Collision& c) {
  GameObject* piece = c.gameObject;
  GameController* gc = gameController_.get();
  bool ingame = gc && gc->gameState.Value() == GameState::Ingame;
  GameSaveFile& save = GameSaveFile::Data();

  if (IsGroundTag(piece)) {
    Tweens::Kill(transform(), false);
    // The turn back to level started by the last OnCollisionExit may still be running and would
    // work against AlignPitch.
    levelOut_.Kill(false);
    collisionEnterGroundCount += 1;
    if (Rigidbody* rb = myRigidbody.get()) rb->SetDrag(0);
    // A booster ends at the first ground contact. This comes before the slope branch below, and
    // since boosterCount is zeroed here, a slope touched while boosting gives a normal jump, not a
    // second booster.
    if (save.boosterMode) {
      save.boosterCount = 0;
      save.boosterMode = false;
      GameSaveFile::Save();
      StopLoop("booster_loop");
    }
  }
  if (ingame) AlignPitch(c);

  Transform* deckRoot = piece ? Block::FindDeckRoot(piece->transform()) : nullptr;
  GameObject* deck = deckRoot ? deckRoot->gameObject() : nullptr;
  // One landing per deck: sliding from one piece to another of the same deck changes nothing, so
  // speed, sound and flash are not applied twice.
  if (deck && deck != currentDeckCollision.get()) {
    currentCollisionEnterObjectName = piece->name();
    currentDeckCollision = deck;
    onCollisionEnterDeck.Invoke(c);
    if (modelTransform) SetTrigger("Landing");
    if (ingame) SceneExtension::PlayEffect((piece->CompareTag("GroundA") ? landingGoodEffect_ : landingBadEffect_).get());
    Flash(piece);
    // GroundA and Ground add a share of the default speed, GroundB a share of the current target,
    // and GroundC drops back to the default. Other tags leave the speed alone here; slopes follow
    // below.
    const std::string& tag = piece->tag();
    if (tag == "GroundA") {
      SetTargetSpeedScale(groundASpeedScale, true, false);
      PlayOneShot("grounda");
    } else if (tag == "GroundB") {
      SetTargetSpeedScale(groundBSpeedScale, false, false);
      PlayOneShot("groundb");
    } else if (tag == "GroundC") {
      SetDefaultSpeed();
      PlayOneShot("groundc");
    } else if (tag == "Ground") {
      SetTargetSpeedScale(groundSpeedScale, true, false);
      PlayOneShot("ground");
    }
  }

  if (piece && piece->CompareTag("GroundSlope")) {
    // Without a stored booster the slope just raises the target speed. With one, the avatar is
    // launched along the slope's own forward direction, and the count is spent and saved at once.
    if (save.boosterCount <= 0) {
      PlayOneShot("jumpup");
      SetTargetSpeedScale(groundSlopeSpeedScale, true, false);
    } else {
      float speed = gc ? gc->boosterSpeed : 0.0f;
      TargetSpeed = speed;
      if (Rigidbody* rb = myRigidbody.get()) {
        rb->SetVelocity(piece->transform()->forward() * speed);
        rb->SetDrag(gc ? gc->boosterDrag : 0.1f);
      }
      save.boosterMode = true;
      save.boosterCount = 0;
      GameSaveFile::Save();
      PlayOneShot("booster_start");
      if (SoundController* s = SoundController::Instance()) s->Play("booster_loop", 3);
      onBooster.Invoke();
    }
    Flash(piece);
  }
  // Listeners are called last, so they see the speed, deck and booster state this contact has
  // produced.
  onCollisionEnter.Invoke(c);
}

void PlayerController::OnCollisionStay(const Collision& c) {
  if (!IsGroundTag(c.gameObject)) return;
  stayInGround = true;
  // On a mesh the normal can change from place to place, so the pitch is taken again while contact
  // lasts; other shapes keep the pitch from the moment of landing.
  if (c.collider && c.collider->kind() == ColliderKind::Mesh) AlignPitch(c);
}

void PlayerController::OnCollisionExit(const Collision& c) {
  if (!IsGroundTag(c.gameObject)) return;
  collisionEnterGroundCount -= 1;
  if ((c.gameObject->CompareTag("GroundSlope") || c.gameObject->CompareTag("GroundSpecial")) && modelTransform)
    SetTrigger("Flying");
  // Levels out only when the last ground piece is left: stepping from one piece to an overlapping
  // next one goes 1, 2, 1 and does not start the turn.
  if (collisionEnterGroundCount == 0) levelOut_ = SceneTweens::Rotate(transform(), {0, 0, 0}, 0.5f);
}

void PlayerController::OnTriggerEnter(Collider* other) {
  GameObject* go = other ? other->gameObject() : nullptr;
  Log::Infof("OnTriggerEnter, name:%s", go ? go->name().c_str() : "");
  if (go && go->CompareTag("SpeedUp")) {
    SetTargetSpeedScale(speedUpSpeedScale, true, false);
    Flash(go);
  }
  onTriggerEnter.Invoke(other);
}

// ---- model -----------------------------------------------------------------------

Routine PlayerController::ChangeCharacter(int characterTID) {
  Log::Info(Format("캐릭터변경:{0}", characterTID));
  if (characterTID == currentLobbyCharacterTID) {
    Log::Info(Format("동일한 캐릭터 입니다. id:{0}", characterTID));
    co_return;
  }
  // The number marks the latest change. After the package wait and after the closing wait, a
  // routine that finds a newer number stops and leaves the rest to the newer one.
  const int serial = ++characterChangeSerial_;
  if (ObjectRotationY* rot = objectRotationY_.get()) rot->SetEnabled(false);
  loadedCharacter_ = false;
  const LT_UpgradeTable* row = LT_UpgradeTable::Get(characterTID);
  const std::string prefabPath = row ? Format("Character/Cha/{0}", row->PrefabName) : std::string();
  // While packages still stream in, a prefab that fails to load is taken as not arrived yet, and
  // the routine waits for streaming to end before it touches the old model.
  if (row && Resources::Streaming() && !Resources::Load<Prefab>(prefabPath)) {
    // The page's later package brings the other avatars: the old model stays until it lands.
    // Taken as the lobby's avatar already, so that a change back to the old one is no repeat.
    currentLobbyCharacterTID = characterTID;
    co_await WaitWhile([] { return Resources::Streaming(); });
    if (serial != characterChangeSerial_) co_return;
  }
  if (firstCharacterScene) {
    co_await WaitSeconds(0.5);
    firstCharacterScene = false;
  }
  currentLobbyCharacterTID = characterTID;
  if (rootTransform) rootTransform->SetRotation(originalRotation);
  if (rotationTransform) rotationTransform->SetLocalRotation(Quaternion::identity());
  GameObjectManager* pool = GameObjectManager::Instance();
  if (Transform* old = modelTransform.get()) {
    if (pool) pool->DestoyGameObject(old->gameObject());
    // The old model goes back to the pool and may live on there, so the references are dropped by
    // hand to stop the watchers from driving it.
    modelTransform.Reset();
    animator.Reset();
  }
  GameObject* cam = Finder::Find("main camera");
  if (row) {
    GameObject* model = pool ? pool->CreateGameObject(prefabPath, rotationTransform.get(), true) : nullptr;
    if (model) {
      animator = model->GetComponentInChildren<Animator>();
      if (Animator* a = animator.get()) {
        a->SetTrigger("Respawn");
        // A fresh animator starts from its defaults: give it the values the old one had
        // instead of waiting for them to change.
        if (GameController* gc = gameController_.get())
          a->SetInteger("GameState", static_cast<int>(gc->gameState.Value()));
        // Makes the animator watch send velocity, ground contact and x position again at its next
        // step.
        velocityKnown_ = false;
      }
      modelTransform = model->transform();
      model->transform()->SetParent(rotationTransform.get(), false);
      // Avatars above the highest unlocked id are shown as locked: with 3 unlocked, id 5 turns
      // black and id 3 keeps its colours.
      SetLockEffect(GameSaveFile::Data().currentAvatarUnlockTID < characterTID);
      Transform* mt = model->transform();
      Vector3 lp = mt->localPosition();
      // The resting height is read before the model is lifted to 3, because the tween brings it
      // back down to this value.
      float endY = lp.y;
      mt->SetLocalPosition({lp.x, 3, lp.z});
      // A pooled model handed back mid drop-in must not be pulled by its old tween.
      Tweens::Kill(mt, false);
      Ref<Transform> mref = mt;
      Tweens::To([mref] { return mref ? mref->localPosition().y : 0.0f; },
                 [mref](float y) {
                   if (Transform* t = mref.get()) {
                     Vector3 p = t->localPosition();
                     t->SetLocalPosition({p.x, y, p.z});
                   }
                 },
                 endY, 0.25f)
          .SetTarget(mt)
          .SetEase(Ease::InOutElastic)
          .SetLink([mref] { return static_cast<bool>(mref); });
      if (cam) {
        // The camera's animator could overwrite the position that the shake sets, so it is off
        // until the wait at the end is over.
        if (Animator* ca = cam->GetComponent<Animator>()) ca->SetEnabled(false);
        SceneTweens::ShakePosition(cam->transform(), 0.25f, {0.1f, 0.1f, 0}, 30, 90);
      }
      GameController* gc = gameController_.get();
      if (gc && gc->gameState.Value() == GameState::Shop) SceneExtension::PlayEffect(changeCharacterEffect_.get());
    }
  } else {
    Log::Info(Format("존재하지 않은 캐릭터 입니다. id:{0}", characterTID));
  }
  // As long as the drop-in and the camera shake, so both have run their course before the animator
  // and dragging come back.
  co_await WaitSeconds(0.25);
  // A later change is still dropping its model in: it finishes the change, so a
  // run cannot start on a model that is not in place yet.
  if (serial != characterChangeSerial_) co_return;
  if (cam)
    if (Animator* ca = cam->GetComponent<Animator>()) ca->SetEnabled(true);
  if (ObjectRotationY* rot = objectRotationY_.get()) rot->SetEnabled(true);
  loadedCharacter_ = true;
}

// Turns the model into a black silhouette or gives it back its looks. It may be called repeatedly
// with either value, since the originals are kept per material.
void PlayerController::SetLockEffect(bool value) {
  Transform* model = modelTransform.get();
  if (!model) return;
  std::vector<Renderer*> renderers;
  model->gameObject()->GetComponentsInChildren(renderers, true);
  for (Renderer* r : renderers) {
    Material* m = r->material();
    if (!m) continue;
    std::string name = Lower(m->name());
    // Wing materials that use a "shader forge" shader keep their look even when the avatar is
    // locked; both names are compared in lower case.
    if (name.find("wing") != std::string::npos && Lower(m->shader().name).find("shader forge") != std::string::npos)
      continue;
    // Stored at the first sight of a material, before it is blackened. Storing again later would
    // save black as the original colour. It also means that unlocking a model that was never
    // locked finds its entries.
    if (!modelShaderDic_.count(m)) {
      modelShaderDic_[m] = &m->shader();
      modelColorDic_[m] = m->GetColor("_Color");
    }
    if (value) {
      if (const Shader* unlit = Shader::Find("Unlit/Color")) m->SetShader(*unlit);
      m->SetColor("_Color", Color::black());
    } else {
      m->SetShader(*modelShaderDic_[m]);
      m->SetColor("_Color", modelColorDic_[m]);
    }
  }
}

// Applies the lock again to the model already shown, for when the unlocked id has changed but the
// avatar has not.
void PlayerController::updateInfo() {
  SetLockEffect(GameSaveFile::Data().currentAvatarUnlockTID < currentLobbyCharacterTID);
}

}  // namespace sg
