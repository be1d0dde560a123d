// The advertisement controller over the house network on the real scene:
// what each load and show outcome reports, that every callback comes from the
// per-step dispatch, the switches, and the impression counts.
#include <gtest/gtest.h>

#include "engine/time/time.h"
#include "game/audio/SoundController.h"
#include "platform/files.h"
#include "platform/services/analytics.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

namespace pads = platform::ads;

// Drives the ads controller by requesting and showing, stepping frames, and comparing what the
// callbacks recorded. The house network's outcome is set through the fixture's settings, and its
// answers wait as flags until a physics step dispatches them, so most tests need frames between a
// call and its check. Answers that need no network, such as a switched-off kind or an already
// loaded video, arrive inside the call instead. Watch chains a request and its show for the
// rewarded tests, while the interstitial and banner tests call the controller directly.
int Lines(const Log::Capture& cap, std::string_view part, LogLevel level) {
  int n = 0;
  for (const auto& l : cap.lines())
    if (l.level == level && l.text.find(part) != std::string::npos) ++n;
  return n;
}

class AdsControllerTest : public MainSceneTest {
 protected:
  // Filled by Watch's callbacks in order of arrival. The vectors keep repeats, so an answer given
  // twice fails the comparison just as a missing one does.
  struct Outcome {
    std::vector<RequestResult> requests;
    std::vector<ShowResult> shows;
    bool outsideStep = false;  // a callback ran outside the physics-step dispatch
  };
  // The usual rewarded sequence: request, show from inside the request's callback.
  void Watch(const std::string& key, Outcome& o) {
    // The key is captured by value because the callback runs after Watch has returned, when a
    // temporary string made from a literal is gone. The outcome is captured by reference, so the
    // caller's object must outlive the frames it steps.
    ads->RequestRewardBasedVideo(key, [this, key, &o](RequestResult r) {
      o.requests.push_back(r);
      if (!Time::inFixedTimeStep()) o.outsideStep = true;
      // A failed request ends the sequence here, which leaves shows empty for the failing cases.
      if (r != RequestResult::Loaded) return;
      ads->ShowRewardBasedVideo(key, [&o](ShowResult s) {
        o.shows.push_back(s);
        if (!Time::inFixedTimeStep()) o.outsideStep = true;
      });
    });
  }
  int Impressions(const char* name) { return LogController::Count(name); }
};

TEST_F(AdsControllerTest, EachLoadAndShowOutcomeReachesTheCallerOnceFromTheDispatch) {
  enum class Player { Watches, ClosesEarly, ClosesAfterReward };
  struct Case {
    const char* what;
    pads::LoadOutcome load;
    Player player;
    std::vector<RequestResult> requests;
    std::vector<ShowResult> shows;
    int frames;
  } cases[] = {
      {"watched to the end", pads::LoadOutcome::Fill, Player::Watches, {RequestResult::Loaded}, {ShowResult::Finished}, 200},
      {"closed early", pads::LoadOutcome::Fill, Player::ClosesEarly, {RequestResult::Loaded}, {ShowResult::Skipped}, 200},
      {"closed on the end card", pads::LoadOutcome::Fill, Player::ClosesAfterReward, {RequestResult::Loaded},
       {ShowResult::Finished}, 200},
      {"load failed", pads::LoadOutcome::Fail, Player::Watches, {RequestResult::Failed}, {}, 200},
      {"no fill", pads::LoadOutcome::NoFill, Player::Watches, {RequestResult::Failed}, {}, 200},
      {"timed out", pads::LoadOutcome::Timeout, Player::Watches, {RequestResult::Failed}, {}, 60 * 9},
  };
  // Each case starts from the state the previous one left, so the checks at the end of the loop,
  // no panel and no current key, also guard the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    houseAds.rewarded = c.load;
    ApplyHouseAds();
    // Zeroed for each case, so the impression check below reads 0 or 1 rather than a running
    // total.
    LogController::ResetCounts();
    Outcome o;
    Watch("GemReward", o);
    EXPECT_TRUE(o.requests.empty()) << "nothing answers inside the call";
    if (c.player == Player::ClosesEarly) {
      ASSERT_TRUE(CloseVideoEarly());
      EXPECT_TRUE(o.shows.empty()) << "the result comes from the next dispatch";
    } else if (c.player == Player::ClosesAfterReward) {
      // Closing after completion still earns the reward: the panel is closed by hand, yet the
      // expected result is Finished, where closing early gives Skipped.
      ASSERT_TRUE(RunUntil([&] { return AdPanel() && AdPanel()->completed(); }, 200));
      AdPanel()->PressClose();
    }
    // The timeout case steps 540 frames instead of 200, as its failure arrives later than the
    // other answers.
    Frames(c.frames);
    EXPECT_EQ(o.requests, c.requests);
    EXPECT_EQ(o.shows, c.shows);
    EXPECT_FALSE(o.outsideStep);
    // An impression counts the video being shown, not watched: the video closed early has one
    // Skipped result and still counts 1, while a failed load counts 0.
    EXPECT_EQ(Impressions("RewardADImpression"), c.shows.empty() ? 0 : 1);
    EXPECT_EQ(AdPanel(), nullptr);
    EXPECT_TRUE(ads->currentRewardBasedVideoKey.empty());
  }
}

