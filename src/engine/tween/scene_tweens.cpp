/*
 * Builds tweens that read and write a scene object through a getter and setter pair. Each function
 * picks the tween factory that fits its value, then passes the handle through Tie, which tags it
 * with a target and links it to a component's life. The accessors capture raw pointers, so that
 * link is what ends a tween whose object is gone. Transform tweens use the transform as target,
 * the others their owner.
 */
#include "engine/tween/scene_tweens.h"

#include "engine/scene/game_object.h"

namespace sg::SceneTweens {

namespace {
// The predicate holds its own Ref instead of the raw pointer, so it can be asked about the
// component after that is destroyed. The target is a bare address used as a tag.
TweenHandle Tie(TweenHandle h, Component* c, const void* target) {
  Ref<Component> ref(c);
  return h.SetTarget(target).SetLink([ref] { return static_cast<bool>(ref); });
}
}  // namespace

TweenHandle Move(Transform* t, Vector3 end, float duration) {
  return Tie(Tweens::To([t] { return t->position(); }, [t](Vector3 v) { t->SetPosition(v); }, end, duration), t, t);
}
TweenHandle LocalMove(Transform* t, Vector3 end, float duration) {
  return Tie(Tweens::To([t] { return t->localPosition(); }, [t](Vector3 v) { t->SetLocalPosition(v); }, end, duration),
             t, t);
}
TweenHandle MoveY(Transform* t, float endY, float duration) {
  return Tie(Tweens::To([t] { return t->position().y; },
                        [t](float y) {
                          // Reads the position afresh on each write and replaces y alone, so x and
                          // z can be moved by other code meanwhile: (3, 1, 5) with y = 2 becomes
                          // (3, 2, 5).
                          Vector3 p = t->position();
                          p.y = y;
                          t->SetPosition(p);
                        },
                        endY, duration),
             t, t);
}
TweenHandle Rotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode) {
  return Tie(Tweens::Rotate([t] { return t->rotation(); }, [t](Quaternion q) { t->SetRotation(q); }, endEuler, duration,
                            mode),
             t, t);
}
TweenHandle LocalRotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode) {
  return Tie(Tweens::Rotate([t] { return t->localRotation(); }, [t](Quaternion q) { t->SetLocalRotation(q); }, endEuler,
                            duration, mode),
             t, t);
}
// The end is already a quaternion, so this uses the plain To and needs no RotateMode.
TweenHandle LocalRotateQuaternion(Transform* t, Quaternion end, float duration) {
  return Tie(Tweens::To([t] { return t->localRotation(); }, [t](Quaternion q) { t->SetLocalRotation(q); }, end, duration),
             t, t);
}
TweenHandle Scale(Transform* t, Vector3 end, float duration) {
  return Tie(Tweens::To([t] { return t->localScale(); }, [t](Vector3 v) { t->SetLocalScale(v); }, end, duration), t, t);
}
TweenHandle ShakePosition(Transform* t, float duration, Vector3 strength, int vibrato, float randomness, bool fadeOut) {
  return Tie(Tweens::Shake([t] { return t->localPosition(); }, [t](Vector3 v) { t->SetLocalPosition(v); }, duration,
                           strength, vibrato, randomness, fadeOut),
             t, t);
}
// Shakes the Euler angles as a plain vector, so strength is in the units of localEulerAngles, per
// axis.
TweenHandle ShakeRotation(Transform* t, float duration, Vector3 strength, int vibrato, float randomness, bool fadeOut) {
  return Tie(Tweens::Shake([t] { return t->localEulerAngles(); }, [t](Vector3 e) { t->SetLocalEulerAngles(e); },
                           duration, strength, vibrato, randomness, fadeOut),
             t, t);
}
TweenHandle PunchScale(Transform* t, Vector3 punch, float duration, int vibrato, float elasticity) {
  return Tie(Tweens::Punch([t] { return t->localScale(); }, [t](Vector3 v) { t->SetLocalScale(v); }, punch, duration,
                           vibrato, elasticity),
             t, t);
}
// The link watches the owner alone, so target must live at least as long as owner. The type is
// written sg::Color because this function's name hides it inside the namespace.
TweenHandle Color(Component* owner, ColorTarget* target, sg::Color end, float duration) {
  return Tie(Tweens::To([target] { return target->GetTweenColor(); }, [target](sg::Color c) { target->SetTweenColor(c); },
                        end, duration),
             owner, owner);
}
TweenHandle Fade(Component* owner, ColorTarget* target, float endAlpha, float duration) {
  return Tie(Tweens::To([target] { return target->GetTweenColor().a; },
                        [target](float a) {
                          // Keeps the current red, green and blue. A Color tween on the same
                          // target writes alpha as well, so if both run, the later write wins.
                          sg::Color c = target->GetTweenColor();
                          c.a = a;
                          target->SetTweenColor(c);
                        },
                        endAlpha, duration),
             owner, owner);
}
// Whatever get and set capture must stay valid for as long as the owner lives, since nothing else
// ends the tween early on their behalf.
TweenHandle Float(Component* owner, std::function<float()> get, std::function<void(float)> set, float end,
                  float duration) {
  return Tie(Tweens::To(std::move(get), std::move(set), end, duration), owner, owner);
}

}  // namespace sg::SceneTweens
