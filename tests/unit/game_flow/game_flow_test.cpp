// The game flow on the real scene: guards, transitions, the continue offer,
// the pause screen and the run counters.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/resources/prefab.h"
#include "engine/resources/resources.h"
#include "engine/time/time.h"
#include "game/ui/RunPresenters.h"
#include "game/world/BlockController.h"
#include "game/world/ObjectScrollController.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

// Drives the game controller of the real main scene and checks the state, popups, counters and log
// events that come out. A typical test starts a run, uses FallAt to bring it to GameOver at a
// chosen distance, then presses buttons on whichever popup is open. Waiting is done in frames
// through Frames and RunUntil, so scene logic moves on only when a test steps it. The log
// counters, the save data and the time scale are reached through static calls, so a test that
// changes the time scale has to set it back.
class GameFlowTest : public MainSceneTest {
 protected:
  // Compares the whole object name and returns the first match in the hierarchy, or null when
  // there is none, so callers check the result before they press it.
  static Button* FindButton(GameObject* root, const char* name) {
    std::vector<Button*> all;
    root->GetComponentsInChildren(all, true);
    for (Button* b : all)
      if (b->gameObject()->name() == name) return b;
    return nullptr;
  }
  // Starts a run and lets the avatar fall at `distance` (it hangs below the
  // track there until the fall check sees it).
  void FallAt(int distance) {
    // Starts a run only from the title, so a test can call FallAt again in a run that was
    // continued. The ASSERT lines here leave only this helper, not the calling test.
    if (gc->gameState.Value() == GameState::Title) gc->GameStart();
    ASSERT_EQ(gc->gameState.Value(), GameState::Ingame);
    // Beside the track, a little above the fall line of that row, not moving.
    float limit = -12.0f * static_cast<float>((distance - 26) / 18) - 36;
    // The integer division gives one step of 12 down for every 18 of distance: for 99, (99 - 26) /
    // 18 is 4, the limit is -84 and the avatar hangs at -80. The extra half keeps z in the middle
    // of the unit, so z 99.5 is read as distance 99.
    PlaceAvatar({30, limit + 4, distance + 0.5f});
    Frames(1);
    // Placed a second time because the frame in between may have moved the avatar. The fall then
    // begins from the exact height and distance.
    PlaceAvatar({30, limit + 4, distance + 0.5f});
    ASSERT_TRUE(RunUntil([&] { return gc->gameState.Value() == GameState::GameOver; }, 600));
  }
  int Results() { return results_; }
  // Subscribes only once, so a test that calls this in a loop does not count a result twice. The
  // count itself is not reset here; a looping test sets results_ to 0.
  void CountResults() {
    if (!sub_) sub_ = gc->onGameResult.Add([this] { ++results_; });
  }
  GamePausePresenter* PauseScreen() { return scene().FindObjectOfType<GamePausePresenter>(); }
  void PressOnPause(const char* button) {
    GamePausePresenter* pause = PauseScreen();
    ASSERT_NE(pause, nullptr);
    Button* b = FindButton(pause->gameObject(), button);
    ASSERT_NE(b, nullptr) << button;
    b->Press();
  }

  int results_ = 0;
  // Its callback writes to results_. Members are destroyed in reverse order, so the subscription,
  // declared last, goes before the counter.
  Subscription sub_;
};

TEST_F(GameFlowTest, StartActsOnlyOnTheTitleWithTheModelLoaded) {
  struct Case {
    GameState state;
    bool expectRun;
  } cases[] = {{GameState::Shop, false}, {GameState::Option, false}, {GameState::GameOver, false},
               {GameState::Title, true}};
  for (const Case& c : cases) {
    // The state is written directly, without the method that normally leads there. Title stands
    // last because its start succeeds and leaves the controller in Ingame.
    gc->gameState = c.state;
    int starts = 0;
    Subscription s = gc->onStartGame.Add([&] { ++starts; });
    gc->GameStart();
    EXPECT_EQ(gc->gameState.Value() == GameState::Ingame, c.expectRun) << static_cast<int>(c.state);
    EXPECT_EQ(starts, c.expectRun ? 1 : 0);
    // The callback holds a reference to this pass's local counter, so it is removed before the
    // counter goes out of scope.
    s.Dispose();
  }
  // One play for four calls: the three refused starts must not be logged as plays.
  EXPECT_EQ(LogController::Count("Total_Play"), 1);
}

