// The avatar shop ("Prefabs_UI/Shop"): pages of eight avatars, one per
// character, the running unlock mission, the gem purchase of a "buy" mission,
// wearing an avatar, and the unlock ceremony. Also the title's short view of
// the running mission, the avatar tile and the block-upgrade button.
#pragma once

#include <string>

#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/time/routine.h"
#include "engine/ui/widgets.h"

namespace sg {

class Button;
class Image;
class Text;

class ShopPresenter : public Component, public IDragHandler {
 public:
  static constexpr int AVATAR_PER_CHARACTER = 8;
  static constexpr const char* kUnlockEffect = "effect/Prefab/FX_avatar_unlock";
  static constexpr const char* kIconFolder = "UI/Sprites/Icons/";
  // A horizontal swipe at least this long (canvas units) turns the page.
  static constexpr float kSwipeDistance = 140;

  // The avatar being looked at; kept between visits, set by every GotoShop.
  static inline int selectedAvatarTID = 0;
  static int CurrentPage() { return (selectedAvatarTID - 1) / AVATAR_PER_CHARACTER; }
  // Starts downloading every avatar icon that is not here yet (the web page leaves them out).
  static void PrefetchIcons();

  Ref<Text> characterNameText;
  // The avatar really in use, restored when the shop is left without choosing.
  int lastestRealAvatarTID = 1;

  // How many unlock ceremonies have run to their unlock (tests and the probe read it).
  int unlocksPerformed = 0;
  bool ceremonyRunning() const { return ceremonyRunning_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

  void OnBeginDrag(Vector2 canvasPos) override;
  void OnDrag(Vector2, Vector2) override {}
  void OnEndDrag(Vector2 canvasPos) override;

  // The presses, as the buttons call them.
  void PressSlot(int slot);
  void PressLeft();
  void PressRight();
  void PressClose();
  void PressSelect();
  void PressPurchase();

  // The slot objects of one slot, found once when the shop is made.
  struct Slot {
    Ref<Button> button;
    Ref<Image> icon;
    Ref<GameObject> active1, current, inactive, inactiveLock, booster, magnet;
    Ref<Text> caption;
  };
  const Slot& slot(int s) const { return slots_[s]; }
  GameObject* Part(const char* name) const;

 private:
  void DisplayUpdate();
  void Leave();
  Routine UnlockCeremony();
  void StartCeremony();

  Slot slots_[AVATAR_PER_CHARACTER];
  Ref<GameObject> btnSelect_, pnlMission_, grpGameMission_, grpPurchaseMission_, txtMessage_, buttonLeft_,
      buttonRight_, closeButton_;
  Ref<Text> missionTitle_, missionValue_, price_, pageLabel_, gems_;
  Ref<GameObject> effect_;
  WatchHandle watch_;
  bool ceremonyRunning_ = false;
  bool leaving_ = false;
  Vector2 dragStart_{};
  // Kept so that a display update formats into the same buffers each time.
  std::string iconPath_;
};

// The title's view of the running mission, with a shortcut into the shop.
class CurrentMissionPresenter : public Component {
 public:
  Ref<GameObject> shopNotice;
  Ref<GameObject> missionRoot;
  Ref<GameObject> missionCompleteRoot;
  Ref<Button> shopShotcutButton;
  Ref<Text> missionTitleText, missionDetailText, missionCompleteTitleText, missionCompleteDetailText;
  // The icon of the avatar that the mission unlocks (the last one once all are unlocked).
  Ref<Image> missionIcon;

  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
  void MissionUpdate();

 private:
  WatchHandle missionWatch_, languageWatch_;
};

// An avatar tile bound to one model: worn, owned and recommended marks.
class ShopItemPresenter : public Component {
 public:
  int characterTID = 0;
  int upgradeTID = 0;
  Ref<Image> icon;
  Ref<GameObject> selectedBox, lockGo, recommendGo;

  // Refreshes every tile in the scene.
  static void UpdateAllInfo();
  void UpdateInfo();
  void Press();

  void Awake() override;
  void OnEnable() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  WatchHandle watch_;
};

// A button that buys the next block upgrade.
class BlockUpgradePresenter : public Component {
 public:
  void Awake() override;
};

}  // namespace sg
