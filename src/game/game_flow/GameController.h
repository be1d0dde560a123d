// The flow of play: the game state and every transition between title, run,
// game over, continue, result, shop and options; the run counters; the
// start-up routine that loads data, language and save before the title.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/reactive.h"
#include "engine/math/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "game/game_flow/GameState.h"

namespace sg {

class PlayerController;
class BlockController;
class EnvironmentController;
class Material;
class Transform;
class GameObject;
class Routine;
class GamePopup;

class GameController : public Component {
 public:
  // Tuning; the scene may store other values.
  bool testMode = false;
  bool autoPlayMode = false;
  int gemCount = 0;
  float minimumPlayDistance = 1000;
  float minimumRetryDistance = 100;
  float defaultStartBlockAngleX = 0;
  float boosterStartBlockAngleX = -5;
  float boosterSpeed = 0;
  float boosterDrag = 0.1f;
  float boosterSpeedForGameContinue = 100;
  float boosterDragForGameContinue = 0.1f;
  float magneticRange = 1;
  float magneticSpeedScale = 1.5f;
  int defaultRetryCount = 1;

  // Run statistics.
  int CurrentPlayerDistance = 0;
  float CurrentPlayTime = 0;
  int RetryCount = 0;
  bool FlyMode = false;
  float CurrentFlyTime = 0;
  int CurrentFlyGemBonus = 0;
  int TotalFlyGemBonus = 0;
  int CurrentComboCount = 0;
  int TotalComboCount = 0;
  int BestComboCount = 0;
  int CurrentComboGemBonus = 0;
  int TotalComboGemBonus = 0;

  ObservableValue<GameState> gameState{GameState::Title};
  int currentBlockLevel = 1;
  Ref<GameObject> comboGroundRoot;
  int groundSlopEnterCount = 0;
  bool canShowInterstitial = false;

  Ref<PlayerController> player;
  Ref<BlockController> blockController;
  Ref<EnvironmentController> environmentController;
  Ref<GameObject> titlePanel;
  Ref<GameObject> ingamePanel;

  // Scene references.
  Ref<GameObject> startBlock;
  Ref<GameObject> blockUpgradeEffectRoot;
  std::string blockUpgradeEffectPrefab;

  static inline bool LoadedApp = false;
  Event<> onStartGame;
  Event<> onGameResult;

  // Transitions; each does nothing outside its guard.
  void GameStart();
  void GamePause();
  void GameResume();
  void GameRestart();
  void GameOver();
  void GameContinueStandBy();
  void GameContinue();
  void GameResult();
  void GotoTitle();
  void GotoShop(int selectedAvatarTID);
  void GotoOption();
  // Avatar missions (GameControllerMissions.cpp): the running mission is that of avatar
  // currentAvatarUnlockTID + 1; none once every avatar is unlocked.
  void UpdateMission();
  static void AppendMissionValue(float value);
  static bool IsMissionComplete();
  static bool IsMission_Ads();
  static bool IsMission_Purchase();
  static float GetMissionValue1();
  static std::string GetAvatarUnlockMissionTitleText(int avatarUnlockTID);
  static std::string GetAvatarUnlockMissionValueText(int avatarUnlockTID);
  // Reports table rows whose mission kind is not one we know.
  static void CheckMissionRows();
  // Brings a loaded record's avatar numbers and progress back into the table's range (logged).
  static void ClampAvatarProgress();
  // The gem economy (GameControllerEconomy.cpp).
  static bool PurchaseCharacter(int avatarUnlockTID, bool applyPopup);
  static bool PurchaseBooster();
  static bool RestoreBooster();
  static void VisibleLoadingPanel(bool value);
  static bool IsVisibleLoadingPanel();

  // Track blocks.
  static void MakeBlockItem(Transform* tr, int blockLevel, const std::shared_ptr<Material>& baseBlock,
                            const std::shared_ptr<Material>& centerBlock, const std::shared_ptr<Material>& outerBlock);
  void UpgradeBlockItem();
  GameObject* GetNeareastGround() const;
  Vector3 GetNeareastGroundPositon() const;
  // The difficulty level at a distance, never below 1.
  int GetDifficulty(float distance) const;

  // True once the creation routine has wired the run (tests wait for it).
  bool Wired() const { return wired_; }

  void Awake() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  Routine CreationRoutine();
  Routine StartUpProper(bool* done);
  Routine AdsSetUp(bool* done);
  Routine ShowTitleLater();
  Routine ResultAfterDelay();
  void InstallBackKey();
  void WarmPool(bool* done);
  void WireBlockSubscriptions();
  void WireRunSubscriptions();
  void WireScoring();
  void WireCheckpoints();
  void ApplyTestMode(GameObject* block);
  void OnFlyStart(const struct Collision& c);
  void OnFlyEnd(const struct Collision& c);
  void OnCombo(const struct Collision& c);
  void OpenContinueOffer();
  void ContinueOfferOk(Ref<GamePopup> popup);
  void ResetRunCounters();
  void EnableSpawners(bool on, bool reset);
  static void Show(GameObject* panel, bool show);

  std::shared_ptr<Material> baseBlock_, centerBlock_, outerBlock_;
  bool wired_ = false;
  bool testModeSeen_ = false;
  Coroutine resultDelay_;
  Subscription isDieSub_;
  Subscription createSub_;
  Subscription stateAdsSub_;
  Subscription startGameAdsSub_;
  // Watches `getter` only while the state is one of `states`: distinct over the
  // values seen there, so a change made elsewhere acts when the state comes back.
  template <class Getter, class OnChange>
  WatchHandle WatchWhileIn(std::initializer_list<GameState> states, Getter getter, OnChange onChange) {
    return WatchEveryFixedStepWhile(
        this, [this, set = std::vector<GameState>(states)] {
          return std::find(set.begin(), set.end(), gameState.Value()) != set.end();
        },
        std::move(getter), std::move(onChange));
  }

  WatchHandle rampWatch_, testModeWatch_, powersWatch_, distanceWatch_, checkpointWatch_;
};

}  // namespace sg