TEST_F(GameFlowTest, StartWaitsForTheAvatarModel) {
  GameSaveFile::Data().currentAvatarTID = 9;  // a model change begins at the next step
  // The steps let the controller notice the new avatar number. Without them the old model would
  // still count as loaded and GameStart would succeed.
  Frames(2);
  ASSERT_FALSE(player->LoadedCharacter());
  gc->GameStart();
  EXPECT_EQ(gc->gameState.Value(), GameState::Title);
  ASSERT_TRUE(RunUntil([&] { return player->LoadedCharacter(); }, 120));
  gc->GameStart();
  EXPECT_EQ(gc->gameState.Value(), GameState::Ingame);
}

TEST_F(GameFlowTest, ContinueIsOfferedFromDistanceOneHundred) {
  CountResults();
  FallAt(99);
  EXPECT_EQ(gc->CurrentPlayerDistance, 99);
  EXPECT_EQ(OpenPopup(), nullptr) << "no offer below the minimum distance";
  Frames(50);  // 0.83 s: the result waits a whole real second
  EXPECT_EQ(Results(), 0);
  // 50 + 12 frames are 62, about 1.03 s at 60 frames a second, just past the one second wait. The
  // two checks together enclose the delay from both sides.
  Frames(12);
  EXPECT_EQ(Results(), 1);
  EXPECT_EQ(gc->gameState.Value(), GameState::GameOver) << "the result never changes the state";
  EXPECT_FALSE(gc->canShowInterstitial);
}

TEST_F(GameFlowTest, FinishedVideoLeadsToTheContinueAndOnlyOnce) {
  CountResults();
  FallAt(100);
  GamePopup* offer = OpenPopup();
  ASSERT_NE(offer, nullptr);
  ASSERT_TRUE(offer->okButton);
  // The press only requests the video. The loading panel covers the time until it ends, and the
  // continue state is reached some frames later, which is why the test waits for the state and not
  // for a fixed time.
  offer->okButton->Press();
  EXPECT_TRUE(GameController::IsVisibleLoadingPanel());
  ASSERT_TRUE(RunUntil([&] { return gc->gameState.Value() == GameState::GameContinueStandBy; }, 300));
  EXPECT_FALSE(GameController::IsVisibleLoadingPanel());
  // The one continue of the run is spent as soon as the video is finished, before the player
  // presses the continue button.
  EXPECT_EQ(gc->RetryCount, 0);
  EXPECT_FALSE(player->isDie.Value());
  EXPECT_EQ(LogController::Count("Continue_Count"), 1);
  // Hovering above the nearest ground piece, the distance does not move.
  int frozen = gc->CurrentPlayerDistance;
  GameObject* ground = gc->GetNeareastGround();
  ASSERT_NE(ground, nullptr);
  EXPECT_NEAR(player->transform()->position().y, ground->transform()->position().y + 10, 0.5f);
  // Moves the avatar 40 forward by hand. If the distance still followed the position in the
  // standby state, it would now differ clearly from the value taken before.
  player->transform()->SetPosition(player->transform()->position() + Vector3{0, 0, 40});
  Frames(30);
  EXPECT_EQ(gc->CurrentPlayerDistance, frozen);
  EXPECT_EQ(gc->gameState.Value(), GameState::GameContinueStandBy);

  Button* go = Finder::Find<Button>("Canvas_Ui/GameContinue/ContinueButton");
  ASSERT_NE(go, nullptr);
  go->Press();
  EXPECT_EQ(gc->gameState.Value(), GameState::Ingame);
  // Read straight after the press with no frame in between, before physics can change the speed.
  EXPECT_NEAR(player->MyRigidbody()->velocity().z, gc->boosterSpeedForGameContinue, 1e-3);

  // The second fall of the run, far along: no offer any more.
  FallAt(400);
  EXPECT_EQ(OpenPopup(), nullptr);
  // The total is exactly 1 because the first fall ended in a continue and raised no result. Only
  // the second fall counts.
  ASSERT_TRUE(RunUntil([&] { return Results() == 1; }, 90));
  EXPECT_FALSE(gc->canShowInterstitial) << "a watched video shows no interstitial";
}

