#include "game/ui/TitlePresenter.h"

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/prefab.h"
#include "engine/resources/resources.h"
#include "engine/ui/widgets.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/data/DataTables.h"
#include "game/game_flow/GameController.h"
#include "game/persistence/GameSaveFile.h"
#include "game/services/AdsController.h"
#include "game/ui/ScreenUtil.h"
#include "game/util/Extension.h"
#include "game/util/TweenPlay.h"

namespace sg {

SG_REGISTER_COMPONENT(TitlePresenter);
SG_REGISTER_COMPONENT(LobbyUnderUiPresenter);
SG_REGISTER_COMPONENT(TutorialPresenter);

namespace {
// The booster economy arrives with the shop; until then the offer is shown but cannot be bought.
template <class C>
constexpr bool kHasBoosterEconomy = requires { C::PurchaseBooster(); C::RestoreBooster(); };
template <class C>
bool Purchase() {
  if constexpr (kHasBoosterEconomy<C>) return C::PurchaseBooster();
  else return false;
}
template <class C>
bool Restore() {
  if constexpr (kHasBoosterEconomy<C>) return C::RestoreBooster();
  else return false;
}

bool OnTitle() {
  GameController* c = screen::Controller();
  return c && c->gameState.Value() == GameState::Title;
}
}  // namespace

// Nothing to collect here: memory is returned as it is freed, so showing the
// title needs no collection pass.
void TitlePresenter::OnEnable() {}

void TitlePresenter::Awake() {
  // Every button acts only on the title: a second tap that lands while the
  // title is already hiding (after Start, say) must not open the shop mid-run.
  screen::OnPress(this, kStartPath, [] {
    if (GameController* c = screen::Controller(); c && OnTitle()) c->GameStart();
  });
  screen::OnPress(this, kShopPath, [] {
    if (GameController* c = screen::Controller(); c && OnTitle()) c->GotoShop(0);
  });
  screen::OnPress(this, kOptionPath, [] {
    if (GameController* c = screen::Controller(); c && OnTitle()) c->GotoOption();
  });
  screen::OnPress(this, kFreeGemPath, [this] {
    if (OnTitle()) WatchAdForGems();
  });

  // The shop comes with its own screen; without it the button is shown disabled.
  if (Button* shop = screen::ButtonAt(gameObject(), kShopPath))
    shop->interactable = Resources::Load<Prefab>("Prefabs_UI/Shop") != nullptr;

  // Both act only on the title; the log tells how the purchase went (nothing on screen when it fails).
  screen::OnPress(this, kBoosterBuyPath, [] {
    if (!OnTitle()) return;
    Log::Info(Purchase<GameController>() ? "부스터 구매 완료" : "부스터 구매 실패");
  });
  screen::OnPress(this, kBoosterOnPath, [] {
    if (!OnTitle()) return;
    Log::Info(Restore<GameController>() ? "부스터 구매 취소 완료" : "부스터 구매 취소 실패");
  });
  if (!kHasBoosterEconomy<GameController>)
    for (const char* path : {kBoosterBuyPath, kBoosterOnPath})
      if (Button* b = screen::ButtonAt(gameObject(), path)) b->interactable = false;

  booster_ = screen::At(gameObject(), kBoosterPath);
  buy_ = screen::At(gameObject(), kBoosterBuyPath);
  on_ = screen::At(gameObject(), kBoosterOnPath);
  price_ = screen::TextAt(gameObject(), kBoosterPricePath);
  name_ = screen::TextAt(gameObject(), kBoosterNamePath);
  onName_ = screen::TextAt(gameObject(), kBoosterOnNamePath);
  if (!booster_) screen::ReportMissing(gameObject(), "booster group", kBoosterPath);

  WatchEveryFixedStep(
      this,
      [] {
        const GameSaveFile& d = GameSaveFile::Data();
        return Watched{d.boosterCount, d.currentAvatarUnlockTID};
      },
      [this](const Watched&) { UpdateBoosterDisplay(); });
}

void TitlePresenter::UpdateBoosterDisplay() {
  const GameSaveFile& d = GameSaveFile::Data();
  const LT_AvatarUnlockTable* row = LT_AvatarUnlockTable::Get(d.currentAvatarUnlockTID);
  auto show = [](const Ref<GameObject>& go, bool on) {
    if (GameObject* g = go.get(); g && g->activeSelf() != on) g->SetActive(on);
  };
  if (row && row->BoosterPower > 0) {
    show(booster_, true);
    show(buy_, d.boosterCount == 0);
    show(on_, d.boosterCount == 1);
    if (Text* t = price_.get()) t->SetText(Extension::ToNumberString(row->BoosterCost));
    if (Text* t = name_.get()) t->SetText(row->BoosterString);
    if (Text* t = onName_.get()) t->SetText(row->BoosterString);
  } else {
    show(booster_, false);
    show(buy_, false);
    show(on_, false);
  }
}

void TitlePresenter::WatchAdForGems() {
  AdsController* ads = AdsController::Instance();
  // One offer at a time: a second tap while the first is loading or playing waits for it.
  if (!ads || adPending_) return;
  adPending_ = true;
  Ref<TitlePresenter> self = this;
  GameController::VisibleLoadingPanel(true);
  ads->RequestRewardBasedVideo("GemReward", [self](RequestResult r) {
    GameController::VisibleLoadingPanel(r == RequestResult::Loaded);
    AdsController* a = AdsController::Instance();
    if (r != RequestResult::Loaded || !a) {
      if (TitlePresenter* t = self.get()) t->adPending_ = false;
      return;
    }
    a->ShowRewardBasedVideo("GemReward", [self](ShowResult s) {
      GameController::VisibleLoadingPanel(false);
      if (TitlePresenter* t = self.get()) t->adPending_ = false;
      if (s != ShowResult::Finished) return;
      GameSaveFile::Data().gemCount += kFreeGemReward;
      GameSaveFile::Save();
    });
  });
}

// ---- bottom row -------------------------------------------------------------------

void LobbyUnderUiPresenter::ReadFields(FieldReader& r) { r.Field("root", root); }
void LobbyUnderUiPresenter::CopyFieldsFrom(const Component& other) {
  root = static_cast<const LobbyUnderUiPresenter&>(other).root;
}

void LobbyUnderUiPresenter::Start() {
  if (!root) screen::ReportMissing(gameObject(), "design field root", "LobbyUnderUiPresenter.root");
  WatchEveryFixedStep(
      this, [] { return AdsController::enableBanner; },
      [this](const bool& banner) {
        if (RectTransform* r = root.get()) r->anchoredPosition.y = banner ? 0 : kWithoutBanner;
      });
}

// ---- tutorial hint ----------------------------------------------------------------

void TutorialPresenter::ReadFields(FieldReader& r) { r.Field("root", root); }
void TutorialPresenter::CopyFieldsFrom(const Component& other) {
  root = static_cast<const TutorialPresenter&>(other).root;
}

void TutorialPresenter::Awake() {
  if (GameObject* r = root.get()) r->SetActive(false);
}

// The controller may be created after this component, so it is found at Start.
void TutorialPresenter::Start() {
  if (!root) screen::ReportMissing(gameObject(), "design field root", "TutorialPresenter.root");
  if (GameController* c = screen::Controller())
    startSub_ = c->onStartGame.Add(this, [this] { Show(); });
}

void TutorialPresenter::Show() {
  GameObject* r = root.get();
  if (!r) return;
  // Shown again at every start: its group plays from the beginning (and fades it out).
  if (TweenPlay* group = r->GetComponent<TweenPlay>())
    group->Restart();
  else
    r->SetActive(true);
}

}  // namespace sg
