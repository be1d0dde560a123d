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

namespace sg {

SG_REGISTER_COMPONENT(GameController);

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
  if (panel) TweenPlay::Play(panel, show);
}

namespace {
void Activate(std::string_view path, bool on) {
  if (GameObject* go = Finder::Find(path)) go->SetActive(on);
}
ObjectScrollController* Spawner(const Ref<BlockController>& b) { return b ? b->scrollController.get() : nullptr; }
ObjectScrollController* Spawner(const Ref<EnvironmentController>& e) { return e ? e->scrollController.get() : nullptr; }
}  // namespace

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
  go->transform()->SetAsLastSibling();
  go->SetActive(value);
}

bool GameController::IsVisibleLoadingPanel() {
  GameObject* go = Finder::Find("Canvas_Ui/Indicator");
  return go && go->activeSelf();
}

// ---- creation ----------------------------------------------------------------

void GameController::Awake() {
  // Runs in the background are not wanted: the platform pauses us (see OnApplicationPause).
  Activate("canvas_ui/main_ui", true);
  Activate("canvas_ui/ingame", false);
  Activate("canvas_ui/score", false);
  IntroPresenter::loadingValue = 0;
  ResetRunCounters();
}

void GameController::Start() { StartCoroutine(CreationRoutine()); }

Routine GameController::CreationRoutine() {
  Screen::SetOrientation(ScreenOrientation::Portrait);
  Input::SetMultiTouchEnabled(false);

  titlePanel = Finder::Find("Canvas_Ui/Main_Ui");
  ingamePanel = Finder::Find("Canvas_Ui/Ingame");
  Scene* scene = gameObject()->scene();
  player = scene->FindObjectOfType<PlayerController>();
  blockController = scene->FindObjectOfType<BlockController>();
  environmentController = scene->FindObjectOfType<EnvironmentController>();

  EnableSpawners(false, false);
  if (GameObject* p = ingamePanel.get()) p->SetActive(false);
  if (GameObject* p = titlePanel.get()) p->SetActive(false);
  RetryCount = defaultRetryCount;

  if (PlayerController* p = player.get()) {
    isDieSub_ = p->isDie.Subscribe(this, [this](const bool& dead) {
      if (dead) GameOver();
    });
    if (Rigidbody* rb = p->MyRigidbody())
      rb->SetConstraints(rb->constraints() | RigidbodyConstraints::FreezePositionZ);
  }
  WireBlockSubscriptions();

  bool startUpDone = false;
  StartCoroutine(StartUpProper(&startUpDone));
  co_await WaitUntil([&startUpDone] { return startUpDone; });

  bool adsDone = false;
  StartCoroutine(AdsSetUp(&adsDone));
  co_await WaitUntil([&adsDone] { return adsDone; });

  if (AdsController* ads = AdsController::Instance()) {
    ads->enableBanner = false;
    ads->enableInterstitial = false;
    ads->HideBanner();
  }

  EnableSpawners(true, false);
  StartCoroutine(ShowTitleLater());
  WireRunSubscriptions();
  wired_ = true;

  while (IntroPresenter::loadingValue < 1) {
    IntroPresenter::loadingValue += 0.05f;
    co_await WaitSeconds(0.1);
  }
  IntroPresenter::loadingValue = 2;
}

Routine GameController::ShowTitleLater() {
  co_await WaitRealSeconds(0.7);
  Show(titlePanel.get(), true);
  Activate("canvas_ui/score", true);
}

