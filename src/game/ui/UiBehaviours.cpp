/*
 * Connects buttons, toggles, triggers and timers to small effects: showing or hiding an object,
 * playing a sound, opening an address. The button and toggle components look up their widget on
 * their own object in Awake and subscribe there, passing themselves as the owner. Show and hide
 * requests pass through TargetActive::Show to ShowOrHide, which picks between the plain active
 * flag and the target's TweenPlay animation. FindGroup must run before the first Show, or the
 * animation is skipped. Sounds are looked up by id in the shared SoundController, and without a
 * controller nothing is heard.
 */
#include "game/ui/UiBehaviours.h"

#include <functional>

#include "engine/app/application.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/ui/widgets.h"
#include "game/audio/SoundController.h"
#include "game/ui/ScreenUtil.h"
#include "game/util/ExtensionTiming.h"
#include "game/util/Format.h"
#include "game/util/SceneExtension.h"
#include "game/util/TweenPlay.h"

namespace sg {

SG_REGISTER_COMPONENT(ButtonActive);
SG_REGISTER_COMPONENT(ToggleActive);
SG_REGISTER_COMPONENT(ToggleObject);
SG_REGISTER_COMPONENT(ButtonPlaySound);
SG_REGISTER_COMPONENT(TogglePlaySound);
SG_REGISTER_COMPONENT(PlaySound);
SG_REGISTER_COMPONENT(DelayActive);
SG_REGISTER_COMPONENT(TriggerEnterActive);
SG_REGISTER_COMPONENT(ButtonLinkUrl);

namespace {
// The target's show/hide group, added (and set up) when it has none.
TweenPlay* GroupOf(GameObject* target) {
  if (!target) return nullptr;
  TweenPlay* g = target->GetComponent<TweenPlay>();
  if (!g) {
    g = target->AddComponent<TweenPlay>();
    g->Setup();
  }
  return g;
}

// Uses the plain active flag when there is no group, when the group has no animations, or when
// ignoreTweener is set. A null target is ignored, so callers need not check it.
void ShowOrHide(GameObject* target, TweenPlay* group, bool value, bool ignoreTweener) {
  if (!target) return;
  if (!group || group->tweenAnimationList.empty() || ignoreTweener) {
    target->SetActive(value);
  } else if (!value) {
    // This branch only asks the group to play backwards; it does not clear the active flag itself.
    group->PlayBackwards(true);
  } else {
    // Activated first, so that the animation starts on an active object.
    target->SetActive(true);
    group->Play(true);
  }
}

void PlayKey(const std::string& id) {
  if (id.empty()) return;
  if (SoundController* s = screen::Sound()) s->PlayOneShot(id, 0);
}
}  // namespace

// ---- ButtonActive / ToggleActive / ToggleObject -----------------------------------

void TargetActive::ReadFields(FieldReader& r) {
  r.Field("target", target);
  r.Field("ignoreTweener", ignoreTweener);
}
// The cast is unchecked, so `other` must really be a TargetActive. group_ is not copied: FindGroup
// looks it up again from the copy's own target.
void TargetActive::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const TargetActive&>(other);
  target = o.target;
  ignoreTweener = o.ignoreTweener;
}

// Looks up the group once and keeps it. If the target is changed later, this has to run again, or
// Show would animate the old target's group.
void TargetActive::FindGroup() { group_ = GroupOf(target.get()); }

void TargetActive::Show(bool value) { ShowOrHide(target.get(), group_.get(), value, ignoreTweener); }

void ButtonActive::ReadFields(FieldReader& r) {
  TargetActive::ReadFields(r);
  r.Field("value", value);
}
void ButtonActive::CopyFieldsFrom(const Component& other) {
  TargetActive::CopyFieldsFrom(other);
  value = static_cast<const ButtonActive&>(other).value;
}

void ButtonActive::Awake() {
  // A missing target is logged with its place in the hierarchy, but set-up goes on: a press then
  // does nothing, because ShowOrHide ignores a null target.
  if (!target) Log::Error(Format("name:{0}, {1}", name(), SceneExtension::GetHierarchy(gameObject())));
  FindGroup();
  button_ = gameObject()->GetComponent<Button>();
  if (Button* b = button_.get()) b->onClick.Add(this, [this] { Play(); });
}

void ButtonActive::Play() { Show(value); }

void ToggleActive::Awake() {
  toggle_ = gameObject()->GetComponent<Toggle>();
  // Must come before the Play below, which already uses the group.
  FindGroup();
  if (Toggle* t = toggle_.get()) {
    t->onValueChanged.Add(this, [this](bool) { Play(); });
    // Applies the toggle's starting state at once, since the event reports only later changes.
    Play();
  }
}

// Reads the state from the toggle itself, so the initial call and the event handler share one
// path.
void ToggleActive::Play() {
  if (Toggle* t = toggle_.get()) Show(t->isOn());
}

void ToggleObject::ReadFields(FieldReader& r) {
  r.Field("on", on);
  r.Field("off", off);
}
void ToggleObject::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const ToggleObject&>(other);
  on = o.on;
  off = o.off;
}

void ToggleObject::Awake() {
  toggle_ = gameObject()->GetComponent<Toggle>();
  if (Toggle* t = toggle_.get()) {
    t->onValueChanged.Add(this, [this](bool v) { Apply(v); });
    Apply(t->isOn());
  }
}

// Keeps the two objects opposite: with isOn true, `on` is shown and `off` hidden. Either reference
// may be left empty.
void ToggleObject::Apply(bool isOn) {
  if (GameObject* g = on.get()) g->SetActive(isOn);
  if (GameObject* g = off.get()) g->SetActive(!isOn);
}