TEST_F(AdsControllerTest, NothingIsCalledBackWhilePhysicsStepsStop) {
  Outcome o;
  Watch("GemReward", o);
  Time::SetTimeScale(0);  // no physics steps: the network's answers wait in their flags
  Frames(120);
  // The loaded flag is already set while the request's callback has not run, which separates the
  // network's answer from its dispatch.
  EXPECT_TRUE(ads->rewardBasedVideoLoaded);
  EXPECT_TRUE(o.requests.empty());
  Time::SetTimeScale(1);
  Frames(2);
  EXPECT_EQ(o.requests, std::vector<RequestResult>{RequestResult::Loaded});
  EXPECT_FALSE(o.outsideStep);
}

TEST_F(AdsControllerTest, TwoRequestsOrShowsAtOnceOnlyTheLastCallerHearsAndTheRewardComesOnce) {
  Outcome first, second;
  Watch("GemReward", first);
  Watch("RandomReward", second);
  // The second request replaces the key and the callback of the first, so the first outcome stays
  // empty for good.
  EXPECT_EQ(ads->currentRewardBasedVideoKey, "RandomReward");
  Frames(200);
  EXPECT_TRUE(first.requests.empty());
  EXPECT_TRUE(first.shows.empty());
  EXPECT_EQ(second.requests, std::vector<RequestResult>{RequestResult::Loaded});
  EXPECT_EQ(second.shows, std::vector<ShowResult>{ShowResult::Finished});

  // A show asked twice while the first plays: one video, one answer, to the last caller.
  std::vector<int> heard;
  ads->RequestRewardBasedVideo("GemReward", [&](RequestResult) {
    ads->ShowRewardBasedVideo("GemReward", [&](ShowResult s) { heard.push_back(1 * 10 + static_cast<int>(s)); });
    ads->ShowRewardBasedVideo("GemReward", [&](ShowResult s) { heard.push_back(2 * 10 + static_cast<int>(s)); });
  });
  Frames(200);
  // Tens give the caller, units the result. The second show fails inside its call, 2 * 10 + 0 =
  // 20, and the first hears Finished when the video ends, 1 * 10 + 2 = 12. The refused show must
  // not replace the waiting callback.
  EXPECT_EQ(heard, (std::vector<int>{20, 12})) << "the second show found the video already playing";
  EXPECT_EQ(pads::RewardBasedVideoAd::Instance().showsStarted(), 2) << "one video for each request";
}