TEST_F(GameFlowTest, FailedVideoRequestKeepsTheOfferOpenForAnotherTry) {
  CountResults();
  houseAds.rewarded = platform::ads::LoadOutcome::Fail;
  // The outcome set in houseAds is handed over by this call, so it follows each change and comes
  // before the press that requests a video.
  ApplyHouseAds();
  FallAt(150);
  GamePopup* offer = OpenPopup();
  ASSERT_NE(offer, nullptr);
  offer->okButton->Press();
  Frames(60);
  EXPECT_FALSE(GameController::IsVisibleLoadingPanel());
  // The same popup object must still be open, not a new one, because the second press below goes
  // through the old pointer.
  EXPECT_EQ(OpenPopup(), offer);
  EXPECT_EQ(gc->gameState.Value(), GameState::GameOver);
  // A second press tries again (and now the video loads and plays).
  houseAds.rewarded = platform::ads::LoadOutcome::Fill;
  ApplyHouseAds();
  offer->okButton->Press();
  ASSERT_TRUE(RunUntil([&] { return gc->gameState.Value() == GameState::GameContinueStandBy; }, 300));
  EXPECT_EQ(Results(), 0);
}

TEST_F(GameFlowTest, RefusedOrSkippedOfferShowsTheResultAndAnInterstitialLater) {
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "skipped video" : "cancel");
    CountResults();
    // The subscription from the first pass is still in place, so only the counter starts again.
    // Both passes share one scene, and the second starts from the title where the first ended.
    results_ = 0;
    FallAt(120);
    GamePopup* offer = OpenPopup();
    ASSERT_NE(offer, nullptr);
    if (skip) {
      offer->okButton->Press();
      ASSERT_TRUE(CloseVideoEarly());
      ASSERT_TRUE(RunUntil([&] { return Results() == 1; }, 300));
    } else {
      ASSERT_TRUE(offer->cancelButton);
      offer->cancelButton->Press();
      // Cancel raises the result inside the press itself, so no frames are run first. The skipped
      // video needs waiting, as its end is reported later.
      EXPECT_EQ(Results(), 1);
    }
    EXPECT_TRUE(gc->canShowInterstitial);
    Frames(30);
    GamePopup* result = OpenPopup();
    ASSERT_NE(result, nullptr);
    result->okButton->Press();  // back to the title
    // Going back to the title uses up the permission even though no interstitial appears.
    // Otherwise it would carry over into the next run.
    EXPECT_FALSE(gc->canShowInterstitial);
    EXPECT_EQ(AdPanel(), nullptr) << "interstitials are switched off: the request finishes at once";
    EXPECT_EQ(LogController::Count("InterstitialADImpression"), 0);
    EXPECT_FALSE(GameController::IsVisibleLoadingPanel());
    EXPECT_EQ(gc->gameState.Value(), GameState::Title);
    // Gives the closing result popup time to go, so that OpenPopup in the next pass finds the new
    // offer.
    Frames(30);
  }
}

