/*
 * Moves play between title, run, continue offer, result, shop and options, with gameState as the
 * shared switch that the transitions check and set. GameStart leads from Title to Ingame. GameOver
 * either calls GameResult after a second or opens the continue offer, which leads to
 * GameContinueStandBy or GameResult; GameContinue then ends the stand-by. GameResult writes the
 * run's figures into the save record, and GotoTitle resets the counters for the next run. Pausing
 * is not a state of its own: the time scale is 0 while gameState stays Ingame.
 */
#include "game/game_flow/GameController.h"

#include <algorithm>
#include <cmath>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/prefab.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/time/routine.h"
#include "engine/time/time.h"
#include "engine/tween/scene_tweens.h"
#include "engine/tween/tween.h"
#include "game/audio/SoundController.h"
#include "game/data/DataTables.h"
#include "game/data/GameDataGenerator.h"
#include "game/localization/GameLanguage.h"
#include "game/persistence/GameSaveFile.h"
#include "game/player/PlayerController.h"
#include "game/services/AdsController.h"
#include "game/services/AchievementController.h"
#include "game/services/GameServiceManager.h"
#include "game/services/LogController.h"
#include "game/ui/ButtonEscape.h"
#include "game/ui/GamePopup.h"
#include "game/ui/IntroPresenter.h"
#include "game/ui/RunPresenters.h"
#include "game/util/ExtensionTiming.h"
#include "game/util/Finder.h"
#include "game/util/TweenPlay.h"
#include "game/util/BuildConfig.h"
#include "game/player/CameraController.h"
#include "game/world/BlockController.h"
#include "game/world/Block.h"
#include "game/world/BlockDressing.h"
#include "game/world/EnvironmentController.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ObjectScrollController.h"

#include "game/game_flow/GameControllerLocal.h"

namespace sg {

using namespace game_controller_detail;

SG_REGISTER_COMPONENT(GameController);

// The quoted names are the keys of the stored values, so they have to match the scene data. A
// tuning field added here needs its line in CopyFieldsFrom as well.
void GameController::ReadFields(FieldReader& r) {
  r.Field("testMode", testMode);
  r.Field("autoPlayMode", autoPlayMode);
  r.Field("minimumPlayDistance", minimumPlayDistance);
  r.Field("minimumRetryDistance", minimumRetryDistance);
  r.Field("defaultStartBlockAngleX", defaultStartBlockAngleX);
  r.Field("boosterStartBlockAngleX", boosterStartBlockAngleX);
  r.Field("boosterSpeed", boosterSpeed);
  r.Field("boosterDrag", boosterDrag);
  r.Field("boosterSpeedForGameContinue", boosterSpeedForGameContinue);
  r.Field("boosterDragForGameContinue", boosterDragForGameContinue);
  r.Field("magneticRange", magneticRange);
  r.Field("magneticSpeedScale", magneticSpeedScale);
  r.Field("defaultRetryCount", defaultRetryCount);
  r.Field("startBlock", startBlock);
  r.Field("blockUpgradeEffectRoot", blockUpgradeEffectRoot);
  r.Field("blockUpgradeEffectPrefab", blockUpgradeEffectPrefab);
}

// The cast is unchecked, so other must be a GameController. Only tuning and scene references are
// copied; run counters, gameState and subscriptions stay those of this object.
void GameController::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const GameController&>(other);
  testMode = o.testMode;
  autoPlayMode = o.autoPlayMode;
  minimumPlayDistance = o.minimumPlayDistance;
  minimumRetryDistance = o.minimumRetryDistance;
  defaultStartBlockAngleX = o.defaultStartBlockAngleX;
  boosterStartBlockAngleX = o.boosterStartBlockAngleX;
  boosterSpeed = o.boosterSpeed;
  boosterDrag = o.boosterDrag;
  boosterSpeedForGameContinue = o.boosterSpeedForGameContinue;
  boosterDragForGameContinue = o.boosterDragForGameContinue;
  magneticRange = o.magneticRange;
  magneticSpeedScale = o.magneticSpeedScale;
  defaultRetryCount = o.defaultRetryCount;
  startBlock = o.startBlock;
  blockUpgradeEffectRoot = o.blockUpgradeEffectRoot;
  blockUpgradeEffectPrefab = o.blockUpgradeEffectPrefab;
}

