#include "game/player/LandingShake.h"

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/resources/component_registry.h"
#include "engine/tween/scene_tweens.h"
#include "game/util/Finder.h"

namespace sg {

SG_REGISTER_COMPONENT(LandingShake);

namespace {
constexpr const char* kShakeCameraPath = "main camera/ShakeCamera";
constexpr const char* kAvatarPath = "player";
constexpr const char* kSlopeTag = "GroundSlope";
}  // namespace

void LandingShake::Awake() { FindTargets(); }

void LandingShake::Start() {
  // The avatar may be a later root of the scene than this component's object.
  if (!shakeCamera_ || !avatarCollider_) {
    FindTargets();
    if (!shakeCamera_) Log::Warning("LandingShake: \"main camera/ShakeCamera\" is missing; landings do not shake");
    if (!avatarCollider_) Log::Warning("LandingShake: no SphereCollider on \"player\"; landings are not heard");
  }
}

void LandingShake::FindTargets() {
  if (!shakeCamera_) {
    shakeCamera_ = Finder::Find(kShakeCameraPath);
    if (GameObject* cam = shakeCamera_.get()) cam->SetActive(false);
  }
  if (!avatarCollider_) {
    avatarCollider_ = Finder::Find<SphereCollider>(kAvatarPath);
    if (SphereCollider* collider = avatarCollider_.get())
      contactSubscription_ = collider->collisionEntered.Add(this, [this](const Collision& c) { OnAvatarContact(c); });
  }
}

void LandingShake::OnDestroy() { contactSubscription_.Dispose(); }

void LandingShake::OnAvatarContact(const Collision& c) {
  if (c.gameObject && c.gameObject->CompareTag(kSlopeTag)) {
    shakeMode = true;
    return;
  }
  if (!shakeMode) return;
  shakeMode = false;
  GameObject* cam = shakeCamera_.get();
  if (!cam) return;
  // A landing during the last shake: finish that one first so that the new
  // shake starts from the camera's rest position, not from a shaken one.
  shakeTween_.Kill(true);
  cam->SetActive(true);
  Ref<GameObject> camRef = cam;
  shakeTween_ = SceneTweens::ShakePosition(cam->transform(), kShakeSeconds, ShakeStrength(), kShakeVibrato,
                                           kShakeRandomness)
                    .OnComplete([camRef] {
                      if (GameObject* shaken = camRef.get()) shaken->SetActive(false);
                    });
}

}  // namespace sg
