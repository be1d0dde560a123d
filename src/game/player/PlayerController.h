// The avatar: its rigid body and sphere, the forward speed, the sideways
// steering (by hand or by the auto-play pilot), the fall check, the ground
// contacts that grade landings and change the speed, and the worn model.
#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/reactive.h"
#include "engine/math/math.h"
#include "engine/physics/physics.h"
#include "engine/time/routine.h"
#include "engine/tween/tween.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "game/game_flow/GameState.h"

namespace sg {

class GameController;
class BlockController;
class Rigidbody;
class SphereCollider;
class Collider;
class Animator;
class ObjectRotationY;
class Material;
struct Shader;
struct Collision;

class PlayerController : public Component {
 public:
  // Tuning; the scene sets movementBoundsExtendX.
  float movementBoundsExtendX = 0;
  Vector3 gravity{0, -9.81f, 0};
  float bounciness = 0.2f;
  float defaultSpeed = 20;
  float defaultMaxSpeed = 100;
  float movementSensitivity = 2;
  float groundSpeedScale = 0.01f;
  float groundASpeedScale = 0.1f;
  float groundBSpeedScale = -0.2f;
  float groundSlopeSpeedScale = 0.2f;
  float speedUpSpeedScale = 0.45f;

  ObservableValue<bool> isDie{false};
  float TargetSpeed = 0;
  float CurrentSpeed() const;
  Rigidbody* MyRigidbody() const { return myRigidbody.get(); }
  bool StayInGround() const { return stayInGround; }
  bool isGrounded() const { return collisionEnterGroundCount > 0; }
  bool LoadedCharacter() const { return loadedCharacter_; }
  // The pilot takes this physics step instead of the player's hand.
  bool AutoPlayTakesStep() const;

  int collisionEnterGroundCount = 0;
  Ref<GameObject> currentDeckCollision;
  std::string currentCollisionEnterObjectName;

  // Steering.
  bool hasMouseDown = false;
  bool isDragging = false;
  Vector3 mousePosition{};

  // Auto-play pilot.
  float autoPlayPositionX = 0;
  // 1: aims at once and true; below, she reacts later after leaving the ground, misses the
  // centre by up to (1 - skill) x 1.6 m and steers more slowly (--skill).
  float pilotSkill = 1;
  std::vector<RaycastHit> autoPlayTransformList;

  // Model.
  Ref<Transform> modelTransform;
  Ref<Animator> animator;
  int currentLobbyCharacterTID = -1;
  bool firstCharacterScene = true;

  Event<const Collision&> onCollisionEnter;
  Event<const Collision&> onCollisionEnterDeck;
  Event<Collider*> onTriggerEnter;
  Event<> onBooster;

  Ref<Transform> rootTransform;
  Ref<Transform> rotationTransform;
  Quaternion originalRotation;

  // State operations (the game controller calls them).
  void GameReset();
  void GameStart();
  void GameContinueStandBy();
  void GameContinue();
  // Speed operations.
  void SetDefaultSpeed();
  void SetTargetSpeedScale(float scale, bool basedDefaultSpeed, bool ignoreMaxSpeed);
  // Model.
  Routine ChangeCharacter(int characterTID);
  void SetLockEffect(bool value);
  void updateInfo();

  // Steering steps, public for the input tests.
  void MouseDown();
  void MouseDrag();
  // One pilot step (the avatar must be airborne in a run).
  void AutoPlayStep(float dt);
  // How late and how far off a pilot of pilotSkill aims.
  float PilotReactionSeconds() const { return (1 - pilotSkill) * 0.45f; }
  // The pilot's probes across the track: whole half-unit steps from the left edge, the
  // right edge only when reached exactly.
  int PilotSearchSteps() const { return static_cast<int>(std::floor((2 * movementBoundsExtendX) / 0.5f + 1e-4f)); }
  float PilotAimErrorMetres() const { return (1 - pilotSkill) * 1.6f; }

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& c) override;
  void OnCollisionStay(const Collision& c) override;
  void OnCollisionExit(const Collision& c) override;
  void OnTriggerEnter(Collider* other) override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

  Ref<Rigidbody> myRigidbody;
  Ref<SphereCollider> myCollider;

 private:
  float pilotAirSeconds_ = 0;
  float pilotMiss_ = 0;
  Ref<Transform> pilotTarget_;
  void ReadInput();
  void OnGameState(GameState s);
  void FallCheck(float y);
  void SpeedEffects();
  void AlignPitch(const Collision& c);
  void Flash(GameObject* piece);
  // The second stage (speed > 0.9 x max) or the first; each stage is a tail and a speed line.
  void SetEffectsActive(bool secondStage, bool on);
  void SetTrigger(const char* name);

  Ref<GameController> gameController_;
  Ref<BlockController> blockController_;
  Ref<ObjectRotationY> objectRotationY_;
  Ref<GameObject> landingGoodEffect_, landingBadEffect_, changeCharacterEffect_;
  Ref<GameObject> tail01_, tail02_, speedLine01_, speedLine02_;
  std::map<const Material*, const Shader*> modelShaderDic_;
  std::map<const Material*, Color> modelColorDic_;
  bool stayInGround = false;
  bool loadedCharacter_ = false;
  int characterChangeSerial_ = 0;  // the latest model change; only it may report the model as loaded
  Vector3 lastVelocity_{};
  bool velocityKnown_ = false;
  bool lastGrounded_ = false;
  float lastX_ = 0;
  bool yKnown_ = false;
  float lastY_ = 0;
  bool avatarKnown_ = false;
  int lastAvatar_ = 0;
  TweenHandle levelOut_;
  WatchHandle speedWatch_, animatorWatch_, fallWatch_, avatarWatch_;
  bool stateKnown_ = false;
  GameState lastState_ = GameState::Title;
  Subscription stateSub_;
  friend class PlayerControllerTestAccess;
};

}  // namespace sg
