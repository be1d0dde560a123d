// Tweens of scene objects: each is tied to its object (killed silently when
// the object is destroyed) and has the object's transform as its target, so
// Tweens::Kill(transform) stops them all.
#pragma once

#include "engine/scene/transform.h"
#include "engine/tween/tween.h"

namespace sg {

// Something whose colour can be tweened (labels, images, materials).
class ColorTarget {
 public:
  virtual ~ColorTarget() = default;
  virtual Color GetTweenColor() const = 0;
  virtual void SetTweenColor(Color c) = 0;
};

namespace SceneTweens {
TweenHandle Move(Transform* t, Vector3 end, float duration);
TweenHandle LocalMove(Transform* t, Vector3 end, float duration);
TweenHandle MoveY(Transform* t, float endY, float duration);
TweenHandle Rotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode = RotateMode::Shortest);
TweenHandle LocalRotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode = RotateMode::Shortest);
TweenHandle LocalRotateQuaternion(Transform* t, Quaternion end, float duration);
TweenHandle Scale(Transform* t, Vector3 end, float duration);
TweenHandle ShakePosition(Transform* t, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                          bool fadeOut = true);
TweenHandle ShakeRotation(Transform* t, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                          bool fadeOut = true);
TweenHandle PunchScale(Transform* t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1);
// Colour of a component that is a ColorTarget; `owner` ties the tween to its life.
TweenHandle Color(Component* owner, ColorTarget* target, sg::Color end, float duration);
TweenHandle Fade(Component* owner, ColorTarget* target, float endAlpha, float duration);
// A float field of a component (field of view, fill amount...), tied to the component.
TweenHandle Float(Component* owner, std::function<float()> get, std::function<void(float)> set, float end,
                  float duration);
}  // namespace SceneTweens

}  // namespace sg
