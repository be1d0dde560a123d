#include "game/ui/RunPresenters.h"

#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/game_flow/GameController.h"
#include "game/localization/GameLanguage.h"
#include "game/persistence/GameSaveFile.h"
#include "game/ui/ButtonEscape.h"
#include "game/ui/GamePopup.h"
#include "game/util/Extension.h"
#include "game/util/Finder.h"
#include "game/util/TweenPlay.h"

namespace sg {

SG_REGISTER_COMPONENT(TitlePresenter);
SG_REGISTER_COMPONENT(IngamePresenter);
SG_REGISTER_COMPONENT(GamePausePresenter);
SG_REGISTER_COMPONENT(GameContinuePresenter);

namespace {
// The scene's controller; quiet when there is none (screen previews and tests).
GameController* Controller() {
  static Ref<GameController> cached;
  if (!cached)
    if (Scene* s = Scene::Current()) cached = s->FindObjectOfType<GameController>(true);
  return cached.get();
}

// The screen's component of that object name, wherever it sits in the design.
template <class T>
T* FindNamed(GameObject* root, std::string_view name) {
  std::vector<T*> all;
  root->GetComponentsInChildren(all, true);
  for (T* c : all)
    if (c->gameObject()->name() == name) return c;
  return nullptr;
}
Button* FindButton(GameObject* root, std::string_view name) { return FindNamed<Button>(root, name); }

void OnPress(GameObject* root, std::string_view name, std::function<void()> action) {
  if (Button* b = FindButton(root, name)) b->onClick.Add(root, std::move(action));
}

template <class T>
void SetIfChanged(const Ref<Text>& label, int value, int& shown, T&& make) {
  if (!label || value == shown) return;
  shown = value;
  label->SetText(make(value));
}
}  // namespace

void TitlePresenter::Start() {
  OnPress(gameObject(), "StartButton", [] {
    if (GameController* c = Controller()) c->GameStart();
  });
  OnPress(gameObject(), "Shop1 (2)", [] {
    if (GameController* c = Controller()) c->GotoShop(0);
  });
  best_ = FindNamed<Text>(gameObject(), "BestLabel");
  if (GameObject* canvas = Finder::Find("Canvas_Ui")) scoreBest_ = FindNamed<Text>(canvas, "ScoreLabel");
}

void TitlePresenter::Update() {
  int best = GameSaveFile::Data().bestScore;
  if (best == shownBest_) return;
  shownBest_ = best;
  std::string text = Extension::ToNumberString(best);
  if (Text* t = best_.get()) t->SetText(text);
  if (Text* t = scoreBest_.get()) t->SetText(text);
}

void IngamePresenter::Start() {
  OnPress(gameObject(), "PauseButton", [] {
    if (GameController* c = Controller()) c->GamePause();
  });
  distance_ = FindNamed<Text>(gameObject(), "DistanceLabel");
  gems_ = FindNamed<Text>(gameObject(), "GemLabel");
  if (GameObject* badge = Finder::Find(gameObject(), "ComboLabel")) {
    comboBadge_ = badge;
    combo_ = FindNamed<Text>(badge, "Count");
    comboBonus_ = FindNamed<Text>(badge, "Score");
  }
}

void IngamePresenter::Update() {
  GameController* c = Controller();
  if (!c) return;
  SetIfChanged(distance_, c->CurrentPlayerDistance, shownDistance_, [](int v) { return Extension::ToNumberString(v) + " m"; });
  SetIfChanged(gems_, c->gemCount, shownGems_, [](int v) { return Extension::ToNumberString(v); });
  // The combo badge pops at every good landing from the second in a row, then fades by itself.
  if (c->CurrentComboCount != shownCombo_ && comboBadge_) {
    GameObject* badge = comboBadge_.get();
    if (c->CurrentComboCount > 1) {
      badge->SetActive(true);
      if (auto* group = badge->GetComponent<TweenPlay>()) group->Restart();
    } else {
      badge->SetActive(false);
    }
  }
  SetIfChanged(combo_, c->CurrentComboCount, shownCombo_, [](int v) { return "x" + Extension::ToNumberString(v); });
  SetIfChanged(comboBonus_, c->CurrentComboGemBonus, shownComboBonus_,
               [](int v) { return "+" + Extension::ToNumberString(v) + "%"; });
}

void GamePausePresenter::Awake() {
  Button* back = FindButton(gameObject(), "minipopup_back");
  if (back && !back->gameObject()->GetComponent<ButtonEscape>()) back->gameObject()->AddComponent<ButtonEscape>();
  OnPress(gameObject(), "minipopup_back", [this] { Leave(&GameController::GameResume); });
  OnPress(gameObject(), "Button_CONTINUE", [this] { Leave(&GameController::GameResume); });
  OnPress(gameObject(), "Button_RESTART", [this] { Leave(&GameController::GameRestart); });
  OnPress(gameObject(), "Button_MAIN MANU", [this] { Leave(&GameController::GotoTitle); });
}

void GamePausePresenter::Leave(void (GameController::*then)()) {
  if (auto* group = gameObject()->GetComponent<TweenPlay>()) group->PlayBackwards();
  if (GameController* c = Controller()) (c->*then)();
}

void GameContinuePresenter::ReadFields(FieldReader& r) { r.Field("continueButton", continueButton); }
void GameContinuePresenter::CopyFieldsFrom(const Component& other) {
  continueButton = static_cast<const GameContinuePresenter&>(other).continueButton;
}

void GameContinuePresenter::Start() {
  if (Button* b = continueButton.get())
    b->onClick.Add(this, [] {
      if (GameController* c = Controller()) c->GameContinue();
    });
}

void ShowResultScreen(GameController& controller) {
  GamePopup* popup = GamePopup::Popup_OneButton();
  if (!popup) {
    controller.GotoTitle();
    return;
  }
  Ref<GameController> ref = &controller;
  // The same bonus as the result pays: floor(percent × 0.01 × run gems).
  int percent = controller.TotalComboGemBonus + controller.TotalFlyGemBonus;
  int bonus = static_cast<int>(static_cast<float>(percent) * 0.01f * static_cast<float>(controller.gemCount));
  auto n = [](int v) { return Extension::ToNumberString(v); };
  std::string text = GameLanguage::GetText("UI_Result_Title") + "\n" + n(controller.CurrentPlayerDistance) + " m\n" +
                     GameLanguage::GetText("UI_Result_Gem") + " " + n(controller.gemCount) + "  " +
                     GameLanguage::GetText("UI_Result_BonusGem") + " +" + n(bonus) + " (" + n(percent) + "%)\n" +
                     GameLanguage::GetTextFormat("UI_Cloud_Best_Record", static_cast<int>(GameSaveFile::Data().bestScore));
  popup->SetText(text)
      ->OnOkSubscribe([ref] {
        if (GameController* c = ref.get()) c->GotoTitle();
      })
      ->Open(0);
}

}  // namespace sg
