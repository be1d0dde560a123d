// What a run shows besides the world: distance and best, gems, the combo and
// fly-bonus badges over the avatar, the pause button and popup, and the
// continue button. Each reads the run's figures or the save and calls one
// game-flow transition per button.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace sg {

class AudioClip;
class Button;
class GameController;
class GameObject;
class RectTransform;
class Text;
class Transform;
class TweenPlay;

// On "canvas_ui/ingame": the pause button "stop", out of reach for the first second.
class IngamePresenter : public Component {
 public:
  static constexpr float kPauseButtonDelay = 1.0f;
  void Awake() override;
  void OnEnable() override;

 private:
  Ref<GameObject> stop_;
};

class GameScorePresenter : public Component {
 public:
  Ref<Text> currentScoreText;
  Ref<Text> bestScore;
  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  void Wire();
  bool wired_ = false;
  WatchHandle waitForLoad_;
};

class GemPresenter : public Component {
 public:
  Ref<Text> currentGemText;
  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

// Places a badge over a point on the avatar, in the badge parent's units.
void PlaceOverWorldPoint(RectTransform* badge, const Transform* pivot);

class GameComboBonusPresenter : public Component {
 public:
  Ref<GameObject> playerComboPivot;
  Ref<GameObject> comboRoot;
  Ref<Text> comboCountText;
  Ref<Text> comboScoreText;
  void Awake() override;
  void LateUpdate() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

class GameFlyBonusPresenter : public Component {
 public:
  static constexpr const char* kPivotPath = "player/FlyScorePivot";
  Ref<GameObject> playerFlyScorePivot;
  Ref<GameObject> flyScoreRoot;
  Ref<Text> flyScoreText;
  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  Ref<TweenPlay> group_;
  int shownBonus_ = -1;
};

// The pause popup ("Prefabs_UI/Pause"): each of its buttons closes it and
// calls one transition; once one has acted the others do nothing.
class GamePausePresenter : public Component {
 public:
  void Awake() override;
  bool leaving() const { return leaving_; }

 private:
  void Leave(void (GameController::*then)());
  bool leaving_ = false;
};

class GameContinuePresenter : public Component {
 public:
  Ref<Button> continueButton;
  void Start() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

// A combo step may play a clip of its own: the n-th step of a combo plays
// clips[n-1] (the last one beyond), through an AudioSource on this object.
// With no clips (the shipped design) combos make no sound of their own.
class ComboSoundPresenter : public Component {
 public:
  std::vector<std::shared_ptr<AudioClip>> clips;
  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

}  // namespace sg
