// The title screen: its row of buttons (start, shop, options, free gems), the
// booster offer, the row's place above a banner, and the hint at a run's start.
#pragma once

#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace sg {

class GameObject;
class RectTransform;
class Text;

// On "canvas_ui/main_ui"; finds its buttons and the booster group by path.
class TitlePresenter : public Component {
 public:
  static constexpr const char* kStartPath = "UnderUi/Root/Start (1)";
  static constexpr const char* kShopPath = "UnderUi/Root/Shop1 (2)";
  static constexpr const char* kOptionPath = "UnderUi/Root/Option";
  static constexpr const char* kFreeGemPath = "UnderUi/Root/Share (5)";
  static constexpr const char* kBoosterPath = "Booster";
  static constexpr const char* kBoosterBuyPath = "Booster/btn_SetBooster";
  static constexpr const char* kBoosterPricePath = "Booster/btn_SetBooster/grp_Coin/txt_Coin";
  static constexpr const char* kBoosterNamePath = "Booster/btn_SetBooster/grp_Booster/txt_Level";
  static constexpr const char* kBoosterOnPath = "Booster/pnl_BoosterOn";
  static constexpr const char* kBoosterOnNamePath = "Booster/pnl_BoosterOn/grp_Booster/txt_level";
  static constexpr int kFreeGemReward = 200;

  void Awake() override;
  void OnEnable() override;

  // The free-gem advertisement: busy indicator, request, show, 200 gems when watched.
  void WatchAdForGems();
  // Shows the booster offer for the highest unlocked avatar's row.
  void UpdateBoosterDisplay();
  // Shows or hides the link popup of the cross promotion, made on first use.
  void VisibleQuorinGame(bool value);

 private:
  struct Watched {
    int boosterCount, unlockTID;
    bool operator==(const Watched&) const = default;
  };
  Ref<GameObject> booster_, buy_, on_;
  Ref<Text> price_, name_, onName_;
  bool adPending_ = false;
};

// Keeps the title's bottom row clear of a banner advertisement.
class LobbyUnderUiPresenter : public Component {
 public:
  static constexpr float kWithoutBanner = -110;
  Ref<RectTransform> root;

  void Start() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

// The steering hint, shown at every run start; its own animation takes it away.
class TutorialPresenter : public Component {
 public:
  Ref<GameObject> root;

  void Awake() override;
  void Start() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  void Show();
  Subscription startSub_;
};

}  // namespace sg
