/*
 * Gives components their link to the owning game object, their enabled switch and their routine
 * calls, which pass straight to Routines. SetEnabled mirrors the scene's own activation path: both
 * use enabledCalled_ to keep OnEnable and OnDisable paired, and both queue Start for later.
 */
#include "engine/scene/component.h"

#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace sg {

Component::Component() = default;
Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
  // A static string lets the function return a reference even when there is no owner.
  static const std::string empty;
  return gameObject_ ? gameObject_->name() : empty;
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !dying_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // On an inactive object only the flag changes; the scene reads it when the object next becomes
  // active.
  if (!gameObject_ || dying_ || !gameObject_->activeInHierarchy()) return;
  if (on) {
    if (!enabledCalled_) {
      enabledCalled_ = true;
      if (Scene* s = gameObject_->scene()) s->MarkHookLive(this, true);
      // The handle is copied first because OnEnable may free this component, after which no member
      // may be read.
      HandleId h = handle();
      OnEnable();
      if (Object::Resolve(h) != this) return;  // destroyed itself
      if (!started_ && updatable_ && gameObject_->scene()) {
        // Start runs before the next step or frame, as for a new component.
        gameObject_->scene()->QueueStart(this);
      }
    }
  } else if (enabledCalled_) {
    enabledCalled_ = false;
    if (Scene* s = gameObject_->scene()) s->MarkHookLive(this, false);
    OnDisable();
  }
}

}  // namespace sg

#include "engine/time/routine.h"

namespace sg {

Coroutine Component::StartCoroutine(Routine routine) { return Routines::Start(this, std::move(routine)); }
void Component::StopCoroutine(Coroutine handle) { Routines::Stop(handle); }
void Component::StopAllCoroutines() { Routines::StopAll(this); }

}  // namespace sg
