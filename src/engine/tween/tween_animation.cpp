/*
 * Turns the fields of a prefab into one tween and passes playback calls on to its handle.
 * ReadFields fills the settings, Start builds the tween from them through CreateTween, and the DO
 * methods drive it afterwards. DORestart and DOPlayForward also build a tween when the handle is
 * inactive, either because they run before Start or because the earlier tween was killed. Fields
 * are only consulted while building, so changing one later leaves a live tween as it was.
 */
#include "engine/tween/tween_animation.h"

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"

namespace sg {

void TweenAnimation::ReadFields(FieldReader& r) {
  r.Field("id", id);
  r.Field("animationType", animationType,
          {{"Move", TweenAnimationType::Move}, {"LocalMove", TweenAnimationType::LocalMove},
           {"Rotate", TweenAnimationType::Rotate}, {"LocalRotate", TweenAnimationType::LocalRotate},
           {"Scale", TweenAnimationType::Scale}, {"PunchScale", TweenAnimationType::PunchScale},
           {"ShakePosition", TweenAnimationType::ShakePosition}, {"ShakeRotation", TweenAnimationType::ShakeRotation},
           {"Color", TweenAnimationType::Color}, {"Fade", TweenAnimationType::Fade}});
  r.Field("endValueV3", endValueV3);
  r.Field("endValueFloat", endValueFloat);
  r.Field("endValueColor", endValueColor);
  r.Field("duration", duration);
  r.Field("delay", delay);
  // An ease name that is not recognised leaves easeType at its previous value and logs a warning,
  // so the tween still plays.
  r.Raw("easeType", [this, &r](const nlohmann::json& j) {
    if (auto e = EaseFromName(j.get<std::string>())) easeType = *e;
    else r.Warn("unknown ease " + j.get<std::string>());
  });
  r.Field("loops", loops);
  r.Field("loopType", loopType, {{"Restart", LoopType::Restart}, {"Yoyo", LoopType::Yoyo}, {"Incremental", LoopType::Incremental}});
  r.Field("isRelative", isRelative);
  r.Field("isFrom", isFrom);
  r.Field("autoPlay", autoPlay);
  r.Field("autoKill", autoKill);
  r.Field("isIndependentUpdate", isIndependentUpdate);
  r.Field("isActive", isActive);
  r.Field("target", target);
}

void TweenAnimation::CreateTween() {
  // Set before anything can return early, so Start never builds a second tween over one that a DO
  // method made first.
  created_ = true;
  GameObject* go = target ? target.get() : gameObject();
  Transform* t = go->transform();
  Vector3 end = endValueV3;
  if (isFrom) {
    // Jump to the given value and run back to where the object stood.
    switch (animationType) {
      // The current value must be read before the setter overwrites it. With the object at x = 5
      // and endValueV3.x = 100, it jumps to 100 at once and the tween runs back to 5. The jump
      // happens here, even if the tween is delayed or left paused.
      case TweenAnimationType::Move: end = t->position(); t->SetPosition(endValueV3); break;
      case TweenAnimationType::LocalMove: end = t->localPosition(); t->SetLocalPosition(endValueV3); break;
      case TweenAnimationType::Scale: end = t->localScale(); t->SetLocalScale(endValueV3); break;
      default: Log::Warning("TweenAnimation on " + name() + ": 'from' is not supported for this kind"); break;
    }
  }
  switch (animationType) {
    case TweenAnimationType::Move: tween_ = SceneTweens::Move(t, end, duration); break;
    case TweenAnimationType::LocalMove: tween_ = SceneTweens::LocalMove(t, end, duration); break;
    // Spin interpolates the angles themselves, so from 0 an end of 360 on y makes a full turn,
    // where the shortest arc would not move at all.
    case TweenAnimationType::Rotate: tween_ = SceneTweens::Rotate(t, endValueV3, duration, RotateMode::Spin); break;
    case TweenAnimationType::LocalRotate: tween_ = SceneTweens::LocalRotate(t, endValueV3, duration, RotateMode::Spin); break;
    case TweenAnimationType::Scale: tween_ = SceneTweens::Scale(t, end, duration); break;
    case TweenAnimationType::PunchScale: tween_ = SceneTweens::PunchScale(t, endValueV3, duration); break;
    case TweenAnimationType::ShakePosition: tween_ = SceneTweens::ShakePosition(t, duration, endValueV3); break;
    case TweenAnimationType::ShakeRotation: tween_ = SceneTweens::ShakeRotation(t, duration, endValueV3); break;
    case TweenAnimationType::Color:
    case TweenAnimationType::Fade: {
      ColorTarget* ct = nullptr;
      // The first component that is a ColorTarget wins; if none matches, the last failed cast
      // leaves ct null for the check below.
      for (auto& c : go->components())
        if ((ct = dynamic_cast<ColorTarget*>(c.get()))) break;
      if (!ct) {
        Log::Warning("TweenAnimation on " + name() + ": nothing to colour");
        // tween_ keeps its old inactive handle, on which every later call does nothing.
        return;
      }
      tween_ = animationType == TweenAnimationType::Color ? SceneTweens::Color(this, ct, endValueColor, duration)
                                                          : SceneTweens::Fade(this, ct, endValueFloat, duration);
      break;
    }
  }
  // Applied right after creation, before any Update can start the tween, because SetDelay and
  // SetRelative have no effect once it has started.
  tween_.SetDelay(delay).SetLoops(loops, loopType).SetRelative(isRelative).SetAutoKill(autoKill).SetUpdate(isIndependentUpdate);
  if (animationType != TweenAnimationType::PunchScale && animationType != TweenAnimationType::ShakePosition &&
      animationType != TweenAnimationType::ShakeRotation)
    tween_.SetEase(easeType);
  // Tweens are created playing, so this holds the new one until a DO method sets it going.
  if (!autoPlay) tween_.Pause();
}

void TweenAnimation::Start() {
  if (!created_ && isActive) CreateTween();
}

// Killed without completing, so the target stays where it is and OnComplete does not fire.
void TweenAnimation::OnDestroy() { tween_.Kill(false); }

void TweenAnimation::DORestart() {
  if (!isActive) return;
  // With autoKill a finished tween is gone and has to be rebuilt. Restart then also sets going a
  // tween that CreateTween paused because autoPlay is off.
  if (!tween_.IsActive()) CreateTween();
  tween_.Restart(true);
}
void TweenAnimation::DOPlayForward() {
  if (!tween_.IsActive() && isActive) CreateTween();
  tween_.PlayForward();
}
// Builds nothing: before the first tween exists, or after it was killed, there is nothing to run
// back and the call has no effect.
void TweenAnimation::DOPlayBackwards() { tween_.PlayBackwards(); }
void TweenAnimation::DOPause() { tween_.Pause(); }
void TweenAnimation::DOKill() { tween_.Kill(false); }

SG_REGISTER_COMPONENT(TweenAnimation);

}  // namespace sg
