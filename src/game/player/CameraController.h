// The main camera: animator shots outside a run, pinned to the avatar's camera
// point during one, turning smoothly towards the avatar's look-at point.
#pragma once

#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/tween/tween.h"
#include "game/game_flow/GameState.h"

namespace sg {

class Animator;
class Camera;
class FieldReader;

class CameraController : public Component {
 public:
  bool freezePositionX = false;
  float rotationSmoothing = 0.5f;  // per second
  float ingameFov = 90.0f;         // degrees

  // Snaps the camera to the avatar's camera point (used when a continue begins).
  void Reset();
  // The state reaction; the game controller's state subscription calls it,
  // and the state is remembered for the pinned step.
  void OnGameStateChanged(GameState state);
  GameState gameState() const { return gameState_; }

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  void FindPoints();

  Ref<Animator> animator_;
  Ref<Camera> camera_;
  Ref<GameObject> cameraPoint_;
  Ref<GameObject> cameraLookAt_;
  TweenHandle fovTween_;
  GameState gameState_ = GameState::Title;
  Subscription stateSub_;
};

}  // namespace sg