Routine GameController::StartUpProper(bool* done) {
  if (LoadedApp) {
    Log::Info("앱이 이미 초기화되어있습니다.");
    // The back key belongs to this controller: the one of an earlier scene went with it.
    InstallBackKey();
    *done = true;
    co_return;
  }
  switch (FrameSettings::graphicsTier()) {
    case GraphicsTier::Tier1:
    case GraphicsTier::Tier2:
      FrameSettings::SetTargetFrameRate(30);
      FrameSettings::SetVSyncCount(2);
      break;
    case GraphicsTier::Tier3:
      FrameSettings::SetTargetFrameRate(60);
      FrameSettings::SetVSyncCount(1);
      break;
  }
  Log::Info("게임 데이터 로드");
  IntroPresenter::loadingValue = 0.1f;
  co_await NextFrame();
  GameDataGenerator::Unload();
  co_await NextFrame();
  GameDataGenerator::Initialize(GameDataGenerator::ResourceLoader());
  IntroPresenter::loadingValue = 0.25f;
  co_await NextFrame();
  Log::Info("언어 초기화");
  GameLanguage::InitGameLanguage();
  IntroPresenter::loadingValue = 0.3f;
  co_await NextFrame();
  Log::Info("게임 저장 데이터 로드");
  GameSaveFile::Load();
  IntroPresenter::loadingValue = 0.35f;
  co_await NextFrame();
  co_await NextFrame();
  if (GameObject* t = Finder::Find("canvas_ui/main_ui")) {
    if (!t->GetComponent<TitlePresenter>()) t->AddComponent<TitlePresenter>();
    if (!t->GetComponent<TweenPlay>()) t->AddComponent<TweenPlay>();
  }
  if (GameObject* t = Finder::Find("canvas_ui/ingame")) {
    if (!t->GetComponent<IngamePresenter>()) t->AddComponent<IngamePresenter>();
    if (!t->GetComponent<TweenPlay>()) t->AddComponent<TweenPlay>();
  }
  IntroPresenter::loadingValue = 0.4f;
  co_await NextFrame();
  InstallBackKey();
  IntroPresenter::loadingValue = 0.45f;
  co_await NextFrame();
  auto question = [](const char* key) {
    return [key] {
      if (GamePopup* p = GamePopup::Popup_TwoButton())
        p->SetText(GameLanguage::GetText(key))
            ->OnOkSubscribe([] { GameServiceManager::Instance().OnContinued(); })
            ->OnCancelSubscribe([] { GameServiceManager::Instance().OnRefused(); })
            ->Open(0);
    };
  };
  GameServiceManager& service = GameServiceManager::Instance();
  service.Initialize(question("Error_Login"), question("Need_Login"), EServiceFlag::CloudSave);
  if (!service.LoginEnabled()) {
    IntroPresenter::loadingValue = 0.5f;
    co_await NextFrame();
  } else {
    Log::Info("GameServiceManager, loginenbled");
    bool answered = false;
    service.Login([&answered](EResult) { answered = true; });
    co_await WaitUntil([&answered] { return answered; });
    Log::Info(Format("GameServiceManager, loginenbled:{0}", answered));
    IntroPresenter::loadingValue = 0.5f;
    co_await NextFrame();
  }
  LoadedApp = true;
  Log::Info("LoadedApp");
  *done = true;
}

Routine GameController::AdsSetUp(bool* done) {
  co_await NextFrame();
  AdsController* ads = AdsController::Instance();
  if (!ads) {
    *done = true;
    co_return;
  }
  ads->Init(BuildConfig::GetString("ads.android_app_id", ""), BuildConfig::GetString("ads.ios_app_id", ""));
  for (const char* key : {"Banner", "DefaultInterstitial", "GemReward", "GameRetryReward", "RandomReward"}) {
    // The retry video shares the gem reward's units.
    std::string unit = std::string(key) == "GameRetryReward" ? "GemReward" : key;
    ads->AddUnitId(key, BuildConfig::GetString("ads.android." + unit, ""), BuildConfig::GetString("ads.ios." + unit, ""));
  }
  Ref<AdsController> adsRef = ads;
  co_await WaitUntil([adsRef] { return !adsRef || adsRef->IsInit; });
  if (!adsRef) {
    *done = true;
    co_return;
  }
  ads->RequestBanner("Banner", [adsRef](RequestResult) {
    if (AdsController* a = adsRef.get()) a->ShowBanner();
  });
  stateAdsSub_ = gameState.Subscribe(this, [adsRef](const GameState& s) {
    AdsController* a = adsRef.get();
    if (!a) return;
    if (s == GameState::Ingame) a->HideBanner();
    else if (s == GameState::Title) a->ShowBanner();
  });
  startGameAdsSub_ = onStartGame.Add(this, [adsRef] {
    if (AdsController* a = adsRef.get()) a->RequestInterstitial("DefaultInterstitial", nullptr);
  });
  *done = true;
}

