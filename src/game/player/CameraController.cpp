/*
 * Drives a camera by game state. Awake and Start look up the animator, the camera and the two
 * avatar points, and Start subscribes OnGameStateChanged, which stores the state, switches the
 * animator and starts the field-of-view tween when a run begins. FixedUpdate reads the stored
 * state and, during a run, puts the camera on the camera point and turns it towards the look-at
 * point. If either point is missing, that step does nothing.
 */
#include "game/player/CameraController.h"

#include "engine/scene/scene.h"
#include "game/game_flow/GameController.h"

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/math/math.h"
#include "engine/render/camera.h"
#include "engine/resources/component_registry.h"
#include "engine/time/time.h"
#include "engine/tween/scene_tweens.h"
#include "game/util/Finder.h"

namespace sg {

SG_REGISTER_COMPONENT(CameraController);

namespace {
constexpr const char* kCameraPointPath = "player/camerapoint";
constexpr const char* kLookAtPath = "player/cameralookat";
constexpr float kFovTweenSeconds = 0.5f;
}  // namespace

void CameraController::ReadFields(FieldReader& r) {
  r.Field("freezePositionX", freezePositionX);
  r.Field("rotationSmoothing", rotationSmoothing);
  r.Field("ingameFov", ingameFov);
}

// Copies the settings alone; the found references, the tween and the subscription belong to each
// instance. The cast is unchecked, so `other` must be a CameraController.
void CameraController::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const CameraController&>(other);
  freezePositionX = o.freezePositionX;
  rotationSmoothing = o.rotationSmoothing;
  ingameFov = o.ingameFov;
}

void CameraController::Awake() {
  animator_ = gameObject()->GetComponent<Animator>();
  camera_ = gameObject()->GetComponent<Camera>();
  if (!camera_) Log::Warning("CameraController: no Camera on " + name() + "; the field of view stays as it is");
  FindPoints();
}

void CameraController::Start() {
  // A scene that lists the camera before the avatar wakes the camera first;
  // by now every root exists.
  if (!cameraPoint_ || !cameraLookAt_) {
    FindPoints();
    if (!cameraPoint_ || !cameraLookAt_)
      Log::Warning("CameraController: \"player/camerapoint\" or \"player/cameralookat\" is missing; the camera stays put");
  }
  if (GameController* gc = gameObject()->scene()->FindObjectOfType<GameController>(true))
    stateSub_ = gc->gameState.Subscribe(this, [this](const GameState& s) { OnGameStateChanged(s); });
}

// Looks up only what is still missing, so Start can repeat the search made in Awake without
// disturbing a point already found.
void CameraController::FindPoints() {
  if (!cameraPoint_) cameraPoint_ = Finder::Find(kCameraPointPath);
  if (!cameraLookAt_) cameraLookAt_ = Finder::Find(kLookAtPath);
}

void CameraController::Reset() {
  if (GameObject* point = cameraPoint_.get()) transform()->SetPosition(point->transform()->position());
}

void CameraController::OnGameStateChanged(GameState state) {
  // Stored for every state, including those the switch ignores, because FixedUpdate stops pinning
  // the camera as soon as this is no longer Ingame.
  gameState_ = state;
  // The game controller may deliver its state before this component woke.
  if (!animator_) animator_ = gameObject()->GetComponent<Animator>();
  if (!camera_) camera_ = gameObject()->GetComponent<Camera>();
  Animator* animator = animator_.get();
  switch (state) {
    case GameState::Title:
      if (animator) {
        animator->SetEnabled(true);
        animator->SetBool("Shop", false);
      }
      break;
    case GameState::Shop:
      if (animator) animator->SetBool("Shop", true);
      break;
    case GameState::Ingame: {
      // FixedUpdate moves the camera from now on, and a running animator could write over it.
      // Title is the case that turns the animator back on.
      if (animator) animator->SetEnabled(false);
      Vector3 p = transform()->position();
      transform()->SetPosition({0.0f, p.y, p.z});
      if (Camera* cam = camera_.get()) {
        // A second run start must not leave two tweens fighting over the field of view.
        fovTween_.Kill();
        fovTween_ = SceneTweens::Float(
            cam, [cam] { return cam->fieldOfView; }, [cam](float v) { cam->fieldOfView = v; }, ingameFov,
            kFovTweenSeconds);
      }
      break;
    }
    default:
      break;
  }
}

void CameraController::FixedUpdate() {
  if (gameState_ != GameState::Ingame) return;
  GameObject* point = cameraPoint_.get();
  GameObject* lookAt = cameraLookAt_.get();
  if (!point || !lookAt) return;

  Vector3 position = point->transform()->position();
  if (freezePositionX) position.x = 0.0f;
  transform()->SetPosition(position);

  // Measured from the position just set, with x already zeroed when frozen, so the camera aims
  // from where it really stands.
  Vector3 toLookAt = lookAt->transform()->position() - position;
  if (toLookAt.sqrMagnitude() < 1e-12f) return;  // no direction to turn to
  Quaternion wanted = Quaternion::LookRotation(toLookAt);
  // Covers a share of the remaining turn per step: 0.5 with a step of 0.02 s gives 0.01, so the
  // turn slows as it nears the wanted direction.
  transform()->SetRotation(
      Quaternion::Lerp(transform()->rotation(), wanted, rotationSmoothing * Time::fixedDeltaTime()));
}

}  // namespace sg
