/*
 * Takes the scene from its first frame to a title that can be played, then keeps the watchers a
 * run relies on. CreationRoutine finds the scene's parts, waits for StartUpProper and the ads
 * set-up, wires the run and fills the pool while the title appears. StartUpProper loads tables,
 * language and save and logs in; LoadedApp lets later scenes skip that work. Progress is shared
 * through IntroPresenter::loadingValue, which also holds back the back key. The order matters: the
 * save checks need the tables, and filling the pool needs the materials loaded by
 * WireRunSubscriptions.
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

// ---- creation ----------------------------------------------------------------

void GameController::Awake() {
  // Runs in the background are not wanted: the platform pauses us (see OnApplicationPause).
  Activate("canvas_ui/main_ui", true);
  Activate("canvas_ui/ingame", false);
  Activate("canvas_ui/score", false);
  // The value is static and may still be at 2 from an earlier scene; back at 0 it keeps the back
  // key quiet during this load.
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
  // The title stays hidden until ShowTitleLater opens it.
  if (GameObject* p = ingamePanel.get()) p->SetActive(false);
  if (GameObject* p = titlePanel.get()) p->SetActive(false);
  RetryCount = defaultRetryCount;

  if (PlayerController* p = player.get()) {
    isDieSub_ = p->isDie.Subscribe(this, [this](const bool& dead) {
      if (dead) GameOver();
    });
    // The freeze is combined with the constraints already on the body, so those stay in force.
    if (Rigidbody* rb = p->MyRigidbody())
      rb->SetConstraints(rb->constraints() | RigidbodyConstraints::FreezePositionZ);
  }
  // Hooked up ahead of the long waits below, so the test mode handler is in place before the
  // spawners are switched on.
  WireBlockSubscriptions();

  // The flag lives in this routine's own frame and StartUpProper writes to it through a pointer,
  // so this routine must not go on until it is set. The ads step and the pool flag below work the
  // same way.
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
  // Must come after StartUpProper, because its watchers read the save and the avatar table, and
  // before WarmPool, which dresses blocks with the three materials loaded there.
  WireRunSubscriptions();
  wired_ = true;

  bool warmed = false;
  WarmPool(&warmed);
  // Fills the rest of the bar at 0.05 every 0.1 s whatever the real work: from 0.5 that takes
  // about one second. The pool is filled meanwhile, and the loop after this one waits if it needs
  // longer.
  while (IntroPresenter::loadingValue < 1) {
    IntroPresenter::loadingValue += 0.05f;
    co_await WaitSeconds(0.1);
  }
  // The title opens once the pool holds what a run takes (it stops if the pool goes).
  while (!warmed && GameObjectManager::Instance()) co_await NextFrame();
  // Goes clearly past 1, the value InstallBackKey needs to see exceeded before it reacts.
  IntroPresenter::loadingValue = 2;
}

Routine GameController::ShowTitleLater() {
  // Counted in real time, so a changed time scale does not delay the title. This runs beside the
  // loading loop in CreationRoutine.
  co_await WaitRealSeconds(0.7);
  Show(titlePanel.get(), true);
  Activate("canvas_ui/score", true);
}

// Both ways out must set *done, or CreationRoutine would wait for ever.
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
    // A sync count of 2 shows a frame on every second refresh, which on a 60 Hz screen matches the
    // 30 frames asked for. A tier not listed here keeps the current settings.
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
  // Each step sets the bar and then gives up a frame, so the new value can be drawn before the
  // next blocking load.
  IntroPresenter::loadingValue = 0.1f;
  co_await NextFrame();
  GameDataGenerator::Unload();
  co_await NextFrame();
  GameDataGenerator::Initialize(GameDataGenerator::ResourceLoader());
  IntroPresenter::loadingValue = 0.25f;
  co_await NextFrame();
  Log::Info("언어 초기화");
  GameLanguage::InitGameLanguage();
  // The web page fetches a language's texts when it is first chosen: the title waits for them
  // (beside the language's font) rather than showing in English first, but not for ever on a
  // stalled connection (the labels change over when they land).
  {
    const float giveUpAt = Time::unscaledTime() + 10.0f;
    co_await WaitUntil([giveUpAt] { return !GameLanguage::TextsOnTheirWay() || Time::unscaledTime() > giveUpAt; });
  }
  IntroPresenter::loadingValue = 0.3f;
  co_await NextFrame();
  Log::Info("게임 저장 데이터 로드");
  // The load comes first, then the table check, then the clamp, which needs both the tables and
  // the loaded values. The watchers wired later thus start from a corrected unlock TID.
  GameSaveFile::Load();
  CheckMissionRows();
  ClampAvatarProgress();
  IntroPresenter::loadingValue = 0.35f;
  co_await NextFrame();
  co_await NextFrame();
  if (GameObject* t = Finder::Find("canvas_ui/main_ui")) {
    // Added only where absent, so a panel that already carries the component does not get a second
    // one.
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
  // Builds a handler that opens a two-button question for the given text key. The text is looked
  // up when the popup opens, not here, so it follows the language chosen by then. The key is kept
  // as a bare pointer, which is fine for literals but not for a temporary string.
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
    // Any answer ends the wait and the result itself is not looked at, so a refused or failed
    // login still lets the game start. Capturing the local by reference relies on the wait below
    // keeping this frame alive.
    service.Login([&answered](EResult) { answered = true; });
    co_await WaitUntil([&answered] { return answered; });
    Log::Info(Format("GameServiceManager, loginenbled:{0}", answered));
    IntroPresenter::loadingValue = 0.5f;
    co_await NextFrame();
  }
  // Set only after the last step, so a start-up that did not get this far is run in full by the
  // next scene.
  LoadedApp = true;
  Log::Info("LoadedApp");
  *done = true;
}

// Checks the back key each frame. Open screens with their own back button come first, then the
// loading panel blocks it; what is left asks to quit on the title and pauses in a run. In other
// states the key does nothing.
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
  // testMode is read for each new block, so switching it on affects the blocks that follow; those
  // already placed are handled by testModeWatch_.
  createSub_ = spawner->onCreate.Add(this, [this](GameObject* block) {
    if (testMode) ApplyTestMode(block);
  });
}

// Moves each direct child to world x = 0 and keeps its height and depth: (1.5, 0, 40) becomes (0,
// 0, 40). Running it twice on a block changes nothing more.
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
  // The start block is part of the scene and does not come through the spawner's onCreate, so it
  // is dressed here by hand.
  if (GameObject* sb = startBlock.get())
    MakeBlockItem(sb->transform(), currentBlockLevel, baseBlock_, centerBlock_, outerBlock_);
  if (ObjectScrollController* spawner = Spawner(blockController)) {
    spawner->onCreate.Add(this, [this](GameObject* block) {
      // The level is read when the block is created, so each block gets the dressing of the level
      // current at that moment.
      if (block) MakeBlockItem(block->transform(), currentBlockLevel, baseBlock_, centerBlock_, outerBlock_);
    });
  }

  // Start ramp: tilted while a booster waits. A booster used in a run is seen
  // when the title comes back.
  rampWatch_ = WatchWhileIn(
      {GameState::Title}, [] { return GameSaveFile::Data().boosterCount > 0; },
      [this](const bool& booster) {
        if (GameObject* ramp = Finder::Find("Block Start"))
          SceneTweens::Rotate(ramp->transform(), {booster ? boosterStartBlockAngleX : defaultStartBlockAngleX, 0, 0},
                              0.5f);
      });
  // Test mode: line up the blocks already placed the first time it is seen on.
  testModeWatch_ = WatchEveryFixedStep(
      this, [this] { return testMode; },
      [this](const bool& on) {
        // The flag makes this a single pass; later blocks are lined up as they are created by the
        // handler in WireBlockSubscriptions.
        if (!on || testModeSeen_) return;
        testModeSeen_ = true;
        if (ObjectScrollController* s = Spawner(blockController))
          for (const Ref<GameObject>& b : s->InstallList()) ApplyTestMode(b.get());
      });
  // Avatar powers from the highest unlocked avatar.
  powersWatch_ = WatchEveryFixedStep(
      this, [] { return GameSaveFile::Data().currentAvatarUnlockTID; },
      [this](const int& tid) {
        // With no row for the TID the previous powers stay in force.
        if (const LT_AvatarUnlockTable* row = LT_AvatarUnlockTable::Get(tid)) {
          magneticRange = row->MagneticPower;
          boosterSpeed = row->BoosterPower;
        }
      });
  // Distance; it holds still outside a run (the continue's stand-by included).
  distanceWatch_ = EveryFixedStep(this, [this] {
    if (gameState.Value() == GameState::Ingame && player)
      CurrentPlayerDistance = static_cast<int>(std::floor(player->transform()->position().z));
  });
  // Play time.
  EveryFrame(this, [this] {
    if (gameState.Value() == GameState::Ingame) CurrentPlayTime += Time::deltaTime();
  });
  WireScoring();
  WireCheckpoints();
}

}  // namespace sg
