// A tween set up in a prefab: what it animates, to where, how long, with which
// ease and loops. Screens play groups of these forward and backward.
#pragma once

#include <string>

#include "engine/scene/component.h"
#include "engine/tween/scene_tweens.h"

namespace sg {

enum class TweenAnimationType { Move, LocalMove, Rotate, LocalRotate, Scale, PunchScale, ShakePosition, ShakeRotation, Color, Fade };

class TweenAnimation : public Component {
 public:
  std::string id;
  TweenAnimationType animationType = TweenAnimationType::LocalMove;
  Vector3 endValueV3{};
  float endValueFloat = 0;
  sg::Color endValueColor = sg::Color::white();
  float duration = 1;
  float delay = 0;
  Ease easeType = Ease::OutQuad;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  bool isRelative = false;
  bool isFrom = false;
  bool autoPlay = true;
  bool autoKill = false;
  bool isIndependentUpdate = false;
  // Off: left out of groups and never played.
  bool isActive = true;
  Ref<GameObject> target;  // the object to animate; this one when empty

  void ReadFields(FieldReader& r) override;
  void Start() override;
  void OnDestroy() override;

  // From the beginning (made on first use).
  void DORestart();
  void DOPlayForward();
  void DOPlayBackwards();
  void DOPause();
  void DOKill();
  TweenHandle tween() const { return tween_; }

 private:
  void CreateTween();
  TweenHandle tween_;
  bool created_ = false;
};

}  // namespace sg
