// The rewarded offers on the title (the video every few plays, the community page
// reward) and the two ad components beside the controller: the self-loading
// interstitial and the in-house wrapper.
#include <gtest/gtest.h>

#include "engine/app/application.h"
#include "game/services/AdNetworkManager.h"
#include "game/services/RemoteConfigController.h"
#include "game/services/RewardOffers.h"
#include "platform/services/house_ads.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

// Both helpers search the loaded scene, so the tests drive the presenters that the scene holds,
// not ones they build.
class OffersTest : public MainSceneTest {
 protected:
  RandomRewardPresenter* Random() { return scene().FindObjectOfType<RandomRewardPresenter>(); }
  FacebookPresenter* Social() { return scene().FindObjectOfType<FacebookPresenter>(); }
};

TEST_F(OffersTest, TheVideoOfferShowsOnEveryThirdPlayUntilTaken) {
  RandomRewardPresenter* offer = Random();
  ASSERT_TRUE(offer && offer->root);
  // A reference to the live save data: setting playCount here is what the presenter sees on its
  // next frame.
  auto& data = GameSaveFile::Data();
  struct Step {
    int playCount;
    // Play 0 is a multiple of 3 as well, yet must not offer; the first offer comes at 3.
    bool shown;
  } steps[] = {{0, false}, {1, false}, {2, false}, {3, true}};
  for (const Step& s : steps) {
    data.playCount = s.playCount;
    Frames(2);
    EXPECT_EQ(offer->root->activeSelf(), s.shown) << s.playCount;
  }
  // Taken at play 3 (rewarded videos off: paid at once, without a video).
  AdsController::enableRewardBasedVideo = false;
  int gems = data.gemCount;
  // With the videos off, the payment, the stored play count and the hiding all happen inside this
  // call, so no frames are run before the checks.
  offer->OnRewardButton();
  EXPECT_EQ(data.gemCount, gems + 1000);
  EXPECT_EQ(static_cast<int>(data.randomRewardPlayCount), 3);
  EXPECT_FALSE(offer->root->activeSelf());
  EXPECT_EQ(LogController::Count("Watch_RandomAD"), 1);
  // Having been taken at 3, the offer stays hidden at 4 and 5 and returns at the next multiple, 6.
  for (const Step& s : {Step{4, false}, Step{5, false}, Step{6, true}}) {
    data.playCount = s.playCount;
    Frames(2);
    EXPECT_EQ(offer->root->activeSelf(), s.shown) << s.playCount;
  }
  // A condition value below one never offers (and never divides by zero).
  GameRemoteConfig::randomAdsConditionValue = 0;
  // Play 6 after a reward at 3 was offered just above, so only the condition value of 0 can turn
  // it down.
  EXPECT_FALSE(RandomRewardPresenter::Offered(6, 3));
  // The value is static and would carry over into later tests, so it is put back.
  GameRemoteConfig::randomAdsConditionValue = 3;
}

TEST_F(OffersTest, TheVideoOfferPaysOnlyForAVideoWatchedToTheEndAndOnce) {
  auto& data = GameSaveFile::Data();
  data.playCount = 3;
  Frames(2);
  RandomRewardPresenter* offer = Random();
  int gems = data.gemCount;
  houseAds.rewarded = platform::ads::LoadOutcome::NoFill;
  ApplyHouseAds();
  offer->OnRewardButton();
  Frames(60);
  EXPECT_EQ(data.gemCount, gems) << "no fill: nothing";
  // A failed load must also take the loading panel down, or it would stay over the title.
  EXPECT_FALSE(GameController::IsVisibleLoadingPanel());
  houseAds.rewarded = platform::ads::LoadOutcome::Fill;
  ApplyHouseAds();
  offer->OnRewardButton();
  offer->OnRewardButton();  // a second press while the first is under way
  ASSERT_TRUE(RunUntil([&] { return AdPanel() != nullptr; }, 60));
  // A third press, now with the ad on screen. All three presses together must lead to one payment
  // of 1000.
  offer->OnRewardButton();
  ASSERT_TRUE(RunUntil([&] { return AdPanel() == nullptr; }, 200));
  Frames(5);
  EXPECT_EQ(data.gemCount, gems + 1000) << "one video, one reward";
  EXPECT_EQ(LogController::Count("Watch_RandomAD"), 1);
}

TEST_F(OffersTest, TheCommunityRewardWaitsItsIntervalOnTheUtcClock) {
  FacebookPresenter* social = Social();
  ASSERT_TRUE(social && social->notice);
  int64_t now = 638000000000000000LL;
  // Captures `now` by reference, so adding to the variable later moves the presenter's clock. The
  // hook is static and is cleared at the end, before `now` goes out of scope.
  FacebookPresenter::utcNowForTests = [&] { return now; };
  std::vector<std::string> opened;
  Subscription sub = Application::urlOpened().Add([&](const std::string& url) { opened.push_back(url); });
  // Declared after `opened` and `sub`, so it is destroyed first and the handler is gone before the
  // vector it writes to. It also runs when a check leaves the test early.
  struct Unsubscribe {
    Subscription& s;
    ~Unsubscribe() { s.Dispose(); }
  } unsubscribe{sub};  // the event outlives the test
  auto& data = GameSaveFile::Data();
  Frames(2);
  EXPECT_TRUE(social->notice->activeSelf()) << "a fresh save: available at once";
  int gems = data.gemCount;
  social->OnButton();
  EXPECT_EQ(data.gemCount, gems + 1000);
  EXPECT_EQ(data.facebookRewardUtcTick, now + 345600LL * 10000000LL);
  Frames(2);
  EXPECT_FALSE(social->notice->activeSelf());
  social->OnButton();  // within the interval: the page opens, no gems
  EXPECT_EQ(data.gemCount, gems + 1000);
  // Moves the clock by exactly the interval stored above, so the reward must be back at the very
  // tick saved, not one later.
  now += 345600LL * 10000000LL;
  Frames(2);
  EXPECT_TRUE(social->notice->activeSelf());
  // Both presses count as clicks and both open the page, though only the first one paid.
  EXPECT_EQ(LogController::Count("click_FB"), 2);
  EXPECT_EQ(opened, (std::vector<std::string>{social->url, social->url}));
  // Only web links open.
  social->url = "intent://evil";
  social->OnButton();
  EXPECT_EQ(opened.size(), 2u);
  FacebookPresenter::utcNowForTests = nullptr;
}

