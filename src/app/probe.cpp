#include "app/probe.h"

#include <cstdio>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/game_flow/GameController.h"
#include "game/persistence/GameSaveFile.h"
#include "game/services/HouseAdPresenter.h"
#include "game/ui/ShopPresenter.h"
#include "game/services/CloudPresenter.h"
#include "game/services/GameServiceScreens.h"
#include "game/ui/GamePopup.h"
#include "game/util/Finder.h"

namespace sg::app {

namespace {
GameObject* Button(ProbeTarget t) {
  Scene* s = Scene::Current();
  if (!s) return nullptr;
  switch (t) {
    case ProbeTarget::StartButton: return Finder::Find("Canvas_Ui/Main_Ui/StartButton");
    case ProbeTarget::ContinueButton: return Finder::Find("Canvas_Ui/GameContinue/ContinueButton");
    case ProbeTarget::PauseButton: return Finder::Find("Canvas_Ui/Ingame/PauseButton");
    case ProbeTarget::LoginButton: return Finder::Find("Canvas_Ui/Main_Ui/TitleServices/Login/Button");
    case ProbeTarget::AchievementsButton: return Finder::Find("Canvas_Ui/Main_Ui/TitleServices/Achievements/Button");
    case ProbeTarget::LeaderboardButton: return Finder::Find("Canvas_Ui/Main_Ui/TitleServices/Leaderboard/Button");
    case ProbeTarget::CloudSaveButton: return Finder::Find("Canvas_Ui/Main_Ui/TitleServices/CloudSave/Button");
    case ProbeTarget::CloudLoadButton: return Finder::Find("Canvas_Ui/Main_Ui/TitleServices/CloudLoad/Button");
    case ProbeTarget::ServiceClose: {
      // Only once the sheet has slid in, so a press lands on it.
      GameServiceScreen* screen = GameServiceScreens::OpenScreen();
      if (!screen || !screen->settled()) return nullptr;
      Transform* t = screen->transform()->Find("Safe/Sheet/CloseButton");
      return t ? t->gameObject() : nullptr;
    }
    case ProbeTarget::CloudConfirm: {
      Scene* s = Scene::Current();
      CloudPresenter* panel = s ? s->FindObjectOfType<CloudPresenter>() : nullptr;
      sg::Button* b = panel ? panel->confirmButton.get() : nullptr;
      return b && b->interactable ? b->gameObject() : nullptr;
    }
    case ProbeTarget::ShopButton: return Finder::Find("Canvas_Ui/Main_Ui/CurrentMission/Shop1 (2)");
    case ProbeTarget::PopupOk:
    case ProbeTarget::PopupCancel: {
      std::vector<GamePopup*> popups;
      s->FindObjectsOfType(popups);
      // The newest open popup is drawn on top.
      for (auto it = popups.rbegin(); it != popups.rend(); ++it)
        if ((*it)->isOpen) {
          auto& b = t == ProbeTarget::PopupOk ? (*it)->okButton : (*it)->cancelButton;
          return b ? b->gameObject() : nullptr;
        }
      return nullptr;
    }
    case ProbeTarget::AdClose:
    case ProbeTarget::AdKeepWatching:
    case ProbeTarget::AdCloseAnyway: {
      HouseAdPresenter* ads = s->FindObjectOfType<HouseAdPresenter>();
      HouseAdPanel* panel = ads ? ads->CurrentPanel() : nullptr;
      if (!panel) return nullptr;
      auto& b = t == ProbeTarget::AdClose ? panel->closeButton
                : t == ProbeTarget::AdKeepWatching ? panel->keepButton : panel->closeAnywayButton;
      return b ? b->gameObject() : nullptr;
    }
    case ProbeTarget::VideoOffer: return Finder::Find("Canvas_Ui/Main_Ui/RewardOffers/RandomOffer/Button");
    default: break;
  }
  ShopPresenter* shop = s->FindObjectOfType<ShopPresenter>();
  if (!shop) return nullptr;
  switch (t) {
    case ProbeTarget::ShopClose: return shop->Part("layout_top/btn_closeshop");
    case ProbeTarget::ShopLeft: return shop->Part("layout_top/button_left");
    case ProbeTarget::ShopRight: return shop->Part("layout_top/button_right");
    case ProbeTarget::ShopSelect: return shop->Part("layout_middle/pnl_message/btn_select");
    case ProbeTarget::ShopBuy:
      return shop->Part("layout_Middle/pnl_Message/pnl_Mission/grp_PurchaseMission/btn_PurchaseMission1");
    default: break;
  }
  int slot = static_cast<int>(t) - static_cast<int>(ProbeTarget::ShopSlot0);
  if (slot < 0 || slot >= ShopPresenter::AVATAR_PER_CHARACTER) return nullptr;
  sg::Button* b = shop->slot(slot).button.get();
  return b ? b->gameObject() : nullptr;
}
}  // namespace

int ProbeGameState() {
  Scene* s = Scene::Current();
  GameController* gc = s ? s->FindObjectOfType<GameController>() : nullptr;
  return gc ? static_cast<int>(gc->gameState.Value()) : -1;
}

bool ProbeButton(ProbeTarget target, float& x, float& y) {
  GameObject* go = Button(target);
  if (!go || !go->activeInHierarchy()) return false;
  auto* rt = dynamic_cast<RectTransform*>(go->transform());
  Canvas* canvas = rt ? rt->canvas() : nullptr;
  if (!canvas) return false;
  Rect r = canvas->CanvasToScreen(rt->CanvasRect());
  x = r.x + r.width / 2;
  y = r.y + r.height / 2;
  return true;
}

int ProbeDistance() {
  Scene* s = Scene::Current();
  GameController* gc = s ? s->FindObjectOfType<GameController>() : nullptr;
  return gc ? gc->CurrentPlayerDistance : 0;
}

std::string ProbeLine() {
  const GameSaveFile& d = GameSaveFile::Data();
  Scene* s = Scene::Current();
  ShopPresenter* shop = s ? s->FindObjectOfType<ShopPresenter>() : nullptr;
  std::string line = "state=" + std::to_string(ProbeGameState()) + " distance=" + std::to_string(ProbeDistance()) +
                     " unlock=" + std::to_string(d.currentAvatarUnlockTID) + " avatar=" +
                     std::to_string(d.currentAvatarTID) + " gems=" + std::to_string(d.gemCount) +
                     " selected=" + std::to_string(shop ? ShopPresenter::selectedAvatarTID : 0) +
                     " ceremony=" + std::to_string(shop && shop->ceremonyRunning() ? 1 : 0) +
                     " complete=" + std::to_string(GameController::LoadedApp && GameController::IsMissionComplete() ? 1 : 0);
  const char* names[] = {"start", "ok",    "cancel", "continue", "pause", "shop",  "close", "left", "right",
                         "select", "buy",  "slot0",  "slot1",    "slot2", "slot3", "slot4", "slot5", "slot6",
                         "slot7", "login", "achievements", "leaderboard", "cloudsave", "cloudload", "sheetclose",
                         "cloudconfirm", "adclose", "adkeep", "adany", "offer"};
  static_assert(sizeof(names) / sizeof(names[0]) == kProbeTargetCount);
  for (int i = 0; i < kProbeTargetCount; ++i) {
    float x = -1, y = -1;
    ProbeButton(static_cast<ProbeTarget>(i), x, y);
    char buf[64];
    std::snprintf(buf, sizeof buf, " %s=%d,%d", names[i], static_cast<int>(x), static_cast<int>(y));
    line += buf;
  }
  return line;
}

}  // namespace sg::app
