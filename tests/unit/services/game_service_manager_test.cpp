// The game-service facade over the local service: the stored login switch and
// where it exists, the sign-in questions, sign-in answers that come late, fail
// or time out, requests with the switch off, achievements at their thresholds
// and the platform's screens.
#include <gtest/gtest.h>

#include <optional>

#include "engine/app/prefs.h"
#include "engine/time/time.h"
#include "game/services/AchievementController.h"
#include "game/services/GameServiceCommon.h"
#include "game/services/GameServiceManager.h"
#include "game/services/GameServiceScreens.h"
#include "game/localization/GameLanguage.h"
#include "game/ui/ButtonEscape.h"
#include "engine/ui/text.h"
#include "engine/app/application.h"
#include "engine/resources/prefab.h"
#include "engine/resources/resources.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/util/Finder.h"
#include "game/util/SceneExtension.h"
#include "support/game_service_fixture.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

constexpr const char* kKey = GameServiceManager::kAndroidLoginKey;

// Runs the manager over a recording backend inside the main scene. A test installs a service from
// a settings text, starts a request, runs frames until a result or a popup comes, answers the
// popup if there is one, and then compares the result, the backend's records and the stored
// switch.
class GameServiceTest : public MainSceneTest {
 protected:
  void TearDown() override {
    // The manager is one shared instance, so a platform override, an open question or a service
    // left in it would reach the next test. They are taken out before the base fixture's own
    // tear-down.
    GameServiceManager::OverrideServicePlatform(std::nullopt);
    GameServiceManager::Instance().ClearAlertCondition();
    GameServiceManager::Instance().SetService(nullptr);
    MainSceneTest::TearDown();
  }
  std::filesystem::path Folder() { return dataDir() / "game_service"; }
  RecordingBackend* Install(const std::string& settings) {
    WriteServiceSettings(Folder(), settings);
    // Questions open the start-up's popups, as in the game.
    auto question = [](const char* key) {
      return [key] {
        if (GamePopup* p = GamePopup::Popup_TwoButton())
          p->SetText(GameLanguage::GetText(key))
              ->OnOkSubscribe([] { GameServiceManager::Instance().OnContinued(); })
              ->OnCancelSubscribe([] { GameServiceManager::Instance().OnRefused(); })
              ->Open(0);
      };
    };
    RecordingBackend* b = InstallRecordingService(Folder());
    // The first question follows a failed or timed-out sign-in, the second a screen request made
    // while the switch is off.
    SetQuestions(question("Error_Login"), question("Need_Login"));
    return b;
  }
  void SetQuestions(std::function<void()> retry, std::function<void()> needed) {
    GameServiceManager::Instance().SetQuestionActions(std::move(retry), std::move(needed));
  }
  // Also stops at a popup, because then the result waits for an answer. An empty return means a
  // question opened or the frames ran out, so comparing with EResult::Success rules out both.
  std::optional<EResult> LoginAndWait(int frames = 600) {
    std::optional<EResult> r;
    GameServiceManager::Instance().Login([&](EResult e) { r = e; });
    RunUntil([&] { return r.has_value() || OpenPopup(); }, frames);
    return r;
  }
  std::string PopupText() {
    GamePopup* p = OpenPopup();
    return p && p->text ? p->text->text() : std::string();
  }
  void Answer(bool ok) {
    GamePopup* p = OpenPopup();
    // A failed ASSERT_NE leaves just this helper, not the calling test, which goes on to its own
    // checks.
    ASSERT_NE(p, nullptr);
    (ok ? p->okButton : p->cancelButton)->Press();
    Frames(1);
  }
};