// ---- sounds -----------------------------------------------------------------------

namespace {
// The two overloads hide the difference between the widgets' events, so that PlaySoundOn::Awake
// can be written once. The toggle version drops the new value, so the sound plays when switching
// on and when switching off.
void OnUse(Button* b, const Object* owner, std::function<void()> f) { b->onClick.Add(owner, std::move(f)); }
void OnUse(Toggle* t, const Object* owner, std::function<void()> f) {
  t->onValueChanged.Add(owner, [f = std::move(f)](bool) { f(); });
}
}  // namespace

template <class Widget>
void PlaySoundOn<Widget>::ReadFields(FieldReader& r) {
  r.Field("id", id);
}
template <class Widget>
void PlaySoundOn<Widget>::CopyFieldsFrom(const Component& other) {
  id = static_cast<const PlaySoundOn&>(other).id;
}
template <class Widget>
void PlaySoundOn<Widget>::Awake() {
  if (Widget* w = gameObject()->template GetComponent<Widget>()) OnUse(w, this, [this] { PlayKey(id); });
}

// The template's bodies are in this source file, so a further widget type needs an instantiation
// here as well as an OnUse overload.
template class PlaySoundOn<Button>;
template class PlaySoundOn<Toggle>;

void PlaySound::ReadFields(FieldReader& r) {
  r.Field("audioSource", audioSource);
  r.Field("delay", delay);
  r.Field("loop", loop);
  r.Field("loopInterval", loopInterval);
  r.Field("id", id);
}
// `played` and `running_` are left out: they belong to one instance's own run, not to its
// settings.
void PlaySound::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const PlaySound&>(other);
  audioSource = o.audioSource;
  delay = o.delay;
  loop = o.loop;
  loopInterval = o.loopInterval;
  id = o.id;
}

void PlaySound::OnEnable() {
  // Shown again: the sequence starts over from its delay.
  if (running_) StopCoroutine(running_);
  running_ = StartCoroutine(Sequence());
}

// Plays through the given AudioSource when there is one, otherwise as a one-shot from the
// controller. `played` goes up first, so it also counts calls that stay silent for want of a
// controller or clip.
void PlaySound::PlayOnce() {
  ++played;
  SoundController* s = screen::Sound();
  if (AudioSource* source = audioSource.get()) {
    if (!s) return;
    if (auto clip = s->GetClip(id)) {
      source->SetClip(clip);
      source->Play();
    }
  } else {
    PlayKey(id);
  }
}

// One play after the delay, then the repeats. With loop = 2 it plays, waits, plays (remaining 1),
// waits, plays (remaining 0), waits and ends: three plays in all.
Routine PlaySound::Sequence() {
  co_await WaitSeconds(delay);
  PlayOnce();
  // Zero ends after the first play, and so does a negative value other than -1.
  if (loop != -1 && loop <= 0) co_return;
  co_await WaitSeconds(loopInterval);
  int remaining = loop;
  for (;;) {
    if (remaining <= 0 && loop != -1) co_return;
    PlayOnce();
    // With loop = -1 `remaining` starts at -1 and is not counted down, so the routine runs until
    // it is stopped.
    if (remaining > 0) --remaining;
    co_await WaitSeconds(loopInterval);
  }
}

// ---- DelayActive / TriggerEnterActive ---------------------------------------------

void DelayActive::ReadFields(FieldReader& r) { r.Field("delay", delay); }
void DelayActive::CopyFieldsFrom(const Component& other) { delay = static_cast<const DelayActive&>(other).delay; }

namespace {
Routine ShowAfterRealSeconds(Ref<GameObject> go, float seconds) {
  co_await WaitRealSeconds(seconds);
  // Resolved only after the wait, since the object may be gone by then.
  if (GameObject* g = go.get()) g->SetActive(true);
}
}  // namespace

void DelayActive::Awake() {
  gameObject()->SetActive(false);
  // A hidden object runs no routines of its own: the shared host waits for it.
  Extension::StartCoroutine(ShowAfterRealSeconds(gameObject(), delay));
}

void TriggerEnterActive::ReadFields(FieldReader& r) {
  r.Field("otherName", otherName);
  r.Field("target", target);
}
void TriggerEnterActive::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const TriggerEnterActive&>(other);
  otherName = o.otherName;
  target = o.target;
}

// The target starts hidden, whatever its state in the scene design.
void TriggerEnterActive::Awake() {
  if (GameObject* t = target.get()) t->SetActive(false);
}

void TriggerEnterActive::OnTriggerEnter(Collider* other) {
  GameObject* t = target.get();
  // A target that is already shown is left alone, so further entries change nothing until
  // something else hides it.
  if (!t || t->activeSelf() || !other) return;
  // The whole object name must match, including upper and lower case.
  if (other->gameObject()->name() == otherName) t->SetActive(true);
}

// ---- ButtonLinkUrl ----------------------------------------------------------------

Event<const std::string&, const std::string&>& ButtonLinkUrl::onClickEvent() {
  static Event<const std::string&, const std::string&> e;
  return e;
}

void ButtonLinkUrl::ReadFields(FieldReader& r) {
  r.Field("id", id);
  r.Field("url", url);
}
void ButtonLinkUrl::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const ButtonLinkUrl&>(other);
  id = o.id;
  url = o.url;
}

void ButtonLinkUrl::Awake() {
  button_ = gameObject()->GetComponent<Button>();
  if (Button* b = button_.get())
    b->onClick.Add(this, [this] {
      // Listeners are told before the address is opened, so they run while the game still has
      // control.
      onClickEvent().Invoke(id, url);
      Application::OpenURL(url);  // the platform opens http and https only
    });
}

}  // namespace sg