// ---- panels ------------------------------------------------------------------

void GameController::Show(GameObject* panel, bool show) {
  // A null panel is skipped, so callers can pass a Finder result or an empty Ref straight in.
  if (panel) TweenPlay::Play(panel, show);
}


// With reset false the spawners keep their progress, which GameOver and GameContinueStandBy need
// for a run that may go on. GameRestart and GotoTitle pass true to begin the track anew.
void GameController::EnableSpawners(bool on, bool reset) {
  for (ObjectScrollController* s : {Spawner(blockController), Spawner(environmentController)}) {
    if (!s) continue;
    s->SetEnabled(on);
    if (reset) s->Reset();
  }
}

void GameController::VisibleLoadingPanel(bool value) {
  GameObject* go = Finder::Find("Canvas_Ui/Indicator");
  if (!go) return;
  // As the last sibling, the indicator is drawn over the other children of its canvas.
  go->transform()->SetAsLastSibling();
  go->SetActive(value);
}

bool GameController::IsVisibleLoadingPanel() {
  GameObject* go = Finder::Find("Canvas_Ui/Indicator");
  return go && go->activeSelf();
}

// ---- transitions -------------------------------------------------------------

void GameController::ResetRunCounters() {
  // CurrentPlayTime is not cleared with these counters; GameStart sets it to zero.
  RetryCount = defaultRetryCount;
  gemCount = 0;
  groundSlopEnterCount = 0;
  // A flight left unfinished belongs to the run that was left: it must not land in the next one.
  FlyMode = false;
  CurrentFlyTime = 0;
  CurrentFlyGemBonus = 0;
  TotalFlyGemBonus = 0;
  CurrentPlayerDistance = 0;
  CurrentComboCount = 0;
  TotalComboCount = 0;
  BestComboCount = 0;
  CurrentComboGemBonus = 0;
  TotalComboGemBonus = 0;
}

void GameController::GameStart() {
  PlayerController* p = player.get();
  // Needs a loaded character and the title state, so a second call during the run does nothing.
  if (!p || !p->LoadedCharacter() || gameState.Value() != GameState::Title) return;
  Show(titlePanel.get(), false);
  Show(ingamePanel.get(), true);
  Show(Finder::Find("canvas_ui/score"), true);
  // The player starts while the state is still Title; onStartGame listeners run last, with the
  // state already Ingame.
  p->GameStart();
  CurrentPlayTime = 0;
  LogController::Total_Play();
  if (GameSaveFile::Data().boosterCount > 0) LogController::Use_Booster();
  gameState = GameState::Ingame;
  onStartGame.Invoke();
}

void GameController::GamePause() {
  // A time scale of 0 marks a pause already in force, since gameState alone cannot tell.
  if (gameState.Value() != GameState::Ingame || Time::timeScale() <= 0) return;
  if (gameObject()->scene()->FindObjectOfType<GamePausePresenter>()) return;
  GameObject* canvas = Finder::Find("Canvas_Ui");
  // Without the pause screen there is no way back: the run goes on (the pool logged the path).
  if (!GameObjectManager::Instance()->CreateGameObject("Prefabs_UI/Pause", canvas ? canvas->transform() : nullptr,
                                                       false))
    return;
  Time::SetTimeScale(0);
}

void GameController::GameResume() {
  // Once the state has moved on, a late resume leaves the time scale alone; GameRestart and
  // GotoTitle set it themselves.
  if (gameState.Value() == GameState::Ingame) Time::SetTimeScale(1);
}

void GameController::GameRestart() {
  Time::SetTimeScale(1);
  Show(Finder::Find("canvas_ui/ingame"), true);
  EnableSpawners(true, true);
  if (PlayerController* p = player.get()) {
    p->GameReset();
    if (Transform* root = p->rootTransform.get()) root->SetRotation(Quaternion::identity());
    // Lifts only the freeze along z, the axis the checkpoint watch measures progress on; the mask
    // keeps the body's other constraints.
    if (Rigidbody* rb = p->MyRigidbody())
      rb->SetConstraints(rb->constraints() & ~RigidbodyConstraints::FreezePositionZ);
  }
  RetryCount = defaultRetryCount;
  // A restart from the pause screen finds the state already Ingame, so the notification is forced
  // for subscribers to hear of the new run.
  gameState.SetValueAndForceNotify(GameState::Ingame);
  onStartGame.Invoke();
}

