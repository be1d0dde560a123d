// Badges on the title for our other games: a tap opens the game's store page
// and, up to three times a day with an hour between, pays gems. Two
// generations live side by side: the reward badge (state in the save file)
// and the link badge with its popups (state in the stored preferences).
#pragma once

#include <string>

#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace sg {

class CrossPromotionTable;
class Button;
class Text;
class Image;
class GifPlayer;
class GameObject;

// The link badge's state: the day's count and the last reward's time.
class CrossPromotionController : public Component {
 public:
  static constexpr const char* kLastRewardTime = "LastRewardTime";
  // The full date of the last reward, so the hour holds across a month's end
  // and a clock set back gives nothing.
  static constexpr const char* kLastRewardDateTime = "LastRewardDateTime";
  static constexpr int kRewardsPerDay = 3;

  ObservableValue<int> CrossPromotionCnt{-1};
  const CrossPromotionTable* CurrentPromotionTable = nullptr;
  float RewardTerm = 3600;

  static CrossPromotionController* Instance();

  const CrossPromotionTable* GetRandomPromotionInfo();
  const CrossPromotionTable* GetCurrentPromotion() const { return CurrentPromotionTable; }
  bool IsCrossPromotionAble() const;
  void AddCrossPromotionCnt();
  int GetCrossPromotionCnt() const;
  void SaveCroPromotionCnt(int count);
  void SaveLastRewardTime();
  // Day of month x 86400 + the time of day in seconds (restarts each month).
  static float GetNowTime();
  float GetLastSaveRewardTime() const;
  static std::string TodayKey();

  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

// The link badge: opens the link popup.
class CrossPromotionButton : public Component {
 public:
  Ref<GameObject> root;
  Ref<Image> iconImage;
  Ref<GifPlayer> gifPlayer;
  Ref<Button> button;
  Ref<GameObject> giftObject;

  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  void Wire();
  void Refresh();
  void RefreshOnTitle();
  Ref<CrossPromotionController> controller_;
  bool wired_ = false;
  bool iconWaiting_ = false;  // hidden until the stream brings the icon
};

// The link popup ("UI/QuorinGameLinkPopup"): the game's icon, title and screenshots.
class CrossPromotionPresenter : public Component {
 public:
  static constexpr const char* kPath = "UI/QuorinGameLinkPopup";
  Ref<Button> PlayNow_Aos, PlayNow_Ios, Close;
  Ref<GameObject> Body;
  Ref<Text> RewardText;

  static GameObject* Open();
  void Start() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  void PlayNow();
};

// The reward popup ("UI/QuorinGameRewardPopup").
class CrossPromotionSuccessPresenter : public Component {
 public:
  static constexpr const char* kPath = "UI/QuorinGameRewardPopup";
  Ref<Button> Ok;
  Ref<Text> RewardText;

  void Awake() override;
  void Start() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

// The reward badge: badge and reward in one, state in the save file.
class CrossPromotion2Presenter : public Component {
 public:
  Ref<GameObject> root;
  Ref<GifPlayer> gifPlayer;
  Ref<Button> button;
  Ref<Text> rewardAmountText;
  Ref<GameObject> giftObject;
  int currentTID = -1;

  void UpdateCrossPromotion();
  int RandomCrossPromotion() const;
  int GetRewardedCount() const;
  int GetRewardAmount() const;
  void RewardCrossPromotion();
  void Reset() { UpdateCrossPromotion(); }

  void Awake() override;
  void OnEnable() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  void Wire();
  Routine EverySecond();
  void Press();
  bool wired_ = false;
  bool iconWaiting_ = false;  // hidden until the stream brings the icon
  Coroutine ticker_;
};

// Shared by both badges and the popups.
namespace CrossPromotion {
// A uniformly drawn row in the table's order; null for an empty table.
const CrossPromotionTable* RandomRow();
// The row's store page for this device; opened through the platform (http and https only).
void OpenStorePage(const CrossPromotionTable& row);
bool IsIPhone();
// "UI/CrossPromotion/pebble_pop_icon" -> "pebble_pop_icon.gif".
std::string GifFileFor(const std::string& iconPath);
// The row's reward for a day's count of 0, 1 or 2; 0 otherwise.
int RewardFor(const CrossPromotionTable* row, int countToday);
}  // namespace CrossPromotion

}  // namespace sg