TEST_F(GameFlowTest, PauseOpensOneScreenAndResumeRestoresTime) {
  gc->GameStart();
  gc->GamePause();
  // The second call comes before any frame has run, so the guard against a second screen must
  // already hold then.
  gc->GamePause();
  Frames(1);
  std::vector<GamePausePresenter*> screens;
  scene().FindObjectsOfType(screens);
  EXPECT_EQ(screens.size(), 1u);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  PressOnPause("Button_CONTINUE");
  EXPECT_EQ(Time::timeScale(), 1.0f);
  // Resume outside a run leaves the time scale alone.
  Time::SetTimeScale(0.5f);
  gc->gameState = GameState::Shop;
  gc->GameResume();
  EXPECT_EQ(Time::timeScale(), 0.5f);
  // The time scale is static and outlives this test; left at 0.5 it would slow whatever runs next.
  Time::SetTimeScale(1);
}

TEST_F(GameFlowTest, RestartKeepsTheRunTotalsAndRefillsTheRetries) {
  gc->GameStart();
  Frames(30);
  // Values other than zero are written to the counters so that a reset would show. The retry count
  // goes to 0 instead, because the restart has to fill it up again.
  gc->gemCount = 7;
  gc->TotalComboCount = 3;
  gc->TotalFlyGemBonus = 40;
  gc->RetryCount = 0;
  float played = gc->CurrentPlayTime;
  ASSERT_GT(played, 0);
  int notified = 0;
  Subscription s = gc->gameState.Subscribe([&](const GameState&) { ++notified; });
  // Set back after subscribing, so a call made by Subscribe itself is not counted as the restart's
  // notification.
  notified = 0;
  gc->GamePause();
  Frames(1);
  PressOnPause("Button_RESTART");
  EXPECT_EQ(notified, 1) << "restart notifies Ingame again";
  EXPECT_EQ(gc->gameState.Value(), GameState::Ingame);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(gc->RetryCount, gc->defaultRetryCount);
  EXPECT_EQ(gc->gemCount, 7);
  EXPECT_EQ(gc->TotalComboCount, 3);
  EXPECT_EQ(gc->TotalFlyGemBonus, 40);
  // The play time goes on from the earlier value rather than from 0, and may have grown by the
  // restart, hence "at least".
  EXPECT_GE(gc->CurrentPlayTime, played);
  EXPECT_NEAR(player->transform()->position().z, 0, 1e-3);
  // With Z frozen the avatar could not move along the track. GotoTitle sets this constraint, so a
  // restart has to leave the avatar without it.
  EXPECT_FALSE(HasAny(player->MyRigidbody()->constraints(), RigidbodyConstraints::FreezePositionZ));
}

TEST_F(GameFlowTest, GotoTitleClearsTheRunFromAnyScreen) {
  gc->GameStart();
  Frames(20);
  gc->gemCount = 5;
  gc->BestComboCount = 4;
  // Put into Option by hand to show that the way back also clears a run when the current state is
  // not Ingame.
  gc->gameState = GameState::Option;
  gc->GotoTitle();
  EXPECT_EQ(gc->gameState.Value(), GameState::Title);
  EXPECT_EQ(gc->gemCount, 0);
  EXPECT_EQ(gc->BestComboCount, 0);
  EXPECT_EQ(gc->CurrentPlayerDistance, 0);
  EXPECT_TRUE(HasAny(player->MyRigidbody()->constraints(), RigidbodyConstraints::FreezePositionZ));
  EXPECT_NEAR(player->transform()->position().y, 1, 1e-3);
}