void GameController::GameOver() {
  if (gameState.Value() == GameState::Title) return;
  Log::Info("GameOver");
  gameState = GameState::GameOver;
  // The bonuses of a combo or flight still open move into the totals, because GameResult reads
  // only the totals. Zeroing the current values keeps them from being added twice.
  TotalComboGemBonus += CurrentComboGemBonus;
  CurrentComboGemBonus = 0;
  CurrentComboCount = 0;
  TotalFlyGemBonus += CurrentFlyGemBonus;
  CurrentFlyGemBonus = 0;
  CurrentFlyTime = 0;
  FlyMode = false;
  EnableSpawners(false, false);
  Show(ingamePanel.get(), false);
  if (SoundController* s = SoundController::Instance()) s->PlayOneShot("gameover");

  // With one retry and a minimum of 100, a run of 99 goes to the result and a run of 100 gets the
  // offer. A continue takes RetryCount to 0, so the next death gets no second offer.
  bool offer = RetryCount >= 1 && static_cast<float>(CurrentPlayerDistance) >= minimumRetryDistance;
  if (!offer) {
    resultDelay_ = StartCoroutine(ResultAfterDelay());
    return;
  }
  OpenContinueOffer();
}

Routine GameController::ResultAfterDelay() {
  // Counted in real time, so a changed time scale does not stretch the second.
  co_await WaitRealSeconds(1.0);
  GameResult();
}

void GameController::GameContinueStandBy() {
  PlayerController* p = player.get();
  if (p && p->isDie.Value()) {
    EnableSpawners(true, false);
    RetryCount -= 1;
    p->GameContinueStandBy();
    if (GameObject* ground = GetNeareastGround()) {
      // The chosen block's tween is paused so that it holds still while the player waits 10 units
      // above it; Setup runs first because the TweenPlay may have just been added. If no ground is
      // found, the player stays where its own GameContinueStandBy left it.
      TweenPlay* group = ground->GetComponent<TweenPlay>();
      if (!group) group = ground->AddComponent<TweenPlay>();
      group->Setup();
      group->Pause();
      p->transform()->SetPosition(ground->transform()->position() + Vector3{0, 10, 0});
    }
    if (GameObject* cam = Finder::Find("main camera"))
      if (auto* cc = cam->GetComponent<CameraController>()) cc->Reset();
    gameState = GameState::GameContinueStandBy;
    LogController::Continue_Count();
  }
  Show(Finder::Find("canvas_ui/GameContinue"), true);
}

void GameController::GameContinue() {
  // Accepted once per stand-by: the next line changes the state, so a second call returns here.
  if (gameState.Value() != GameState::GameContinueStandBy) return;
  gameState = GameState::Ingame;
  if (PlayerController* p = player.get()) p->GameContinue();
  Show(Finder::Find("canvas_ui/GameContinue"), false);
  Show(ingamePanel.get(), true);
}