void GameController::InstallBackKey() {
  EveryFrame(this, [this] {
    if (!Input::GetKeyDown(KeyCode::Escape)) return;
    if (IntroPresenter::loadingValue <= 1) return;
    // A back button that took this very press has already left the list.
    if (!ButtonEscape::ButtonEscapeList().empty() || ButtonEscape::HandledThisFrame()) return;
    if (IsVisibleLoadingPanel()) return;
    if (gameState.Value() == GameState::Title) {
      if (GamePopup* p = GamePopup::Popup_TwoButton()) {
        p->SetText(GameLanguage::GetText("UI_Ask_Quit"))
            ->OnOkSubscribe([] { Application::Quit(); })
            ->OnCancelSubscribe([] {})
            ->Open(0);
      }
    } else if (gameState.Value() == GameState::Ingame) {
      GamePause();
    }
  });
}

void GameController::WireBlockSubscriptions() {
  ObjectScrollController* spawner = Spawner(blockController);
  if (!spawner) return;
  createSub_ = spawner->onCreate.Add(this, [this](GameObject* block) {
    if (testMode) ApplyTestMode(block);
  });
}

void GameController::ApplyTestMode(GameObject* block) {
  if (!block) return;
  for (Transform* child : block->transform()->children()) {
    Vector3 p = child->position();
    child->SetPosition({0, p.y, p.z});
  }
}

void GameController::WireRunSubscriptions() {
  centerBlock_ = Resources::Load<Material>("Materials/BlockCenter");
  baseBlock_ = Resources::Load<Material>("Materials/BlockBase");
  outerBlock_ = Resources::Load<Material>("Materials/BlockOuter");
  if (GameObject* sb = startBlock.get())
    MakeBlockItem(sb->transform(), currentBlockLevel, baseBlock_, centerBlock_, outerBlock_);
  if (ObjectScrollController* spawner = Spawner(blockController)) {
    spawner->onCreate.Add(this, [this](GameObject* block) {
      if (block) MakeBlockItem(block->transform(), currentBlockLevel, baseBlock_, centerBlock_, outerBlock_);
    });
  }

  // Start ramp: tilted while a booster waits.
  watches_[0] = WatchEveryFixedStep(
      this, [] { return GameSaveFile::Data().boosterCount; },
      [this](const int& boosters) {
        if (gameState.Value() != GameState::Title) return;
        if (GameObject* ramp = Finder::Find("Block Start"))
          SceneTweens::Rotate(ramp->transform(),
                              {boosters > 0 ? boosterStartBlockAngleX : defaultStartBlockAngleX, 0, 0}, 0.5f);
      });
  // Test mode: line up the blocks already placed the first time it is seen on.
  watches_[1] = WatchEveryFixedStep(
      this, [this] { return testMode; },
      [this](const bool& on) {
        if (!on || testModeSeen_) return;
        testModeSeen_ = true;
        if (ObjectScrollController* s = Spawner(blockController))
          for (const Ref<GameObject>& b : s->InstallList()) ApplyTestMode(b.get());
      });
  // Avatar powers from the highest unlocked avatar.
  watches_[2] = WatchEveryFixedStep(
      this, [] { return GameSaveFile::Data().currentAvatarUnlockTID; },
      [this](const int& tid) {
        if (const LT_AvatarUnlockTable* row = LT_AvatarUnlockTable::Get(tid)) {
          magneticRange = row->MagneticPower;
          boosterSpeed = row->BoosterPower;
        }
      });
  // Distance.
  watches_[3] = WatchEveryFixedStep(
      this,
      [this]() -> float {
        if (gameState.Value() != GameState::Ingame || !player) return NAN;
        return player->transform()->position().z;
      },
      [this](const float& z) {
        if (!std::isnan(z)) CurrentPlayerDistance = static_cast<int>(std::floor(z));
      });
  // Play time.
  EveryFrame(this, [this] {
    if (gameState.Value() == GameState::Ingame) CurrentPlayTime += Time::deltaTime();
  });
  // Flights and combos from the avatar's contacts.
  if (PlayerController* p = player.get()) {
    p->onCollisionEnter.Add(this, [this](const Collision& c) { OnFlyStart(c); });
    p->onCollisionEnterDeck.Add(this, [this](const Collision& c) { OnFlyEnd(c); });
    p->onCollisionEnterDeck.Add(this, [this](const Collision& c) { OnCombo(c); });
  }
  EveryFrame(this, [this] {
    if (!FlyMode) return;
    CurrentFlyTime += Time::deltaTime();
    int bonus = 20;
    for (float threshold : {0.3f, 0.6f, 0.9f, 1.2f, 1.5f})
      if (CurrentFlyTime >= threshold) bonus += 5;
    if (CurrentFlyTime >= 1.8f) bonus += 5 * static_cast<int>(std::floor((CurrentFlyTime - 1.5f) / 0.3f));
    CurrentFlyGemBonus = bonus;
  });
  // Checkpoint analytics.
  watches_[4] = WatchEveryFixedStep(
      this,
      [this]() -> int {
        ObjectScrollController* s = Spawner(blockController);
        if (gameState.Value() != GameState::Ingame || !player || !s) return -1;
        return static_cast<int>(std::floor(player->transform()->position().z / s->rangePerDifficulty));
      },
      [this](const int& level) {
        if (level < 0 || !blockController) return;
        const std::vector<int>& list = blockController->checkpointDifficultyList;
        for (size_t i = 0; i < list.size() && i < 10; ++i)
          if (list[i] == level) {
            LogController::archieve_checkPoint(static_cast<int>(i) + 1);
            break;
          }
      });
}