TEST_F(OffersTest, TheSelfLoadingInterstitialShowsWhenLoadedAndRequestsOnlyOnceAtATime) {
  GameObject* go = GameObject::Create("AutoAd");
  // Kept inactive while the components are added, so that the unit id and the subscriptions are in
  // place before enabling starts the first request.
  go->SetActive(false);
  AutoInterstitial* ad = go->AddComponent<AutoInterstitial>();
  AutoInterstitialLoading* loading = go->AddComponent<AutoInterstitialLoading>();
  ASSERT_TRUE(ad && loading);
  ad->unitAdIdForAOS = "house-android-interstitial";
  int requests = 0, loaded = 0, closed = 0, failed = 0;
  Subscription s1 = ad->onRequest.Add([&] { ++requests; });
  Subscription s2 = ad->onAdLoaded.Add([&](const Component*, const std::string&) { ++loaded; });
  Subscription s3 = ad->onAdClosed.Add([&](const Component*, const std::string&) { ++closed; });
  Subscription s4 = ad->onFailedToLoad.Add([&](const Component*, const std::string&) { ++failed; });
  go->SetActive(true);  // wakes on enable
  // Enabling has already made a request, so this one is ignored and the count stays at 1.
  ad->RequestInterstitial();
  EXPECT_EQ(requests, 1) << "one object at a time";
  ASSERT_TRUE(RunUntil([&] { return AdPanel() != nullptr; }, 60)) << "shown as soon as loaded";
  EXPECT_EQ(loaded, 1);
  // The close button appears only after the ad has been up for a while, so the test waits for it
  // before pressing.
  ASSERT_TRUE(RunUntil([&] { return AdPanel()->closeVisible(); }, 120));
  AdPanel()->PressClose();
  Frames(2);
  EXPECT_EQ(closed, 1);
  // Closing lets go of the ad object, which is what allows the next request to go through.
  EXPECT_FALSE(ad->interstitial);
  houseAds.interstitial = platform::ads::LoadOutcome::Fail;
  ApplyHouseAds();
  ad->RequestInterstitial();
  EXPECT_EQ(requests, 2) << "after it closed, a new one";
  Frames(60);
  EXPECT_EQ(failed, 1);
  // A failed load releases the object too, so it doesn't block later requests.
  EXPECT_FALSE(ad->interstitial);
}

TEST_F(OffersTest, TheInHouseWrapperCallsBackPerRequest) {
  AdNetworkManager& m = AdNetworkManager::Instance();
  m.InitializeWithTestAD();
  EXPECT_TRUE(m.isTestMode());
  EXPECT_EQ(m.MakeRequest().testDevices.size(), 2u);
  EXPECT_EQ(m.MakeRequest().testDevices.front(), "SIMULATOR");
  // Nothing loaded: a show does nothing and no callback follows.
  int closedCount = 0;
  double rewarded = 0;
  m.ShowRewardAD([&] { ++closedCount; }, [&](double a) { rewarded += a; });
  Frames(30);
  EXPECT_EQ(closedCount, 0);
  EXPECT_EQ(AdPanel(), nullptr);
  std::vector<AdNetworkManager::EResult> loads;
  // No sample unit off Android and iOS: the given unit id is used.
  m.RequestRewardAD([&](AdNetworkManager::EResult r, const AdNetworkManager::FailureData*) { loads.push_back(r); },
                    "house-android-rewarded");
  Frames(60);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0], AdNetworkManager::EResult::Success);
  // Noted before the second request, so that an unchanged count proves the loaded video was
  // reused.
  int loadsStarted = platform::ads::RewardBasedVideoAd::Instance().loadsStarted();
  m.RequestRewardAD([&](AdNetworkManager::EResult r, const AdNetworkManager::FailureData*) { loads.push_back(r); },
                    "house-android-rewarded");
  // No frames run in between: the callback comes inside the call itself.
  EXPECT_EQ(loads.size(), 2u) << "the same loaded unit answers at once";
  EXPECT_EQ(platform::ads::RewardBasedVideoAd::Instance().loadsStarted(), loadsStarted);
  m.ShowRewardAD([&] { ++closedCount; }, [&](double a) { rewarded += a; });
  ASSERT_TRUE(RunUntil([&] { return closedCount == 1; }, 200));
  // The wait above ends at the close, so the reward must have been reported by then.
  EXPECT_GT(rewarded, 0);
  // The manager is a single instance shared by the whole process, so it is cleared for the tests
  // that follow.
  m.Clear();
}

}  // namespace
}  // namespace sg::test
