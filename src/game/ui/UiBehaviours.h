// Small reusable reactions that screen designs attach to buttons, toggles and
// objects, configured only by their fields: show or hide an object (with its
// show/hide animation when it has one), swap two objects, play a sound, open
// a web address, show an object after a delay or when something enters.
#pragma once

#include <string>

#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/time/routine.h"

namespace sg {

class AudioSource;
class Button;
class GameObject;
class Toggle;
class TweenPlay;

// Shows or hides `target`, through its show/hide group unless `ignoreTweener`.
class TargetActive : public Component {
 public:
  Ref<GameObject> target;
  bool ignoreTweener = false;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 protected:
  void FindGroup();
  void Show(bool value);

 private:
  Ref<TweenPlay> group_;
};

// A press shows the target (`value`) or hides it.
class ButtonActive : public TargetActive {
 public:
  bool value = true;
  void Awake() override;
  void Play();
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  Ref<Button> button_;
};

// The target is shown while the toggle is on.
class ToggleActive : public TargetActive {
 public:
  void Awake() override;
  void Play();

 private:
  Ref<Toggle> toggle_;
};

class ToggleObject : public Component {
 public:
  Ref<GameObject> on;
  Ref<GameObject> off;
  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  void Apply(bool isOn);
  Ref<Toggle> toggle_;
};

// Plays the sound `id` each time the widget is used: a button pressed, a toggle
// flipped (nothing when `id` is empty).
template <class Widget>
class PlaySoundOn : public Component {
 public:
  std::string id;
  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};
using ButtonPlaySound = PlaySoundOn<Button>;
using TogglePlaySound = PlaySoundOn<Toggle>;

class PlaySound : public Component {
 public:
  Ref<AudioSource> audioSource;
  float delay = 0;
  int loop = 0;  // 0 once, n > 0 n repeats, -1 for as long as the object is shown
  float loopInterval = 0;
  std::string id;
  void OnEnable() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
  // How many times it has played (tests and the developer panel read it).
  int played = 0;

 private:
  Routine Sequence();
  void PlayOnce();
  Coroutine running_;
};

// Hidden when created, shown again after `delay` seconds of real time (pausing does not hold it).
class DelayActive : public Component {
 public:
  float delay = 1;
  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

class TriggerEnterActive : public Component {
 public:
  std::string otherName;
  Ref<GameObject> target;
  void Awake() override;
  void OnTriggerEnter(Collider* other) override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

class ButtonLinkUrl : public Component {
 public:
  std::string id;
  std::string url;
  // Every press of every link button: id and url (nothing in the game listens; analytics may).
  static Event<const std::string&, const std::string&>& onClickEvent();
  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  Ref<Button> button_;
};

}  // namespace sg
