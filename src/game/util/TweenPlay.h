// The show/hide animation group of a screen: every TweenAnimation with the
// group's id on the object or below it, played forward to show and backward
// to hide, with the object hidden (or destroyed) once the longest single-loop
// animation has run back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/time/routine.h"
#include "engine/tween/easing.h"
#include "engine/tween/tween_animation.h"
#include "engine/ui/text.h"

namespace sg {

class TweenPlay : public Component {
 public:
  std::string id;
  bool enableOnPlay = false;
  bool isCompleteThenDeactive = true;
  bool isCompleteThenDestroy = false;
  std::vector<TweenAnimation*> tweenAnimationList;
  TweenAnimation* longTweenAnimation = nullptr;
  float currentPlayTime = 0;
  int direction = 0;
  float deactiveTime = 0;
  bool IsReady = false;

  void ReadFields(FieldReader& r) override;
  void Awake() override { Setup(); }
  void OnEnable() override;
  void FixedUpdate() override;

  void Setup();
  void Play();
  void Restart();
  void PlayBackwards() { PlayBackwards(isCompleteThenDeactive); }
  void PlayBackwards(bool completeThenDeactive);
  void Play(bool forward);
  float CurrentLongestTime();
  void Pause();

  static void Play(GameObject* go, bool forward);
  static void Play(Component* c, bool forward);
  static void Play(TweenPlay* group, bool forward);
  static void Play(GameObject* go, const std::string& id, bool forward);

  // Shows `from` at once, then floor(eased value) each frame, then `to`.
  static Routine EasedValue(int from, int to, float duration, Ease ease, Ref<Text> label);
  static Routine EasedValue(float from, float to, float duration, Ease ease, std::function<void(float)> report);

 private:
  void RestartAll();
};

}  // namespace sg