TEST_F(AdsControllerTest, SwitchedOffKindsAnswerAtOnceAsSuccessWithoutTheNetwork) {
  AdsController::enableRewardBasedVideo = false;
  int loadsBefore = pads::RewardBasedVideoAd::Instance().loadsStarted();
  std::vector<int> heard;
  ads->RequestRewardBasedVideo("GemReward", [&](RequestResult r) { heard.push_back(static_cast<int>(r)); });
  ads->ShowRewardBasedVideo("GemReward", [&](ShowResult s) { heard.push_back(10 + static_cast<int>(s)); });
  // No frames run before this check, so both answers came inside the calls: Loaded is 1, and
  // Finished is 10 + 2 = 12.
  EXPECT_EQ(heard, (std::vector<int>{1, 12}));
  EXPECT_EQ(pads::RewardBasedVideoAd::Instance().loadsStarted(), loadsBefore);

  heard.clear();
  ASSERT_FALSE(AdsController::enableInterstitial);
  ads->RequestInterstitial("DefaultInterstitial", nullptr);
  EXPECT_FALSE(ads->interstitial) << "no load with interstitials off";
  ads->ShowInterstitial("DefaultInterstitial", [&](ShowResult s) { heard.push_back(static_cast<int>(s)); });
  AdsController::enableInterstitial = true;
  ads->ShowInterstitial("DefaultInterstitial", [&](ShowResult s) { heard.push_back(static_cast<int>(s)); });
  EXPECT_EQ(heard, (std::vector<int>{2, 0})) << "off: Finished; on with nothing loaded: Failed";
  Frames(60);
  EXPECT_EQ(AdPanel(), nullptr);
}

TEST_F(AdsControllerTest, ALoadedVideoIsReportedAtOnceAndUsedUpByItsShow) {
  std::vector<RequestResult> heard;
  ads->RequestRewardBasedVideo("GemReward", [&](RequestResult r) { heard.push_back(r); });
  Frames(60);
  ASSERT_EQ(heard.size(), 1u);
  // The key was cleared by the report: a later show fails, and a new request loads again.
  std::vector<ShowResult> shown;
  ads->ShowRewardBasedVideo("GemReward", [&](ShowResult s) { shown.push_back(s); });
  EXPECT_EQ(shown, std::vector<ShowResult>{ShowResult::Failed});
  // Requested without a report in between: the loaded video answers at once, no new load.
  ads->currentRewardBasedVideoKey = "GemReward";
  int loads = pads::RewardBasedVideoAd::Instance().loadsStarted();
  ads->RequestRewardBasedVideo("GemReward", [&](RequestResult r) { heard.push_back(r); });
  // The second answer is there without a frame stepped, unlike a request that has to load.
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_EQ(pads::RewardBasedVideoAd::Instance().loadsStarted(), loads);
}

TEST_F(AdsControllerTest, InterstitialClosesWithItsButtonAfterTheDelayAndCountsEachDay) {
  AdsController::enableInterstitial = true;
  int day = 1;
  // The clock reads the local day by reference, so changing day moves the date for later
  // impressions.
  LogController::localNow = [&] { return DateTime{2026, 3, day, 12, 0, 0}; };
  platform::analytics::ClearSent();
  std::vector<long long> counts;
  for (int shown = 0; shown < 3; ++shown) {
    // The third show falls on the next day, which restarts the count: 1, 2, then 1.
    if (shown == 2) day = 2;
    ads->RequestInterstitial("DefaultInterstitial", nullptr);
    Frames(60);
    ASSERT_TRUE(ads->IsReadyInterstitial("DefaultInterstitial"));
    ShowResult result = ShowResult::Failed;
    bool heard = false;
    // The second shows with no one waiting: the impression still counts.
    ads->ShowInterstitial("DefaultInterstitial", shown == 1 ? std::function<void(ShowResult)>() : [&](ShowResult r) {
      result = r;
      heard = true;
    });
    ASSERT_NE(AdPanel(), nullptr);
    EXPECT_FALSE(AdPanel()->closeVisible()) << "the close button waits";
    AdPanel()->PressClose();
    EXPECT_NE(AdPanel(), nullptr) << "no closing before the button shows";
    ASSERT_TRUE(RunUntil([&] { return AdPanel()->closeVisible(); }, 120));
    AdPanel()->PressClose();
    Frames(2);
    if (shown != 1) {
      EXPECT_TRUE(heard);
      EXPECT_EQ(result, ShowResult::Finished);
    }
  }
  for (const auto& e : platform::analytics::Sent())
    if (e.name == "InterstitialADImpression") counts.push_back(std::get<long long>(e.params.at(0).value));
  EXPECT_EQ(counts, (std::vector<long long>{1, 2, 1}));
  // The clock's lambda refers to a local of this test, so it must be removed before the test
  // returns.
  LogController::localNow = nullptr;
}

