/*
 * Turns each test target into the object it stands for in the current scene and reports where that
 * object sits on the screen, along with a few game figures. Button does the lookup afresh on every
 * call, by a fixed path or by asking a screen's presenter, and keeps no result between calls.
 * ProbeButton adds the visibility checks and the conversion to screen pixels. ProbeLine calls it
 * for one target after another and joins the answers into a single text line.
 */
#include "app/probe.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/render/lighting.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/game_flow/GameController.h"
#include "game/localization/GameLanguage.h"
#include "game/persistence/GameSaveFile.h"
#include "game/services/HouseAdPresenter.h"
#include "game/services/CloudPresenter.h"
#include "game/services/GameServiceScreens.h"
#include "game/ui/GamePopup.h"
#include "game/ui/ShopPresenter.h"
#include "game/util/Finder.h"

namespace sg::app {

namespace {
// Buttons found by path; screens made from resources sit under the canvas by their prefab's name.
struct Named {
  ProbeTarget target;
  // The key ProbeLine prints, used for targets numbered kProbeTargetCount or higher; lower ones
  // take their key from the array in that function.
  const char* name;
  const char* path;
};
// Looked up by target, so the order matters only for the printed line. A matching row ends the
// lookup even when its object is missing, because Button returns whatever Finder gives. A new row
// numbered 28 or higher shows up in ProbeLine by itself; a lower number also needs a name in that
// function's array.
constexpr Named kButtons[] = {
    {ProbeTarget::StartButton, "start", "Canvas_Ui/Main_Ui/UnderUi/Root/Start (1)"},
    {ProbeTarget::ContinueButton, "continue", "Canvas_Ui/GameContinue/ContinueButton"},
    {ProbeTarget::PauseButton, "pause", "Canvas_Ui/Ingame/stop"},
    {ProbeTarget::ShopButton, "shop", "Canvas_Ui/Main_Ui/UnderUi/Root/Shop1 (2)"},
    {ProbeTarget::TitleOption, "option", "Canvas_Ui/Main_Ui/UnderUi/Root/Option"},
    {ProbeTarget::TitleFreeGem, "freegem", "Canvas_Ui/Main_Ui/UnderUi/Root/Share (5)"},
    {ProbeTarget::BoosterBuy, "boosterbuy", "Canvas_Ui/Main_Ui/Booster/btn_SetBooster"},
    {ProbeTarget::BoosterOn, "boosteron", "Canvas_Ui/Main_Ui/Booster/pnl_BoosterOn"},
    {ProbeTarget::PauseContinue, "pausecontinue", "Canvas_Ui/Pause/Panel/Button_CONTINUE"},
    {ProbeTarget::PauseRestart, "pauserestart", "Canvas_Ui/Pause/Panel/Button_RESTART"},
    {ProbeTarget::PauseMainMenu, "pausemenu", "Canvas_Ui/Pause/Panel/Button_MAIN MANU"},
    {ProbeTarget::ResultToTitle, "resulttitle", "Canvas_Ui/Result/Safe/Panel/GotoTitle"},
    {ProbeTarget::OptionClose, "optionclose", "Canvas_Ui/Option/Close"},
    {ProbeTarget::OptionSound, "sound", "Canvas_Ui/Option/pnl_Option/sound"},
    {ProbeTarget::OptionMusic, "music", "Canvas_Ui/Option/pnl_Option/music"},
    {ProbeTarget::OptionCloudLoad, "optcloudload", "Canvas_Ui/Option/pnl_Save/CloudLoad"},
    {ProbeTarget::OptionCloudSave, "optcloudsave", "Canvas_Ui/Option/pnl_Save/CloudSave"},
};
// Left open at the bracket: Button adds the number and the closing one.
constexpr const char* kLanguagePath = "Canvas_Ui/Option/pnl_Language/grp_Languages/language (";

// Tries the language range first, then the table, then the targets with a case of their own, and
// last the shop. Null stands for a missing scene, an absent screen and a button that is not ready
// alike; ProbeButton reads them all as not shown.
GameObject* Button(ProbeTarget t) {
  Scene* s = Scene::Current();
  if (!s) return nullptr;
  // The enum counts languages from 0 and the scene objects count from 1, so target 105 gives n = 5
  // and finds "language (6)". Targets below LanguageFirst make n negative and drop through to the
  // table.
  int n = static_cast<int>(t) - static_cast<int>(ProbeTarget::LanguageFirst);
  if (n >= 0 && n < 16) return Finder::Find(std::string(kLanguagePath) + std::to_string(n + 1) + ")");
  for (const Named& b : kButtons)
    if (b.target == t) return Finder::Find(b.path);
  switch (t) {
    case ProbeTarget::LoginButton: return Finder::Find("Canvas_Ui/Main_Ui/TitleServices/Login/Button");
    case ProbeTarget::AchievementsButton: return Finder::Find("Canvas_Ui/Main_Ui/TitleServices/Achievements/Button");
    case ProbeTarget::LeaderboardButton: return Finder::Find("Canvas_Ui/Main_Ui/TitleServices/Leaderboard/Button");
    case ProbeTarget::ServiceClose: {
      // Only once the sheet has slid in, so a press lands on it.
      GameServiceScreen* screen = GameServiceScreens::OpenScreen();
      if (!screen || !screen->settled()) return nullptr;
      Transform* tr = screen->transform()->Find("Safe/Sheet/CloseButton");
      return tr ? tr->gameObject() : nullptr;
    }
    case ProbeTarget::CloudConfirm: {
      // The confirm button is reported only while it is interactable, so a test can poll until a
      // press would count.
      CloudPresenter* panel = s->FindObjectOfType<CloudPresenter>();
      sg::Button* b = panel ? panel->confirmButton.get() : nullptr;
      return b && b->interactable ? b->gameObject() : nullptr;
    }
    case ProbeTarget::PopupOk:
    case ProbeTarget::PopupCancel: {
      std::vector<GamePopup*> popups;
      s->FindObjectsOfType(popups);
      // The newest open popup is drawn on top.
      for (auto it = popups.rbegin(); it != popups.rend(); ++it)
        if ((*it)->isOpen) {
          auto& b = t == ProbeTarget::PopupOk ? (*it)->okButton : (*it)->cancelButton;
          // Null here ends the search: a popup underneath is not offered in place of the top one.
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
  // The remaining targets belong to the shop, so without a ShopPresenter in the scene there is
  // nothing to look up.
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
  // Slots are numbered from ShopSlot0, so target 14 is slot 3. The range check also stops targets
  // that no branch above knows before the number is used as an index.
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

// Writes x and y only on success, which ProbeLine relies on for its -1,-1. An object that exists
// under an inactive parent counts as not shown.
bool ProbeButton(ProbeTarget target, float& x, float& y) {
  // Under the loading screen a tap cannot reach any button yet.
  if (RenderSettings::SceneCovered()) return false;
  GameObject* go = Button(target);
  if (!go || !go->activeInHierarchy()) return false;
  auto* rt = dynamic_cast<RectTransform*>(go->transform());
  Canvas* canvas = rt ? rt->canvas() : nullptr;
  if (!canvas) return false;
  // The rect is converted to screen pixels before its centre is taken: a button that starts at
  // pixel 200 and is 140 wide reports 270.
  Rect r = canvas->CanvasToScreen(rt->CanvasRect());
  x = r.x + r.width / 2;
  y = r.y + r.height / 2;
  return true;
}

int ProbeDistance() {
  Scene* s = Scene::Current();
  GameController* gc = s ? s->FindObjectOfType<GameController>() : nullptr;
  // 0 also stands for a missing controller; ProbeGameState tells the two apart, since it gives -1
  // then.
  return gc ? gc->CurrentPlayerDistance : 0;
}

std::string ProbeLine() {
  const GameSaveFile& d = GameSaveFile::Data();
  Scene* s = Scene::Current();
  ShopPresenter* shop = s ? s->FindObjectOfType<ShopPresenter>() : nullptr;
  // Without a shop, selected and ceremony print as 0. LoadedApp is tested first, so
  // IsMissionComplete is not called until it is set.
  std::string line = "state=" + std::to_string(ProbeGameState()) + " distance=" + std::to_string(ProbeDistance()) +
                     " language=" + std::to_string(static_cast<int>(GameLanguage::language.Value())) +
                     " unlock=" + std::to_string(d.currentAvatarUnlockTID) + " avatar=" +
                     std::to_string(d.currentAvatarTID) + " gems=" + std::to_string(d.gemCount) +
                     " selected=" + std::to_string(shop ? ShopPresenter::selectedAvatarTID : 0) +
                     " ceremony=" + std::to_string(shop && shop->ceremonyRunning() ? 1 : 0) +
                     " complete=" + std::to_string(GameController::LoadedApp && GameController::IsMissionComplete() ? 1 : 0);
  auto add = [&line](const std::string& name, ProbeTarget t) {
    float x = -1, y = -1;
    // A false result needs no handling, since x and y then still hold -1. The casts below drop
    // fractions: 270.5 prints as 270.
    ProbeButton(t, x, y);
    char buf[96];
    std::snprintf(buf, sizeof buf, " %s=%d,%d", name.c_str(), static_cast<int>(x), static_cast<int>(y));
    line += buf;
  };
  // By number.
  const char* names[] = {"start",       "ok",         "cancel",       "continue", "pause",  "shop",  "close",
                         "left",        "right",      "select",       "buy",      "slot0",  "slot1", "slot2",
                         "slot3",       "slot4",      "slot5",        "slot6",    "slot7",  "login", "achievements",
                         "leaderboard", "sheetclose", "cloudconfirm", "adclose",  "adkeep", "adany", "offer"};
  static_assert(sizeof(names) / sizeof(names[0]) == kProbeTargetCount);
  for (int i = 0; i < kProbeTargetCount; ++i) add(names[i], static_cast<ProbeTarget>(i));
  // The loop above has covered 0 to 27, so rows such as start and pause are skipped here and those
  // from 41 on are added.
  for (const Named& b : kButtons)
    if (static_cast<int>(b.target) >= kProbeTargetCount) add(b.name, b.target);
  for (int n = 0; n < 16; ++n)
    add("lang" + std::to_string(n), static_cast<ProbeTarget>(static_cast<int>(ProbeTarget::LanguageFirst) + n));
  return line;
}

}  // namespace sg::app