TEST_F(GameFlowTest, BackKeyAsksToQuitOnTheTitleAndPausesARun) {
  PlayInput("0 back");
  Frames(2);
  GamePopup* quit = OpenPopup();
  ASSERT_NE(quit, nullptr);
  // The popup's cancel button carries the back key now.
  PlayInput("0 back");
  // Waits for the quit popup to close, so the next back key reaches the run and not the popup.
  Frames(40);
  EXPECT_EQ(OpenPopup(), nullptr);
  gc->GameStart();
  PlayInput("0 back");
  Frames(2);
  EXPECT_NE(PauseScreen(), nullptr);
  EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(GameFlowTest, ReturningFromTheBackgroundPausesOnlyARun) {
  scene().BroadcastApplicationPause(false);
  EXPECT_EQ(PauseScreen(), nullptr);
  gc->GameStart();
  scene().BroadcastApplicationPause(true);
  EXPECT_EQ(PauseScreen(), nullptr);
  // True reports going to the background and false the return. The pause screen opens on the
  // return, and only if a run is in progress: the same call on the title above opened nothing.
  scene().BroadcastApplicationPause(false);
  EXPECT_NE(PauseScreen(), nullptr);
}

TEST_F(GameFlowTest, AFlightLeftThroughThePauseScreenPaysNothingInTheNextRun) {
  gc->GameStart();
  Frames(20);
  // Flight is switched on by hand, and the 40 frames after it let the bonus grow past 20. Without
  // that check the zero totals at the end would prove nothing.
  gc->FlyMode = true;  // launched from a slope
  gc->CurrentFlyTime = 0;
  Frames(40);
  ASSERT_GT(gc->CurrentFlyGemBonus, 20);
  gc->GamePause();
  Frames(1);
  PressOnPause("Button_MAIN MANU");
  ASSERT_EQ(gc->gameState.Value(), GameState::Title);
  EXPECT_FALSE(gc->FlyMode);
  // The avatar set back on the start block touches its deck.
  Frames(60);
  GameObject* start = gc->startBlock.get();
  ASSERT_NE(start, nullptr);
  // The landing is raised by hand on the start block, so the test does not depend on physics
  // producing the contact. A bonus left over from the flight would be paid here.
  Collision landing;
  landing.gameObject = start;
  landing.transform = start->transform();
  player->onCollisionEnterDeck.Invoke(landing);
  gc->GameStart();
  EXPECT_EQ(gc->TotalFlyGemBonus, 0);
  EXPECT_EQ(gc->CurrentFlyGemBonus, 0);
}

TEST_F(GameFlowTest, TheStartRampLevelsOutOnTheTitleAfterARunUsedTheBooster) {
  GameObject* ramp = Finder::Find("Block Start");
  ASSERT_NE(ramp, nullptr);
  // Euler angles can come back in the range 0 to 360. A ramp at 350 is read as -10, so it can be
  // compared with the signed angles in the controller.
  auto pitch = [&] {
    float x = ramp->transform()->eulerAngles().x;
    return x > 180 ? x - 360 : x;
  };
  GameSaveFile::Data().boosterCount = 1;
  // The ramp turns over several frames, so each change of the booster count is followed by 45
  // frames before the angle is read.
  Frames(45);
  EXPECT_NEAR(pitch(), gc->boosterStartBlockAngleX, 0.1f);
  gc->GameStart();
  Frames(5);
  GameSaveFile::Data().boosterCount = 0;  // used up in the run
  Frames(5);
  gc->GotoTitle();
  Frames(45);
  EXPECT_NEAR(pitch(), gc->defaultStartBlockAngleX, 0.1f);
  // And it tilts again for the next booster bought on the title.
  GameSaveFile::Data().boosterCount = 2;
  Frames(45);
  EXPECT_NEAR(pitch(), gc->boosterStartBlockAngleX, 0.1f);
}

TEST_F(GameFlowTest, ACheckpointIsReportedOnceEvenAcrossAContinue) {
  ASSERT_NE(gc->blockController.get(), nullptr);
  const std::vector<int>& checkpoints = gc->blockController->checkpointDifficultyList;
  ASSERT_FALSE(checkpoints.empty());
  float range = gc->blockController->scrollController->rangePerDifficulty;
  // Built from the controller's own list so that it follows tuning changes. With a first
  // checkpoint of 5 and a range of 100 it would be 530, which is 30 past the border and inside the
  // level.
  int distance = static_cast<int>(static_cast<float>(checkpoints[0]) * range) + 30;
  FallAt(distance);
  EXPECT_EQ(LogController::Count("archieve_checkPoint_01"), 1);
  GamePopup* offer = OpenPopup();
  ASSERT_NE(offer, nullptr);
  offer->okButton->Press();
  ASSERT_TRUE(RunUntil([&] { return gc->gameState.Value() == GameState::GameContinueStandBy; }, 300));
  Frames(5);
  gc->GameContinue();
  // Going on within the checkpoint's level.
  PlaceAvatar({0, player->transform()->position().y, static_cast<float>(distance)});
  // Enough frames for the distance check to run again at the same place, where a checkpoint
  // forgotten by the continue would be reported a second time.
  Frames(10);
  EXPECT_EQ(LogController::Count("archieve_checkPoint_01"), 1) << "the continue is not a new checkpoint";
}

TEST_F(GameFlowTest, AClosingPopupNoLongerActsOnAnyPress) {
  CountResults();
  FallAt(150);
  GamePopup* offer = OpenPopup();
  ASSERT_NE(offer, nullptr);
  offer->okButton->Press();
  ASSERT_TRUE(RunUntil([&] { return gc->gameState.Value() == GameState::GameContinueStandBy; }, 300));
  // The offer is in its closing animation: neither its cancel nor the back key ends the paid-for run.
  ASSERT_TRUE(offer->gameObject()->activeInHierarchy());
  offer->cancelButton->Press();
  PlayInput("0 back");
  Frames(3);
  EXPECT_EQ(Results(), 0);
  EXPECT_EQ(gc->gameState.Value(), GameState::GameContinueStandBy);
}

TEST_F(GameFlowTest, WithoutTheOfferPopupTheRunGoesToItsResult) {
  CountResults();
  // A design without its popup component: the offer cannot be made.
  auto broken = Prefab::FromJson(nlohmann::json::parse(R"({"name": "GamePopup_TwoButton"})"),
                                 "Prefabs_UI/GamePopup_TwoButton");
  ASSERT_NE(broken, nullptr);
  // The broken design goes into the resource cache under the type and path used for the offer, so
  // the controller gets it in place of the shipped one.
  Resources::detail::Store(typeid(Prefab), "Prefabs_UI/GamePopup_TwoButton", broken);
  Log::Capture log;
  FallAt(150);
  // Runs even if FallAt failed, because its ASSERT leaves only the helper. The broken design must
  // not stay cached for later tests.
  Resources::ClearCache();
  EXPECT_EQ(Results(), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "GameController: the continue offer could not be shown; going to the result"));
}

