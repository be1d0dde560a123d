/*
 * Drives a group of tweens through two pieces of state: direction, which is 1 after a forward play
 * and 0 otherwise, and deactiveTime, the moment to hide the object, with 0 meaning no hide is
 * pending. Setup gathers the matching animations once, Play and PlayBackwards start them and set
 * that state, and FixedUpdate carries out the hide when its time comes. The static Play overloads
 * find a group and forward to it, and the EasedValue routines are separate per-frame counters.
 */
#include "game/util/TweenPlay.h"

#include <cmath>

#include "engine/resources/component_registry.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "game/util/Extension.h"

namespace sg {

void TweenPlay::ReadFields(FieldReader& r) {
  r.Field("id", id);
  r.Field("enableOnPlay", enableOnPlay);
  r.Field("isCompleteThenDeactive", isCompleteThenDeactive);
  r.Field("isCompleteThenDestroy", isCompleteThenDestroy);
}

void TweenPlay::Setup() {
  // The list is built a single time, so animations added below the object later do not join the
  // group unless IsReady is cleared first.
  if (IsReady) return;
  std::vector<TweenAnimation*> all;
  gameObject()->GetComponentsInChildren<TweenAnimation>(all, true);
  tweenAnimationList.clear();
  for (TweenAnimation* a : all)
    if (a->id == id) tweenAnimationList.push_back(a);
  IsReady = true;
}

// Resetting direction lets the Play below pass its "already forward" check, and clearing
// deactiveTime drops a hide left from before.
void TweenPlay::OnEnable() {
  direction = 0;
  deactiveTime = 0;
  if (enableOnPlay) Play();
}

void TweenPlay::RestartAll() {
  for (TweenAnimation* a : tweenAnimationList) a->DORestart();
}

void TweenPlay::Play() {
  if (direction == 1) return;
  if (!gameObject()->activeSelf()) {
    gameObject()->SetActive(true);
    // Showing the object may already have played the group (enableOnPlay).
    if (direction == 1) return;
  }
  direction = 1;
  // Cancels a hide still pending from PlayBackwards; otherwise FixedUpdate would switch off the
  // object that was just shown again.
  deactiveTime = 0;
  RestartAll();
}

// Unlike Play, this replays even when the group is already forward.
void TweenPlay::Restart() {
  if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
  direction = 1;
  deactiveTime = 0;
  RestartAll();
}

void TweenPlay::PlayBackwards(bool completeThenDeactive) {
  if (direction == 0) return;
  // At time 10 with a longest animation of 0.5 seconds the deadline is 10.5. If no animation
  // counts, the deadline is now, and the next FixedUpdate hides the object.
  if (completeThenDeactive) deactiveTime = Time::time() + CurrentLongestTime();
  direction = 0;
  for (TweenAnimation* a : tweenAnimationList) a->DOPlayBackwards();
}

void TweenPlay::Play(bool forward) {
  if (forward) Play();
  else PlayBackwards(true);
}

float TweenPlay::CurrentLongestTime() {
  longTweenAnimation = nullptr;
  currentPlayTime = 0;
  for (TweenAnimation* a : tweenAnimationList) {
    // Only enabled animations that run exactly once count towards the wait; other loop settings
    // are ignored.
    if (!a->isActive || !a->isActiveAndEnabled() || a->loops != 1) continue;
    float t = a->delay + a->duration;
    // The second test lets an animation of zero total time be recorded when it is the first to
    // qualify. Totals of 0.4 and 0.5 leave 0.5.
    if (t > currentPlayTime || !longTweenAnimation) {
      currentPlayTime = t;
      longTweenAnimation = a;
    }
  }
  return currentPlayTime;
}

void TweenPlay::Pause() {
  for (TweenAnimation* a : tweenAnimationList) a->DOPause();
}

void TweenPlay::FixedUpdate() {
  if (deactiveTime <= 0 || Time::time() < deactiveTime) return;
  gameObject()->SetActive(false);
  deactiveTime = 0;
  // Reached only through a hide deadline, so isCompleteThenDestroy has no effect on a backward
  // play that did not ask for deactivation.
  if (isCompleteThenDestroy) {
    // Destroy waits for the end of the frame; detaching first takes the object out of its parent's
    // children at once.
    transform()->SetParent(nullptr);
    Destroy(gameObject());
  }
}

void TweenPlay::Play(GameObject* go, bool forward) {
  if (!go) return;
  if (TweenPlay* g = go->GetComponent<TweenPlay>()) Play(g, forward);
}
void TweenPlay::Play(Component* c, bool forward) {
  if (c) Play(c->gameObject(), forward);
}
void TweenPlay::Play(TweenPlay* group, bool forward) {
  if (!group) return;
  if (forward) group->Play();
  else group->PlayBackwards(group->isCompleteThenDeactive);
}
void TweenPlay::Play(GameObject* go, const std::string& groupId, bool forward) {
  if (!go) return;
  std::vector<TweenPlay*> groups;
  go->GetComponents<TweenPlay>(groups);
  // Only the first group with this id is played, even if several share it.
  for (TweenPlay* g : groups)
    if (g->id == groupId) {
      Play(g, forward);
      return;
    }
}

Routine TweenPlay::EasedValue(int from, int to, float duration, Ease ease, Ref<Text> label) {
  if (label) label->SetText(Extension::ToNumberString(from));
  float elapsed = 0;
  co_await NextFrame();
  while (elapsed < duration) {
    float k = Evaluate(ease, elapsed, duration);
    // The label is tested again on each pass because it can go away between frames. Floor rounds
    // towards minus infinity: 3.7 shows 3, and -3.7 shows -4.
    if (label) label->SetText(Extension::ToNumberString(static_cast<int>(std::floor(from + (to - from) * k))));
    co_await NextFrame();
    elapsed += Time::deltaTime();
  }
  if (label) label->SetText(Extension::ToNumberString(to));
}

// The callback is taken by value so that the coroutine keeps its own copy across suspensions. A
// duration of zero or less skips the loop and reports the end value after one frame.
Routine TweenPlay::EasedValue(float from, float to, float duration, Ease ease, std::function<void(float)> report) {
  if (report) report(from);
  float elapsed = 0;
  co_await NextFrame();
  while (elapsed < duration) {
    if (report) report(from + (to - from) * Evaluate(ease, elapsed, duration));
    co_await NextFrame();
    elapsed += Time::deltaTime();
  }
  if (report) report(to);
}

SG_REGISTER_COMPONENT(TweenPlay);

}  // namespace sg