TEST_F(AdsControllerTest, BannerShowsOnlyWithItsSwitchAndHidesWhatever) {
  ASSERT_TRUE(ads->bannerView) << "start-up requested the banner";
  Frames(60);
  ads->ShowBanner();
  // A loaded banner stays hidden while its switch is off; loading and showing are separate.
  EXPECT_FALSE(ads->bannerVisible());
  AdsController::enableBanner = true;
  ads->ShowBanner();
  EXPECT_TRUE(ads->bannerVisible());
  HouseAdPresenter* screen = scene().FindObjectOfType<HouseAdPresenter>();
  ASSERT_TRUE(screen && screen->Banner());
  EXPECT_TRUE(screen->Banner()->activeSelf());
  AdsController::enableBanner = false;
  // Hiding ignores the switch. If it were skipped while banners are off, one already on screen
  // would stay there.
  ads->HideBanner();
  EXPECT_FALSE(ads->bannerVisible());
  EXPECT_FALSE(screen->Banner()->activeSelf());
}

TEST_F(AdsControllerTest, UnitsAreRegisteredOnceAndUnknownKeysFailTheLoad) {
  Log::Capture cap;
  ads->AddUnitId("Banner", "x", "y");
  EXPECT_EQ(Lines(cap, "already registered", LogLevel::Error), 1);
  // Two keys may share one unit; the controller tells requests apart by key.
  EXPECT_EQ(ads->GetUnitId("GameRetryReward"), ads->GetUnitId("GemReward"));
  EXPECT_EQ(ads->GetUnitId("Nope"), "");
  Outcome o;
  Watch("Nope", o);
  Frames(60);
  EXPECT_EQ(o.requests, std::vector<RequestResult>{RequestResult::Failed});
}

TEST_F(AdsControllerTest, TheMusicIsSilentWhileAVideoPlaysAndReturnsAfter) {
  SoundController* sound = SoundController::Instance();
  ASSERT_TRUE(sound && sound->bgmAudioSource);
  ASSERT_FALSE(sound->bgmAudioSource->mute());
  Outcome o;
  Watch("GemReward", o);
  // The panel's appearance marks the start of the video, so the mute is checked during play, not
  // after the request.
  ASSERT_TRUE(RunUntil([&] { return AdPanel() != nullptr; }, 100));
  EXPECT_TRUE(sound->bgmAudioSource->mute());
  ASSERT_TRUE(RunUntil([&] { return !o.shows.empty(); }, 300));
  EXPECT_FALSE(sound->bgmAudioSource->mute());
}

TEST_F(AdsControllerTest, ABrokenSettingsFileIsReportedOnceAndEveryLoadFills) {
  // Drops the settings the fixture put in place, so that the file at the path below is read.
  platform::ads::MobileAds::OverrideSettings(nullptr);
  std::string path = dataDir().string() + "/house_ads.json";
  platform::ads::MobileAds::SetSettingsPath(path);
  struct Case {
    const char* text;
    pads::LoadOutcome rewarded;
    // A top-level load applies to each kind without its own entry: in the second case the banner
    // fills while rewarded times out. A broken file falls back to Fill with a warning.
    bool warns;
  } cases[] = {
      {R"({"rewarded": {"load": "nofill"}})", pads::LoadOutcome::NoFill, false},
      {R"({"load": "timeout", "banner": {"load": "fill"}})", pads::LoadOutcome::Timeout, false},
      {R"({"load": "sometimes"})", pads::LoadOutcome::Fill, true},
      {"{not json", pads::LoadOutcome::Fill, true},
      {R"({"videoSeconds": -4})", pads::LoadOutcome::Fill, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(platform::WriteFileAtomic(path, c.text));
    Log::Capture cap;
    EXPECT_EQ(pads::MobileAds::Settings().rewarded, c.rewarded);
    // Asked a second time on purpose: the outcome must hold, and the single warning counted below
    // shows that the repeat stayed quiet.
    EXPECT_EQ(pads::MobileAds::Settings().rewarded, c.rewarded);
    EXPECT_EQ(Lines(cap, "house ads: ", LogLevel::Warning), c.warns ? 1 : 0) << "reported once, not at every load";
  }
}

}  // namespace
}  // namespace sg::test
