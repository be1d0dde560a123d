// Shakes the view once on the first landing after a slope: a second camera,
// "main camera/ShakeCamera", takes over for the length of the shake.
#pragma once

#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/tween/tween.h"

namespace sg {

struct Collision;
class SphereCollider;

class LandingShake : public Component {
 public:
  static constexpr float kShakeSeconds = 0.2f;
  static constexpr int kShakeVibrato = 30;
  static constexpr float kShakeRandomness = 90.0f;
  static Vector3 ShakeStrength() { return {0.5f, 0.5f, 0.0f}; }

  // Armed by a slope contact; the next other contact shakes and disarms.
  bool shakeMode = false;

  GameObject* shakeCamera() const { return shakeCamera_.get(); }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void FindTargets();
  void OnAvatarContact(const Collision& c);

  Ref<GameObject> shakeCamera_;
  Ref<SphereCollider> avatarCollider_;
  Subscription contactSubscription_;
  TweenHandle shakeTween_;
};

}  // namespace sg
