// One whole session on the real scene with the house ads, pressed with
// touches: a run, a fall, the continue video watched to the end, the second
// fall, the result; then the title's video offer closed early (no gems) and
// watched (gems). The analytics file holds the session's events in order and
// the report tool reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/localization/GameLanguage.h"
#include "game/services/RemoteConfigController.h"
#include "game/services/RewardOffers.h"
#include "game/util/Format.h"
#include "platform/files.h"
#include "platform/services/analytics.h"
#include "game/ui/GameResultPresenter.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

class AdsSessionTest : public MainSceneTest {
 protected:
  void Tap(GameObject* go) {
    ASSERT_NE(go, nullptr);
    ASSERT_TRUE(go->activeInHierarchy()) << go->name();
    auto* rt = dynamic_cast<RectTransform*>(go->transform());
    Canvas* canvas = rt ? rt->canvas() : nullptr;
    ASSERT_NE(canvas, nullptr);
    Rect r = canvas->CanvasToScreen(rt->CanvasRect());
    Vector2 p{r.x + r.width / 2, r.y + r.height / 2};
    PlayInput(Format("0 touch_down 0 {0} {1}\n2 touch_up 0 {0} {1}\n", p.x, p.y).c_str());
    Frames(4);
  }
  void FallAt(int distance) {
    float limit = -12.0f * static_cast<float>((distance - 26) / 18) - 36;
    for (int i = 0; i < 2; ++i) {
      PlaceAvatar({30, limit + 4, distance + 0.5f});
      Frames(1);
    }
    ASSERT_TRUE(RunUntil([&] { return gc->gameState.Value() == GameState::GameOver; }, 600));
  }
  std::vector<nlohmann::json> FileLines() {
    // Read as the game reads: after the file's queued writes.
    std::istringstream in(platform::ReadFile((dataDir() / "analytics.jsonl").string()).value_or(""));
    std::vector<nlohmann::json> out;
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }
};