// ---- scoring ------------------------------------------------------------------

void GameController::OnFlyStart(const Collision& c) {
  if (gameState.Value() != GameState::Ingame || !c.gameObject || !c.gameObject->CompareTag("GroundSlope")) return;
  // The first slope after the title is the start ramp: it sets the run off, it pays nothing.
  if (groundSlopEnterCount > 0) {
    FlyMode = true;
    CurrentFlyTime = 0;
  }
  groundSlopEnterCount += 1;
}

void GameController::OnFlyEnd(const Collision&) {
  if (!FlyMode) return;
  FlyMode = false;
  TotalFlyGemBonus += CurrentFlyGemBonus;
  CurrentFlyGemBonus = 0;
  CurrentFlyTime = 0;
}

void GameController::OnCombo(const Collision& c) {
  GameObject* piece = c.gameObject;
  if (!piece) return;
  ObjectScrollController* spawner = Spawner(blockController);
  float startZ = spawner ? spawner->startOffsetPosition.z : 0.0f;
  if (piece->transform()->position().z <= startZ) return;
  Transform* deckRoot = Block::FindDeckRoot(piece->transform());
  GameObject* deck = deckRoot ? deckRoot->gameObject() : nullptr;
  if (deck == comboGroundRoot.get()) return;
  comboGroundRoot = deck;
  if (piece->CompareTag("GroundA")) {
    CurrentComboCount += 1;
    TotalComboCount += 1;
    BestComboCount = std::max(BestComboCount, CurrentComboCount);
    int bonus = 0;
    for (int n = 2; n <= 8; ++n)
      if (CurrentComboCount >= n) bonus += 5;
    if (CurrentComboCount >= 9) bonus += 5 * CurrentComboCount - 40;
    CurrentComboGemBonus = bonus;
  } else if (piece->CompareTag("GroundB") || piece->CompareTag("GroundC")) {
    CurrentComboGemBonus = 0;
    CurrentComboCount = 0;
  }
}

void GameController::UpdateMission() {}

// ---- transitions -------------------------------------------------------------

void GameController::ResetRunCounters() {
  RetryCount = defaultRetryCount;
  gemCount = 0;
  groundSlopEnterCount = 0;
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
  if (!p || !p->LoadedCharacter() || gameState.Value() != GameState::Title) return;
  Show(titlePanel.get(), false);
  Show(ingamePanel.get(), true);
  Show(Finder::Find("canvas_ui/score"), true);
  p->GameStart();
  CurrentPlayTime = 0;
  LogController::Total_Play();
  if (GameSaveFile::Data().boosterCount > 0) LogController::Use_Booster();
  gameState = GameState::Ingame;
  onStartGame.Invoke();
}

void GameController::GamePause() {
  if (gameState.Value() != GameState::Ingame || Time::timeScale() <= 0) return;
  if (gameObject()->scene()->FindObjectOfType<GamePausePresenter>()) return;
  GameObjectManager::Instance()->CreateGameObject("Prefabs_UI/Pause", Finder::Find("Canvas_Ui")
                                                                          ? Finder::Find("Canvas_Ui")->transform()
                                                                          : nullptr,
                                                  false);
  Time::SetTimeScale(0);
}

void GameController::GameResume() {
  if (gameState.Value() == GameState::Ingame) Time::SetTimeScale(1);
}