// On Android the switch is stored and both questions can open. On iPhone there is no key: the
// switch reads as on whatever is written, no event fires and neither question is taken up.
// Expectations are written with c.keyed so that both platforms go through the same steps.
TEST_F(GameServiceTest, TheLoginSwitchIsKeptOnlyWhereThePlatformHasAKey) {
  struct Case {
    RuntimePlatform platform;
    bool keyed;
  } cases[] = {{RuntimePlatform::Android, true}, {RuntimePlatform::IPhonePlayer, false}};
  for (const Case& c : cases) {
    GameServiceManager::OverrideServicePlatform(c.platform);
    GameServiceManager& m = GameServiceManager::Instance();
    PlayerPrefs::DeleteKey(kKey);
    EXPECT_EQ(m.LoginEnabledKey(), c.keyed ? kKey : "");
    EXPECT_TRUE(m.LoginEnabled()) << "nothing stored reads as on";
    std::vector<bool> events;
    Subscription sub = m.LoginStateChanged.Add([&](bool v) { events.push_back(v); });
    m.SetLoginEnabled(false);
    // The second write repeats the value to show that listeners hear writes, not changes: two
    // events of false are expected where a key exists.
    m.SetLoginEnabled(false);
    EXPECT_EQ(m.LoginEnabled(), !c.keyed);
    EXPECT_EQ(PlayerPrefs::HasKey(kKey), c.keyed);
    const std::vector<bool> expected = c.keyed ? std::vector<bool>{false, false} : std::vector<bool>{};
    EXPECT_EQ(events, expected) << "every write, same value too";
    m.SetLoginEnabled(true);
    EXPECT_EQ(m.ShowLoginRetry([] {}, [] {}), c.keyed);
    m.ClearAlertCondition();
    // This question stays open, and the retry just below must be refused because of it. Without a
    // key nothing is open, so that refusal logs no error.
    EXPECT_EQ(m.ShowLoginNeeded([] {}, [] {}), c.keyed);
    // One question at a time.
    Log::Capture log;
    EXPECT_FALSE(m.ShowLoginRetry([] {}, [] {}));
    EXPECT_EQ(log.Contains(LogLevel::Error, "ShowLoginRetry : Can't call this function during alerting."), c.keyed);
    m.ClearAlertCondition();
    m.SetLoginEnabled(false);
    EXPECT_FALSE(m.ShowLoginRetry([] {}, [] {})) << "no retry question while the switch is off";
    EXPECT_EQ(m.ShowLoginNeeded([] {}, [] {}), c.keyed) << "the needed question does not look at the switch";
    m.ClearAlertCondition();
    // Logout stores the switch off even when nobody was signed in, before it returns.
    m.SetLoginEnabled(true);
    bool finished = false;
    m.Logout([&] { finished = true; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(m.LoginEnabled(), !c.keyed);
    // The handler writes to events, which lives for one pass of the loop, so it is removed before
    // the pass ends.
    sub.Dispose();
  }
}

// Android rows can raise the retry question; the failing iPhone rows end in Fail with no question.
// With sign_in fail and OK pressed, the second attempt fails too and gives Fail without asking
// again: 2 authentications, switch still on. With cancel the result is LoginDisabled after 1
// authentication, and the switch is off.
TEST_F(GameServiceTest, SignInAnswersLateFailAndTimeOut) {
  struct Case {
    const char* settings;
    RuntimePlatform platform;
    int answerQuestion;  // -1 no question expected, 0 cancel, 1 OK
    EResult expected;
    int authentications;
    // A lower bound: it shows that a late answer is waited for and that the timeout does not cut
    // in early.
    double leastSeconds;
    bool switchAfter;
  } cases[] = {
      {R"({"late_seconds": 2})", RuntimePlatform::Android, -1, EResult::Success, 1, 2, true},
      {R"({"sign_in": "fail"})", RuntimePlatform::Android, 1, EResult::Fail, 2, 0, true},
      {R"({"sign_in": "fail"})", RuntimePlatform::Android, 0, EResult::LoginDisabled, 1, 0, false},
      {R"({"sign_in": "timeout", "timeout_seconds": 3})", RuntimePlatform::Android, 0, EResult::LoginDisabled, 1, 3, false},
      {R"({"sign_in": "timeout", "timeout_seconds": 3})", RuntimePlatform::IPhonePlayer, -1, EResult::Fail, 1, 3, true},
      {R"({"sign_in": "refuse"})", RuntimePlatform::IPhonePlayer, -1, EResult::Fail, 1, 0, true},
  };
  for (const Case& c : cases) {
    GameServiceManager::OverrideServicePlatform(c.platform);
    // A row that cancels its question leaves the switch stored off; the next row must start with
    // it on.
    PlayerPrefs::DeleteKey(kKey);
    RecordingBackend* b = Install(c.settings);
    float start = Time::realtimeSinceStartup();
    std::optional<EResult> r;
    GameServiceManager::Instance().Login([&](EResult e) { r = e; });
    RunUntil([&] { return r.has_value() || OpenPopup(); }, 60 * 10);
    if (c.answerQuestion >= 0) {
      // While the question is open the caller must not have a result yet; it comes after the
      // answer.
      ASSERT_FALSE(r.has_value()) << c.settings;
      EXPECT_EQ(PopupText(), GameLanguage::GetText("Error_Login")) << c.settings;
      Answer(c.answerQuestion == 1);
      RunUntil([&] { return r.has_value(); }, 60 * 10);
    } else {
      EXPECT_EQ(OpenPopup(), nullptr) << c.settings;
    }
    ASSERT_TRUE(r.has_value()) << c.settings;
    EXPECT_EQ(*r, c.expected) << c.settings;
    EXPECT_EQ(b->authentications, c.authentications) << c.settings;
    EXPECT_GE(Time::realtimeSinceStartup() - start + 1e-3, c.leastSeconds) << c.settings;
    EXPECT_EQ(GameServiceManager::Instance().LoginEnabled(), c.switchAfter) << c.settings;
    EXPECT_EQ(GameServiceManager::Instance().IsLogin(), c.expected == EResult::Success) << c.settings;
    EXPECT_FALSE(GameServiceManager::Instance().IsShowingAlert()) << c.settings;
  }
}

// Scores and unlocks are refused quietly with LoginDisabled, while the achievement screen asks
// first. Android is forced because the switch is stored there; without a key it would read as on
// and nothing here would be refused.
TEST_F(GameServiceTest, WithTheSwitchOffOnlyTheScreensAndTheCloudAsk) {
  GameServiceManager::OverrideServicePlatform(RuntimePlatform::Android);
  RecordingBackend* b = Install(R"({"delay_seconds": 0.1})");
  GameServiceManager& m = GameServiceManager::Instance();
  m.SetLoginEnabled(false);
  std::optional<EResult> posted, unlocked;
  m.Service()->PostScoreToLeaderBoard(1200, "board", [&](EResult r) { posted = r; });
  m.Service()->UnlockAchievement("ach", 100, [&](EResult r) { unlocked = r; });
  // Both results are read with no frame run, so the refusal must come inside the call in spite of
  // the service's 0.1 second delay.
  EXPECT_EQ(posted, EResult::LoginDisabled) << "no question for a score";
  EXPECT_EQ(unlocked, EResult::LoginDisabled);
  EXPECT_EQ(OpenPopup(), nullptr);
  // The achievement screen asks; refusing keeps the switch off and opens nothing.
  int onLogin = 0;
  m.Service()->ShowAchievement([&] { ++onLogin; });
  Frames(1);
  EXPECT_EQ(PopupText(), GameLanguage::GetText("Need_Login"));
  Answer(false);
  EXPECT_EQ(onLogin, 1) << "onLogin runs whatever the result";
  EXPECT_FALSE(m.LoginEnabled());
  EXPECT_EQ(GameServiceScreens::OpenScreen(), nullptr);
  EXPECT_EQ(b->authentications, 0);
  // Continuing turns the switch on and signs in once, with no retry question.
  m.Service()->ShowAchievement([&] { ++onLogin; });
  Frames(1);
  Answer(true);
  // The delayed sign-in needs frames to finish. onLogin reaching 2 marks its end, and the switch
  // and the screen are checked after that.
  ASSERT_TRUE(RunUntil([&] { return onLogin == 2; }, 120));
  EXPECT_TRUE(m.LoginEnabled());
  EXPECT_EQ(b->authentications, 1);
  EXPECT_TRUE(m.IsLogin());
  ASSERT_NE(GameServiceScreens::OpenScreen(), nullptr) << "the list opens after the sign-in";
  // Signed in, a request goes straight through.
  m.Service()->ShowLeaderBoard("", [&] { ++onLogin; });
  EXPECT_EQ(onLogin, 3);
  EXPECT_EQ(GameServiceScreens::OpenScreen()->kind, "Leaderboard");
}

// An unlock is reported when the counter equals a step, not when it has passed one: 9 reports
// AvatarUnlock9, while 8 and 10 report nothing. That is why neighbours of the steps stand in the
// table.
TEST_F(GameServiceTest, EachAchievementOnceAtItsThresholdAndNeverSignedOut) {
  RecordingBackend* b = Install(R"({"delay_seconds": 0})");
  // Signed out: nothing is reported, nothing asked.
  AchievementController::OnAvatarUnlockCounter(2);
  AchievementController::OnRunDistance(5000);
  Frames(3);
  EXPECT_TRUE(b->progress.empty());
  EXPECT_EQ(OpenPopup(), nullptr);
  ASSERT_EQ(LoginAndWait(), EResult::Success);
  struct Case {
    int counter;
    const char* achievement;
  } counters[] = {{1, nullptr},           {2, "AvatarUnlock2"},   {3, nullptr},   {8, nullptr},
                  {9, "AvatarUnlock9"},   {10, nullptr},          {17, "AvatarUnlock17"}, {25, "AvatarUnlock25"},
                  {33, "AvatarUnlock33"}, {41, "AvatarUnlock41"}, {48, nullptr},  {49, "AvatarUnlock49"}, {50, nullptr}};
  for (const Case& c : counters) {
    b->progress.clear();
    AchievementController::OnAvatarUnlockCounter(c.counter);
    if (c.achievement)
      EXPECT_EQ(b->progress, std::vector<std::string>{AchievementController::Id(c.achievement)}) << c.counter;
    else
      EXPECT_TRUE(b->progress.empty()) << c.counter;
  }
  // Ids come from the build settings and differ per platform.
  std::string android = AchievementController::Id("Distance1000m");
  GameServiceManager::OverrideServicePlatform(RuntimePlatform::IPhonePlayer);
  std::string ios = AchievementController::Id("Distance1000m");
  EXPECT_EQ(android.size(), 18u);
  EXPECT_EQ(ios, "skyglide.achievement.distance1000m");
  // Reported twice, the unlock banner comes once.
  GameServiceManager::OverrideServicePlatform(RuntimePlatform::Android);
  Frames(3);  // the unlocks above have answered
  auto banner = [&]() -> GameServiceBanner* { return scene().FindObjectOfType<GameServiceBanner>(); };
  ASSERT_NE(banner(), nullptr) << "the sign-in and the unlocks above brought it";
  // received is a running count that the messages above have already raised, so the difference is
  // what matters: two reports of one achievement may add just 1.
  int before = banner()->received();
  AchievementController::Distance1000m();
  Frames(3);
  AchievementController::Distance1000m();
  Frames(3);
  EXPECT_EQ(banner()->received(), before + 1);
}

// The title's top holds the gems, the logo and the sign-in button: the welcome banner
// takes a free place there and covers no button or label of the title; on any other
// screen it drops in at the top, and a run starting sends the title's one away at once.
TEST_F(GameServiceTest, OnTheTitleTheBannerCoversNothingOfTheTitle) {
  Install(R"({"delay_seconds": 0})");
  GameObject* title = Finder::Find("Canvas_Ui/Main_Ui");
  ASSERT_NE(title, nullptr);
  auto banner = [&]() -> GameServiceBanner* { return scene().FindObjectOfType<GameServiceBanner>(); };
  auto body = [&]() -> RectTransform* {
    return dynamic_cast<RectTransform*>(banner()->transform()->Find("Safe/Body"));
  };
  // The screen size is shared state, so it is put back after the loop for what follows.
  const int savedW = Screen::width(), savedH = Screen::height();
  // 780x1688 has the same shape as 1170x2532 at two thirds of its width in pixels; 1080x1920 is
  // shorter for its width.
  for (const auto& size : {std::pair{1080, 1920}, std::pair{1170, 2532}, std::pair{780, 1688}}) {
    Screen::SetSize(size.first, size.second);
    SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
    // Signing out first makes the sign-in below bring a new welcome banner in each pass.
    GameServiceManager::Instance().Logout([] {});
    Frames(240);  // any banner before has gone
    ASSERT_EQ(LoginAndWait(), EResult::Success);
    ASSERT_TRUE(RunUntil([&] { return banner() && banner()->showing(); }, 30));
    EXPECT_TRUE(banner()->onTitle());
    Frames(40);  // slid in and holding
    Rect shown = body()->CanvasRect();
    // The booster card shows at some unlock stages: its place counts too.
    for (const char* path : {"Canvas_Ui/Main_Ui/Booster", "Canvas_Ui/Main_Ui/Booster/btn_SetBooster"})
      if (GameObject* go = Finder::Find(path)) go->SetActive(true);
    // Comparisons are strict, so edges that touch do not count: a button ending at x 100 does not
    // overlap a banner starting at 100.
    auto overlaps = [&](const Rect& r) {
      return r.x < shown.x + shown.width && shown.x < r.x + r.width && r.y < shown.y + shown.height &&
             shown.y < r.y + r.height;
    };
    std::vector<Button*> buttons;
    std::vector<Text*> labels;
    title->GetComponentsInChildren(buttons);
    title->GetComponentsInChildren(labels);
    int seen = 0;
    for (Button* b : buttons) {
      auto* rt = dynamic_cast<RectTransform*>(b->transform());
      // Inactive buttons cover nothing. They are skipped before seen is raised, so the count is of
      // buttons really compared.
      if (!rt || !b->gameObject()->activeInHierarchy()) continue;
      ++seen;
      EXPECT_FALSE(overlaps(rt->CanvasRect())) << SceneExtension::GetHierarchy(b->gameObject());
    }
    for (Text* t : labels) {
      auto* rt = dynamic_cast<RectTransform*>(t->transform());
      if (!rt || !t->gameObject()->activeInHierarchy() || t->text().empty()) continue;
      ++seen;
      EXPECT_FALSE(overlaps(rt->CanvasRect())) << SceneExtension::GetHierarchy(t->gameObject()) << " '" << t->text()
                                               << "'";
    }
    // Guards against an empty search: if the title had no active buttons or labels, the loops
    // would pass without comparing anything.
    EXPECT_GT(seen, 10);
    // Inside the screen.
    EXPECT_GE(shown.x, 0);
  }
  Screen::SetSize(savedW, savedH);
  // A banner made while its canvas sleeps takes its first message before its own Awake.
  {
    GameObject* asleep = Instantiate(Resources::Load<Prefab>(GameServiceScreens::kOverlayPath));
    // The canvas is put to sleep before the banner is made under it, so the banner's Awake waits
    // until SetActive(true) below.
    asleep->SetActive(false);
    GameObject* go = Instantiate(Resources::Load<Prefab>(GameServiceScreens::kBannerPath), asleep->transform());
    GameServiceBanner* early = go->GetComponent<GameServiceBanner>();
    // The place must be chosen on this first message although Awake has not run: onTitle is
    // checked before the canvas wakes.
    early->Enqueue({"Signed in", "Early", false});
    EXPECT_TRUE(early->onTitle());
    asleep->SetActive(true);
    Frames(40);
    auto* b = dynamic_cast<RectTransform*>(go->transform()->Find("Safe/Body"));
    EXPECT_NEAR(b->anchorMin.y, 0.0f, 1e-4f) << "in the title's place, not at the top";
    EXPECT_NEAR(b->CanvasRect().x, body()->CanvasRect().x, 1.0f);
    // Removed at once, so that banner(), which takes whichever banner it finds, goes back to the
    // scene's own.
    DestroyImmediate(asleep);
  }
  // A run starting: the title's banner leaves within its slide.
  GameServiceManager::Instance().Logout([] {});
  Frames(240);
  ASSERT_EQ(LoginAndWait(), EResult::Success);
  ASSERT_TRUE(RunUntil([&] { return banner()->showing(); }, 30));
  gc->GameStart();
  // 30 frames is far less than the 240 waited above for a banner to leave by itself, so the run
  // must be what sends it away.
  EXPECT_TRUE(RunUntil([&] { return !banner()->showing(); }, 30));
  // Elsewhere (the run) it drops in at the top, as before.
  GameServiceScreens::ShowUnlockBanner(AchievementController::Id("Distance1000m"));
  ASSERT_TRUE(banner()->showing());
  EXPECT_FALSE(banner()->onTitle());
  Frames(40);
  // An anchor of 1 is the top edge; the title's place is anchored at 0.
  EXPECT_NEAR(body()->anchorMin.y, 1.0f, 1e-4f);
}

// Arabic reads the banner from the right, as the title's own pills: the icon there and the
// texts after it, aligned to the right; back in English it is as designed.
TEST_F(GameServiceTest, InArabicTheBannerReadsFromTheRight) {
  Install(R"({"delay_seconds": 0})");
  auto banner = [&]() -> GameServiceBanner* { return scene().FindObjectOfType<GameServiceBanner>(); };
  // Arabic comes twice: English in between must undo the mirroring, and the second Arabic pass
  // must mirror afresh and not on top of an earlier shift.
  for (ELanguage lang : {ELanguage::Arabic, ELanguage::English, ELanguage::Arabic}) {
    const bool rtl = lang == ELanguage::Arabic;
    SCOPED_TRACE(rtl ? "Arabic" : "English");
    GameLanguage::ChangeLanguage(lang);
    GameServiceManager::Instance().Logout([] {});
    Frames(240);  // any banner before has gone
    ASSERT_EQ(LoginAndWait(), EResult::Success);
    ASSERT_TRUE(RunUntil([&] { return banner() && banner()->showing(); }, 30));
    Frames(40);  // slid in and holding
    GameObject* root = banner()->gameObject();
    // A missing path gives a zero rectangle, which the width check on the icon below turns into a
    // failure and not a false match.
    auto rectOf = [&](const char* path) {
      Transform* t = root->transform()->Find(path);
      auto* rt = t ? dynamic_cast<RectTransform*>(t) : nullptr;
      return rt ? rt->CanvasRect() : Rect{};
    };
    Rect body = rectOf("Safe/Body"), icon = rectOf("Safe/Body/IconBack");
    ASSERT_GT(icon.width, 0);
    for (const char* path : {"Safe/Body/Caption", "Safe/Body/Name"}) {
      SCOPED_TRACE(path);
      Rect label = rectOf(path);
      Text* text = root->transform()->Find(path)->gameObject()->GetComponent<Text>();
      EXPECT_FALSE(text->text().empty());
      if (rtl) {
        EXPECT_LE(label.x + label.width, icon.x) << "the texts after the icon, to its left";
        EXPECT_EQ(text->alignment(), TextAnchor::MiddleRight);
      } else {
        EXPECT_GE(label.x, icon.x + icon.width);
        EXPECT_EQ(text->alignment(), TextAnchor::MiddleLeft);
      }
      EXPECT_GE(label.x, body.x);
      EXPECT_LE(label.x + label.width, body.x + body.width + 0.5f);
    }
    // The same gap to the edge on either side.
    float gap = rtl ? body.x + body.width - (icon.x + icon.width) : icon.x - body.x;
    // In Arabic the gap runs from the icon's right edge to the body's, in English from the body's
    // left edge to the icon's; both must come to 26 units.
    EXPECT_NEAR(gap, 26, 0.5f);
  }
  GameLanguage::ChangeLanguage(ELanguage::English);
}

TEST_F(GameServiceTest, TheScreensShowTheServicesStateAndDropLateAnswers) {
  Install(R"({"delay_seconds": 0})");
  ASSERT_EQ(LoginAndWait(), EResult::Success);
  AchievementController::Distance1000m();
  // This score and the unlock above are what the two screens should show: one highlighted
  // achievement and one highlighted board row of 2,600 m.
  GameServiceManager::Instance().Service()->PostScoreToLeaderBoard(2600, GameServiceScreens::DefaultBoardId(), nullptr);
  Frames(3);
  GameServiceScreens::ShowAchievementsUI();
  GameServiceScreen* list = GameServiceScreens::OpenScreen();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(RunUntil([&] { return list->state() == GameServiceScreen::State::Shown; }, 30));
  ASSERT_EQ(list->rows().size(), AchievementController::Table().size());
  int unlocked = 0;
  for (const auto& row : list->rows()) unlocked += row.highlighted;
  EXPECT_EQ(unlocked, 1);
  // Row 7, counted from 0, is where Distance1000m stands in the list; a change in the table's
  // order moves it.
  EXPECT_EQ(list->rows()[7].name, GameLanguage::GetText("Achievement_Name_Distance1000m"));
  EXPECT_TRUE(list->rows()[7].highlighted);
  // The back key closes it.
  ASSERT_FALSE(ButtonEscape::ButtonEscapeList().empty());
  PlayInput("0 back");
  ASSERT_TRUE(RunUntil([&] { return GameServiceScreens::OpenScreen() == nullptr; }, 60));

  GameServiceScreens::ShowLeaderboardUI("");
  GameServiceScreen* board = GameServiceScreens::OpenScreen();
  ASSERT_TRUE(RunUntil([&] { return board->state() == GameServiceScreen::State::Shown; }, 30));
  int mine = 0;
  for (const auto& row : board->rows())
    if (row.highlighted) {
      ++mine;
      EXPECT_EQ(row.detail, "2,600 m");
    }
  EXPECT_EQ(mine, 1);
  board->Close();
  RunUntil([&] { return GameServiceScreens::OpenScreen() == nullptr; }, 60);

  // An answer that comes after its screen went is dropped without touching it.
  WriteServiceSettings(Folder(), R"({"late_seconds": 2})");
  GameServiceScreens::ShowLeaderboardUI("");
  Frames(1);  // it asks when it starts
  GameServiceScreens::OpenScreen()->Close();
  Frames(30);
  GameServiceScreens::ShowAchievementsUI();
  Frames(1);
  GameServiceScreens::OpenScreen()->Close();
  Frames(30);
  EXPECT_EQ(GameServiceScreens::OpenScreen(), nullptr);
  platform::GameServiceBackend* social = GameServiceCommon::Social();
  // One answer is owed to each closed screen. The 62 frames run since the first request must take
  // less than the two seconds set above.
  EXPECT_EQ(social->PendingAnswers(), 2);
  Frames(60 * 3);
  // Reaching zero with no screen open shows that both answers came in and were let go; the 180
  // frames before it outlast the delay.
  EXPECT_EQ(social->PendingAnswers(), 0);
  // A failing service shows its failure in the screen.
  WriteServiceSettings(Folder(), R"({"delay_seconds": 0, "achievements": "fail"})");
  GameServiceScreens::ShowAchievementsUI();
  GameServiceScreen* failed = GameServiceScreens::OpenScreen();
  ASSERT_TRUE(RunUntil([&] { return failed->state() == GameServiceScreen::State::Failed; }, 30));
  // The failure must leave the screen without rows, not with a partial or earlier list.
  EXPECT_EQ(failed->rowCount(), 0);
}

}  // namespace
}  // namespace sg::test