TEST_F(GameFlowTest, TheRestartDoesNotReplayTheAvatarsRunStart) {
  gc->GameStart();
  Frames(30);
  gc->GamePause();
  Frames(1);
  // Capturing starts after the first GameStart, so the message of the real run start is not caught
  // and only one caused by the restart would count.
  Log::Capture log;
  PressOnPause("Button_RESTART");
  Frames(2);
  EXPECT_FALSE(log.Contains("Player, GameState, Ingame"));
}

TEST_F(GameFlowTest, TheShopOpensOnTheWornAvatarUnlessOneIsNamed) {
  GameSaveFile::Data().currentAvatarTID = 4;
  // 0 names no avatar, so the selection falls back to the worn one in the save, here 4. The call
  // with 7 below must win over that same save.
  gc->GotoShop(0);
  EXPECT_EQ(ShopPresenter::selectedAvatarTID, 4);
  EXPECT_EQ(gc->gameState.Value(), GameState::Shop);
  // Left by its close button (one shop at a time: another GotoShop waits until it is gone).
  Frames(2);
  ASSERT_NE(scene().FindObjectOfType<ShopPresenter>(), nullptr);
  scene().FindObjectOfType<ShopPresenter>()->PressClose();
  Frames(60);
  gc->GotoShop(7);
  EXPECT_EQ(ShopPresenter::selectedAvatarTID, 7);
}

}  // namespace
}  // namespace sg::test