void GameController::GameRestart() {
  Time::SetTimeScale(1);
  Show(Finder::Find("canvas_ui/ingame"), true);
  EnableSpawners(true, true);
  if (PlayerController* p = player.get()) {
    p->GameReset();
    if (Transform* root = p->rootTransform.get()) root->SetRotation(Quaternion::identity());
    if (Rigidbody* rb = p->MyRigidbody())
      rb->SetConstraints(rb->constraints() & ~RigidbodyConstraints::FreezePositionZ);
  }
  RetryCount = defaultRetryCount;
  gameState.SetValueAndForceNotify(GameState::Ingame);
  onStartGame.Invoke();
}

void GameController::GameOver() {
  if (gameState.Value() == GameState::Title) return;
  Log::Info("GameOver");
  gameState = GameState::GameOver;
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

  bool offer = RetryCount >= 1 && static_cast<float>(CurrentPlayerDistance) >= minimumRetryDistance;
  if (!offer) {
    resultDelay_ = StartCoroutine(ResultAfterDelay());
    return;
  }
  OpenContinueOffer();
}

Routine GameController::ResultAfterDelay() {
  co_await WaitRealSeconds(1.0);
  GameResult();
}

void GameController::OpenContinueOffer() {
  GamePopup* popup = GamePopup::Popup_TwoButton();
  if (!popup) return;
  popup->EnableAutoClose(false)->VisibleNoadIcon(true)->SetText(GameLanguage::GetText("TextForm_Title_WatchAD"));
  popup->ClearDelayTime();
  Ref<GamePopup> popupRef = popup;
  popup->OnOkSubscribe([this, popupRef] { ContinueOfferOk(popupRef); });
  popup->OnCancelSubscribe([this, popupRef] {
    canShowInterstitial = true;
    GameResult();
    if (GamePopup* p = popupRef.get()) p->Close();
  });
  popup->Open(0);
}

void GameController::ContinueOfferOk(Ref<GamePopup> popupRef) {
  VisibleLoadingPanel(true);
  AdsController* ads = AdsController::Instance();
  Ref<AdsController> adsRef = ads;
  auto rearm = [this, popupRef] {
    // The popup drops its OK action once it ran; a failed request must leave OK working.
    if (GamePopup* p = popupRef.get()) p->OnOkSubscribe([this, popupRef] { ContinueOfferOk(popupRef); });
  };
  if (!ads) {
    VisibleLoadingPanel(false);
    rearm();
    return;
  }
  ads->RequestRewardBasedVideo("GameRetryReward", [this, popupRef, adsRef, rearm](RequestResult r) {
    VisibleLoadingPanel(r == RequestResult::Loaded);
    if (r != RequestResult::Loaded || !adsRef) {
      rearm();
      return;
    }
    adsRef->ShowRewardBasedVideo("GameRetryReward", [this, popupRef](ShowResult s) {
      VisibleLoadingPanel(false);
      if (s == ShowResult::Finished) {
        canShowInterstitial = false;
        GameContinueStandBy();
      } else {
        canShowInterstitial = true;
        GameResult();
      }
      if (GamePopup* p = popupRef.get()) p->Close();
    });
  });
}

