// The result screen ("Prefabs_UI/Result"): the run's gems, its gem bonus, the
// bonus gems and the total, counted up; its button goes back to the title and,
// at a few milestones, asks for a store review on the way.
#pragma once

#include <string>

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace sg {

class Button;
class Text;

class GameResultPresenter : public Component {
 public:
  static constexpr const char* kPath = "Prefabs_UI/Result";
  static constexpr float kCountUpSeconds = 0.6f;

  Ref<Button> gotoTitleButton;
  Ref<Text> ingameGemText;
  Ref<Text> ingameGemBonusText;
  Ref<Text> ingameGemBonusCountText;
  Ref<Text> ingameGemTotalCountText;

  // The figures of the run that just ended (the game controller's counters).
  struct Figures {
    int gems = 0, bonusPercent = 0, bonusGems = 0, total = 0;
    bool operator==(const Figures&) const = default;
  };
  static Figures FiguresOfRun();
  const Figures& shown() const { return figures_; }

  // The review milestones: uses up every trigger whose condition holds and
  // gives the id to ask with, or "" when none fired.
  static std::string UseReviewTriggers(int boosterTotalCount, int currentDifficulty);

  void Awake() override;
  void OnEnable() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
  // The title button's action.
  void GotoTitle();

 private:
  void Leave();
  Figures figures_;
  bool leaving_ = false;
};

}  // namespace sg