TEST_F(AdsSessionTest, RunContinueVideoResultAndTheTitleOfferLeaveTheirEventsInOrder) {
  houseAds.videoSeconds = 3;
  ApplyHouseAds();
  // The run, started with the title's button.
  Tap(Finder::Find("Canvas_Ui/Main_Ui/UnderUi/Root/Start (1)"));
  ASSERT_EQ(gc->gameState.Value(), GameState::Ingame);
  FallAt(150);
  GamePopup* offer = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (offer = OpenPopup()) != nullptr; }, 30));
  Frames(30);  // the popup's opening animation
  Tap(offer->okButton->gameObject());
  // The video plays to its end: no gems were promised here, only the continue.
  ASSERT_TRUE(RunUntil([&] { return AdPanel() != nullptr; }, 120));
  HouseAdPanel* video = AdPanel();
  EXPECT_TRUE(video->rewarded);
  EXPECT_FALSE(video->creative().name.empty());
  ASSERT_TRUE(RunUntil([&] { return video->completed(); }, 60 * 4));
  ASSERT_TRUE(RunUntil([&] { return gc->gameState.Value() == GameState::GameContinueStandBy; }, 120));
  Frames(40);  // the continue button's entrance
  Tap(Finder::Find("Canvas_Ui/GameContinue/ContinueButton"));
  ASSERT_EQ(gc->gameState.Value(), GameState::Ingame);
  FallAt(400);
  EXPECT_EQ(OpenPopup(), nullptr) << "one continue per run";
  GameResultPresenter* result = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (result = scene().FindObjectOfType<GameResultPresenter>()) != nullptr; }, 240))
      << "the result";
  Frames(30);
  Tap(result->gotoTitleButton->gameObject());
  ASSERT_EQ(gc->gameState.Value(), GameState::Title);

  // The title's video offer, on the third play.
  GameSaveFile::Data().playCount = 3;
  Frames(60);  // the result popup's closing and the title's entrance
  GameObject* randomOffer = Finder::Find("Canvas_Ui/Main_Ui/RewardOffers/RandomOffer");
  ASSERT_NE(randomOffer, nullptr);
  ASSERT_TRUE(randomOffer->activeSelf());
  int gems = GameSaveFile::Data().gemCount;
  // Closed early: the panel says there is no reward, and there is none.
  Tap(Finder::Find("Canvas_Ui/Main_Ui/RewardOffers/RandomOffer/Button"));
  ASSERT_TRUE(RunUntil([&] { return AdPanel() != nullptr; }, 120));
  Frames(30);
  Tap(AdPanel()->closeButton->gameObject());
  ASSERT_TRUE(AdPanel()->confirming());
  Tap(AdPanel()->closeAnywayButton->gameObject());
  Frames(10);
  EXPECT_EQ(AdPanel(), nullptr);
  EXPECT_EQ(GameSaveFile::Data().gemCount, gems);
  EXPECT_TRUE(randomOffer->activeSelf()) << "the offer stays for another try";
  EXPECT_FALSE(GameController::IsVisibleLoadingPanel());
  // Watched: the gems, the popup, and the offer goes away.
  Tap(Finder::Find("Canvas_Ui/Main_Ui/RewardOffers/RandomOffer/Button"));
  ASSERT_TRUE(RunUntil([&] { return AdPanel() != nullptr; }, 120));
  ASSERT_TRUE(RunUntil([&] { return AdPanel() == nullptr; }, 60 * 5));
  Frames(3);
  EXPECT_EQ(GameSaveFile::Data().gemCount, gems + GameRemoteConfig::randomAdsRewardAmount);
  EXPECT_FALSE(randomOffer->activeSelf());
  ASSERT_NE(OpenPopup(), nullptr);
  EXPECT_EQ(OpenPopup()->text->text(), GameLanguage::GetText("Reward_Desc"));

  // The session's events in the file, in order (attribution events by their token).
  auto tok = [](const char* op) { return "attribution:" + LogController::Token(op); };
  // The dispatch answers the caller first and then counts the impression.
  std::vector<std::string> expected = {
      tok("login_Google"), "analytics:login_Google",  // the sign-in at start-up
      "analytics:count_launch_app_1",
      tok("Total_Play"), "analytics:Total_Play",
      tok("Continue_Count"), "analytics:Continue_Count",
      "analytics:RewardADImpression#1",
      "analytics:RewardADImpression#2",
      tok("Watch_RandomAD"), "analytics:Watch_RandomAD",
      "analytics:RewardADImpression#3",
  };

  std::vector<std::string> got;
  std::string session;
  for (const auto& line : FileLines()) {
    std::string e = line["sdk"].get<std::string>() + ":" + line["event"].get<std::string>();
    if (line["params"].contains("ImpressionCount")) e += "#" + std::to_string(line["params"]["ImpressionCount"].get<int>());
    got.push_back(e);
    if (session.empty()) session = line["session"];
    EXPECT_EQ(line["session"], session);
  }
  EXPECT_EQ(got, expected);

#ifndef __EMSCRIPTEN__
  platform::FlushFileWrites();  // another program reads the folder
  std::string cmd = "python3 " SKYGLIDE_SOURCE_DIR "/tools/analytics_report.py --json " + dataDir().string() + " > " +
                    (dataDir() / "report.json").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dataDir() / "report.json");
  nlohmann::json report = nlohmann::json::parse(in);
  EXPECT_EQ(report["sessions"], 1);
  EXPECT_EQ(report["all"]["runs"], 1);
  EXPECT_EQ(report["all"]["continues"], 1);
  EXPECT_EQ(report["all"]["rewarded_videos_closed"], 3);
  EXPECT_EQ(report["all"]["random_offer_rewards"], 1);
  EXPECT_EQ(report["all"]["gems_earned_from_offers"], 1000);
  EXPECT_EQ(report["all"]["run_ends_by_thousand_m"]["0-999"], 1);
#endif
}

}  // namespace
}  // namespace sg::test
