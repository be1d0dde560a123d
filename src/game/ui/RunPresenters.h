// The screens around a run: the title's start button, the in-run figures,
// the pause popup, the continue button, and the result.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "game/ui/ShopPresenter.h"

namespace sg {

class GameController;
class Button;
class Text;

// Title panel: the start button starts a run; the best distance is shown.
// (The full title screen with its shop, options and booster offer comes later.)
class TitlePresenter : public Component {
 public:
  void Start() override;
  void Update() override;
  // Shows or hides the link popup of the cross promotion, made on first use.
  void VisibleQuorinGame(bool value);

 private:
  Ref<Text> best_, scoreBest_;
  int shownBest_ = -1;
};

// In-run figures: distance, gems, combo, and the pause button.
class IngamePresenter : public Component {
 public:
  void Start() override;
  void Update() override;

 private:
  Ref<Text> distance_, gems_, combo_, comboBonus_;
  Ref<GameObject> comboBadge_;
  int shownDistance_ = -1, shownGems_ = -1, shownCombo_ = -1, shownComboBonus_ = -1;
};

// The pause popup ("Prefabs_UI/Pause").
class GamePausePresenter : public Component {
 public:
  void Awake() override;

 private:
  void Leave(void (GameController::*then)());
};

// The continue panel's button.
class GameContinuePresenter : public Component {
 public:
  Ref<Button> continueButton;
  void Start() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

// The end of a run: the distance and the best one, and a button back to the title.
void ShowResultScreen(GameController& controller);

}  // namespace sg
