/*
 * Shows what a run paid and leads from the result screen back to the title. Each time the screen
 * is enabled, the figures are taken from the GameController and counted up in their labels by
 * parallel coroutines. The title button first looks for an unused review occasion; without one it
 * leaves at once, otherwise StoreReview takes over and calls back to leave. Used occasions are
 * kept in PlayerPrefs, so they outlast the screen.
 */
#include "game/ui/GameResultPresenter.h"

#include <cmath>

#include "engine/app/application.h"
#include "engine/app/prefs.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/routine.h"
#include "engine/tween/easing.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/game_flow/GameController.h"
#include "game/persistence/GameSaveFile.h"
#include "game/services/StoreReview.h"
#include "game/ui/ScreenUtil.h"
#include "game/util/TweenPlay.h"
#include "game/world/BlockController.h"
#include "game/world/ObjectScrollController.h"

namespace sg {

SG_REGISTER_COMPONENT(GameResultPresenter);

namespace {
struct Trigger {
  const char* pref;
  const char* id;
};
constexpr Trigger kFirstBooster{"store_review_first_booster", "first_booster"};
constexpr Trigger kDifficulty15{"store_review_difficulty_15", "difficulty_15"};
constexpr Trigger kDifficulty25{"store_review_difficulty_25", "difficulty_25"};
constexpr Trigger kDifficulty33{"store_review_difficulty_33", "difficulty_33"};

// The pref is written at once, so an occasion is spent even when the player then declines or no
// question appears.
bool Fire(const Trigger& t) {
  if (PlayerPrefs::GetInt(t.pref, 0) == 1) return false;
  PlayerPrefs::SetInt(t.pref, 1);
  return true;
}

int CurrentDifficulty() {
  GameController* c = screen::Controller();
  BlockController* b = c ? c->blockController.get() : nullptr;
  ObjectScrollController* s = b ? b->scrollController.get() : nullptr;
  // 0 lies below the lowest threshold, 15, so a missing link in the chain sets off no difficulty
  // trigger.
  return s ? s->currentDifficulty : 0;
}

Routine CountUp(int to, Ref<Text> label) {
  // The label is looked up again at each step, since the text may be gone before the count ends.
  // Values are cut, not rounded: 7.9 shows as 7.
  co_await TweenPlay::EasedValue(0.0f, static_cast<float>(to), GameResultPresenter::kCountUpSeconds, Ease::OutQuad,
                                 [label](float v) {
                                   if (Text* t = label.get()) t->SetText(std::to_string(static_cast<int>(v)));
                                 });
}
}  // namespace

void GameResultPresenter::ReadFields(FieldReader& r) {
  r.Field("gotoTitleButton", gotoTitleButton);
  r.Field("ingameGemText", ingameGemText);
  r.Field("ingameGemBonusText", ingameGemBonusText);
  r.Field("ingameGemBonusCountText", ingameGemBonusCountText);
  r.Field("ingameGemTotalCountText", ingameGemTotalCountText);
}

void GameResultPresenter::CopyFieldsFrom(const Component& other) {
  // The cast is unchecked, so other must be a GameResultPresenter.
  auto& o = static_cast<const GameResultPresenter&>(other);
  gotoTitleButton = o.gotoTitleButton;
  ingameGemText = o.ingameGemText;
  ingameGemBonusText = o.ingameGemBonusText;
  ingameGemBonusCountText = o.ingameGemBonusCountText;
  ingameGemTotalCountText = o.ingameGemTotalCountText;
}

GameResultPresenter::Figures GameResultPresenter::FiguresOfRun() {
  Figures f;
  GameController* c = screen::Controller();
  if (!c) return f;
  f.gems = c->gemCount;
  // Both bonuses add up to one percentage, and the bonus gems are rounded down: 250 gems at 15
  // percent give 37.5, so 37, and a total of 287.
  f.bonusPercent = c->TotalComboGemBonus + c->TotalFlyGemBonus;
  // Single precision in this order, as the result pays it.
  f.bonusGems = static_cast<int>(std::floor(static_cast<float>(f.bonusPercent) * 0.01f * static_cast<float>(f.gems)));
  f.total = f.bonusGems + f.gems;
  return f;
}

void GameResultPresenter::Awake() {
  for (Text* t : {ingameGemText.get(), ingameGemBonusText.get(), ingameGemBonusCountText.get(),
                  ingameGemTotalCountText.get()})
    if (t) t->SetText("0");
  if (Button* b = gotoTitleButton.get()) {
    b->onClick.Add(this, [this] { GotoTitle(); });
  } else {
    screen::ReportMissing(gameObject(), "design field gotoTitleButton", "GameResultPresenter.gotoTitleButton");
  }
}

void GameResultPresenter::OnEnable() {
  figures_ = FiguresOfRun();
  // Counted up from 0 so the player sees what the run paid; the last frame shows the exact figures.
  const std::pair<int, Ref<Text>> labels[] = {{figures_.gems, ingameGemText},
                                              {figures_.bonusPercent, ingameGemBonusText},
                                              {figures_.bonusGems, ingameGemBonusCountText},
                                              {figures_.total, ingameGemTotalCountText}};
  for (const auto& [value, label] : labels)
    if (label) StartCoroutine(CountUp(value, label));
}

std::string GameResultPresenter::UseReviewTriggers(int boosterTotalCount, int currentDifficulty) {
  std::string id;
  // Separate ifs, so the highest threshold reached names the occasion and the lower ones are spent
  // with it. With no difficulty trigger used, difficulty 27 spends 15 and 25 and returns
  // "difficulty_25". Fire must stand last in each condition because it writes: tested first, it
  // would spend a trigger not yet reached.
  if (boosterTotalCount == 1 && Fire(kFirstBooster)) id = kFirstBooster.id;
  if (currentDifficulty >= 15 && Fire(kDifficulty15)) id = kDifficulty15.id;
  if (currentDifficulty >= 25 && Fire(kDifficulty25)) id = kDifficulty25.id;
  if (currentDifficulty >= 33 && Fire(kDifficulty33)) id = kDifficulty33.id;
  return id;
}

void GameResultPresenter::GotoTitle() {
  if (leaving_) return;  // one press leaves; the rest of the closing animation ignores taps
  leaving_ = true;
  std::string id = UseReviewTriggers(GameSaveFile::Data().boosterTotalCount, CurrentDifficulty());
  if (id.empty()) {
    Leave();
    return;
  }
  // The answer may come after this object is gone, so leave holds a reference. It is passed twice:
  // as the cancel action, which also runs when no question can be shown, and as the follow-up for
  // when the focus returns after OK.
  Ref<GameResultPresenter> self = this;
  auto leave = [self] {
    if (GameResultPresenter* p = self.get()) p->Leave();
  };
  StoreReview::RequestStoreReview(
      id,
      [] {
        bool ios = Application::platform() == RuntimePlatform::IPhonePlayer;
        Application::OpenURL(ios ? StoreReview::iosMarketUrl() : StoreReview::aosMarketUrl());
      },
      leave, leave);
}

void GameResultPresenter::Leave() {
  // The controller is called right after this, without waiting for the animation to end.
  TweenPlay::Play(static_cast<Component*>(this), false);
  if (GameController* c = screen::Controller()) c->GotoTitle();
}

}  // namespace sg