void GameController::GameResult() {
  GameSaveFile& data = GameSaveFile::Data();
  // Only a strictly better distance is stored and posted; equalling the record does neither.
  if (data.bestScore < CurrentPlayerDistance) {
    data.bestScore = CurrentPlayerDistance;
    bool ios = GameServiceManager::IsServiceIOS();
    std::string board = BuildConfig::GetString(ios ? "leaderboard.ios" : "leaderboard.android", "");
    GameServiceManager::Instance().PostScoreToLeaderBoard(
        CurrentPlayerDistance, board, [](EResult r) { Log::Info(Format("PostScore : {0}", EResultName(r))); });
  }
  UpdateMission();
  // The totals are percentages of the gems collected in the run. With 30 from flights, 20 from
  // combos and 45 gems, ratio is 0.5 and 22.5 is cut to a bonus of 22. Only this bonus is added to
  // the record here, not gemCount itself.
  float ratio = static_cast<float>(TotalFlyGemBonus + TotalComboGemBonus) * 0.01f;
  int bonus = ratio > 0 ? static_cast<int>(ratio * static_cast<float>(gemCount)) : 0;
  Log::Info(Format("GameResult, resultTotalGemCount:{0}, totalGemCount:{1}, ingameGemCount:{2}, bonusGemCount:{3}, "
                   "totalGemBonus:{4}",
                   data.gemCount + bonus, data.gemCount, gemCount, bonus, ratio));
  data.gemCount += bonus;
  data.playCount = data.playCount + 1;
  // Listeners and the result screen find the bonus and play count already in the record, but not
  // yet this run's playtime.
  onGameResult.Invoke();
  ShowResultScreen(*this);
  Show(Finder::Find("canvas_ui/ingame"), false);
  AchievementController::OnRunDistance(CurrentPlayerDistance);
  LogController::count_distance_game(static_cast<float>(CurrentPlayerDistance));
  // Fractions of a second are dropped. 3500 stored seconds plus a run of 150.8 give 3650, which is
  // hour 1; it is logged only if the stored hour is lower, so an hour is reported once.
  data.totalPlaytimeSecond += static_cast<int64_t>(CurrentPlayTime);
  int hours = static_cast<int>(data.totalPlaytimeSecond / 3600);
  if (data.totalPlaytimeHour < hours) {
    data.totalPlaytimeHour = hours;
    LogController::total_playtime_hour(static_cast<float>(hours));
  }
  // One save covers the changes made above, so a new change to the record belongs before this
  // line.
  GameSaveFile::Save();
}

void GameController::GotoTitle() {
  // Coming from the pause screen the time scale is still 0, which would leave the title frozen.
  Time::SetTimeScale(1);
  EnableSpawners(true, true);
  if (PlayerController* p = player.get()) p->GameReset();
  // Done before the state becomes Title, so subscribers to that change already see the values of a
  // fresh run.
  ResetRunCounters();
  gameState = GameState::Title;
  // GotoShop and GotoOption switch the score object off; it has to be active again before the
  // tweened hide below.
  Activate("canvas_ui/score", true);
  Show(Finder::Find("Canvas_Ui/Main_Ui"), true);
  Show(Finder::Find("canvas_ui/score"), false);
  Show(ingamePanel.get(), false);
  // The flag is set when the continue offer was refused or its video not finished. Clearing it
  // first means one refusal leads to one interstitial.
  if (canShowInterstitial) {
    canShowInterstitial = false;
    VisibleLoadingPanel(true);
    if (AdsController* ads = AdsController::Instance())
      ads->ShowInterstitial("DefaultInterstitial", [](ShowResult) { VisibleLoadingPanel(false); });
    else
      VisibleLoadingPanel(false);
  }
}

void GameController::GotoShop(int selectedAvatarTID) {
  if (gameObject()->scene()->FindObjectOfType<ShopPresenter>()) return;
  // Zero or a negative number selects the avatar now worn.
  if (selectedAvatarTID <= 0) selectedAvatarTID = GameSaveFile::Data().currentAvatarTID;
  // A static set before the screen is created, so the new ShopPresenter can read it from its first
  // moment.
  ShopPresenter::selectedAvatarTID = selectedAvatarTID;
  GameObject* canvas = Finder::Find("Canvas_Ui");
  // A missing shop screen leaves the title as it is (the pool logged the path).
  if (!GameObjectManager::Instance()->CreateGameObject("Prefabs_UI/Shop", canvas ? canvas->transform() : nullptr,
                                                       false))
    return;
  Show(Finder::Find("Canvas_Ui/Main_Ui"), false);
  Activate("canvas_ui/score", false);
  gameState = GameState::Shop;
}

void GameController::GotoOption() {
  GameObject* canvas = Finder::Find("Canvas_Ui");
  // A missing options screen leaves the title as it is (the pool logged the path).
  if (!GameObjectManager::Instance()->CreateGameObject("Prefabs_UI/Option", canvas ? canvas->transform() : nullptr,
                                                       false))
    return;
  // GotoTitle is the way back: it shows the main menu and reactivates the score switched off here.
  Show(Finder::Find("Canvas_Ui/Main_Ui"), false);
  Activate("canvas_ui/score", false);
  gameState = GameState::Option;
}

void GameController::OnApplicationPause(bool paused) {
  Log::Info(Format("ApplicationPause:{0}", paused));
  if (!paused) GamePause();
}

}  // namespace sg