void GameController::GameContinueStandBy() {
  PlayerController* p = player.get();
  if (p && p->isDie.Value()) {
    EnableSpawners(true, false);
    RetryCount -= 1;
    p->GameContinueStandBy();
    if (GameObject* ground = GetNeareastGround()) {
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
  if (gameState.Value() != GameState::GameContinueStandBy) return;
  gameState = GameState::Ingame;
  if (PlayerController* p = player.get()) p->GameContinue();
  Show(Finder::Find("canvas_ui/GameContinue"), false);
  Show(ingamePanel.get(), true);
}

void GameController::GameResult() {
  GameSaveFile& data = GameSaveFile::Data();
  if (data.bestScore < CurrentPlayerDistance) {
    data.bestScore = CurrentPlayerDistance;
    bool ios = Application::platform() == RuntimePlatform::IPhonePlayer;
    std::string board = BuildConfig::GetString(ios ? "leaderboard.ios" : "leaderboard.android", "");
    GameServiceManager::Instance().PostScoreToLeaderBoard(
        CurrentPlayerDistance, board, [](EResult r) { Log::Info(Format("PostScore : {0}", EResultName(r))); });
  }
  UpdateMission();
  float ratio = static_cast<float>(TotalFlyGemBonus + TotalComboGemBonus) * 0.01f;
  int bonus = ratio > 0 ? static_cast<int>(ratio * static_cast<float>(gemCount)) : 0;
  Log::Info(Format("GameResult, resultTotalGemCount:{0}, totalGemCount:{1}, ingameGemCount:{2}, bonusGemCount:{3}, "
                   "totalGemBonus:{4}",
                   data.gemCount + bonus, data.gemCount, gemCount, bonus, ratio));
  data.gemCount += bonus;
  data.playCount = data.playCount + 1;
  onGameResult.Invoke();
  ShowResultScreen(*this);
  Show(Finder::Find("canvas_ui/ingame"), false);
  if (CurrentPlayerDistance >= 18000) GameServiceManager::Instance().ReportAchievement("Distance18000m", nullptr);
  else if (CurrentPlayerDistance >= 1000) GameServiceManager::Instance().ReportAchievement("Distance1000m", nullptr);
  LogController::count_distance_game(static_cast<float>(CurrentPlayerDistance));
  data.totalPlaytimeSecond += static_cast<int64_t>(CurrentPlayTime);
  int hours = static_cast<int>(data.totalPlaytimeSecond / 3600);
  if (data.totalPlaytimeHour < hours) {
    data.totalPlaytimeHour = hours;
    LogController::total_playtime_hour(static_cast<float>(hours));
  }
  GameSaveFile::Save();
}

void GameController::GotoTitle() {
  Time::SetTimeScale(1);
  EnableSpawners(true, true);
  if (PlayerController* p = player.get()) p->GameReset();
  ResetRunCounters();
  gameState = GameState::Title;
  Activate("canvas_ui/score", true);
  Show(Finder::Find("Canvas_Ui/Main_Ui"), true);
  Show(Finder::Find("canvas_ui/score"), false);
  Show(ingamePanel.get(), false);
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
  if (selectedAvatarTID <= 0) selectedAvatarTID = GameSaveFile::Data().currentAvatarTID;
  ShopPresenter::selectedAvatarTID = selectedAvatarTID;
  Show(Finder::Find("Canvas_Ui/Main_Ui"), false);
  Activate("canvas_ui/score", false);
  GameObject* canvas = Finder::Find("Canvas_Ui");
  GameObjectManager::Instance()->CreateGameObject("Prefabs_UI/Shop", canvas ? canvas->transform() : nullptr, false);
  gameState = GameState::Shop;
}

void GameController::GotoOption() {
  Show(Finder::Find("Canvas_Ui/Main_Ui"), false);
  Activate("canvas_ui/score", false);
  GameObject* canvas = Finder::Find("Canvas_Ui");
  GameObjectManager::Instance()->CreateGameObject("Prefabs_UI/Option", canvas ? canvas->transform() : nullptr, false);
  gameState = GameState::Option;
}

void GameController::OnApplicationPause(bool paused) {
  Log::Info(Format("ApplicationPause:{0}", paused));
  if (!paused) GamePause();
}

// ---- blocks ------------------------------------------------------------------

void GameController::MakeBlockItem(Transform* tr, int blockLevel, const std::shared_ptr<Material>& baseBlock,
                                   const std::shared_ptr<Material>& centerBlock,
                                   const std::shared_ptr<Material>& outerBlock) {
  sg::MakeBlockItem(tr, blockLevel, baseBlock, centerBlock, outerBlock);
}

void GameController::UpgradeBlockItem() {
  currentBlockLevel += 1;
  if (blockUpgradeEffectPrefab.empty()) return;
  auto prefab = Resources::Load<Prefab>(blockUpgradeEffectPrefab);
  if (!prefab) return;
  GameObject* fx = Instantiate(prefab, blockUpgradeEffectRoot ? blockUpgradeEffectRoot->transform() : nullptr);
  if (fx) Extension::DelayAction(this, 2.1f, [ref = Ref<GameObject>(fx)] { Destroy(ref.get()); });
}

GameObject* GameController::GetNeareastGround() const {
  Transform* t = FindNearestGround(minimumRetryDistance);
  return t ? t->gameObject() : nullptr;
}

Vector3 GameController::GetNeareastGroundPositon() const {
  GameObject* g = GetNeareastGround();
  return g ? g->transform()->position() + Vector3{0, 10, 0} : Vector3{};
}

int GameController::GetDifficulty(float distance) const {
  ObjectScrollController* s = Spawner(blockController);
  float range = s ? s->rangePerDifficulty : 100.0f;
  int level = static_cast<int>(std::floor(distance / range)) + 1;
  return level < 1 ? 1 : level;
}

}  // namespace sg
