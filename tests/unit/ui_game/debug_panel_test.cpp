/*
 * Presses the entries of the developer panel as a tester would and checks what they change: the
 * save file, achievements, movement sensitivity, retries, ads and the time scale. The fixture
 * opens the panel first, since entries answer only while it is open, and a shared helper switches
 * to the right group before pressing. Changes to the record are judged by loading it back from
 * disk. The last test covers a build marker that removes itself together with a canvas placed
 * beneath it.
 */
#include "game/dev/DebugPresenter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/resources/prefab.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/time/time.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "engine/app/prefs.h"
#include "game/data/DataTables.h"
#include "game/services/AchievementController.h"
#include "game/services/GameServiceScreens.h"
#include "support/game_service_fixture.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

class DebugPanelTest : public MainSceneTest {
 protected:
  void SetUp() override {
    MainSceneTest::SetUp();
    panel = scene().FindObjectOfType<DebugPresenter>(true);
    ASSERT_TRUE(panel);
    // Read before the panel is opened below, as afterwards the starting state can no longer be
    // seen.
    hiddenAtStart = !panel->panel()->activeSelf();
    // Entries answer only while the panel is open, as a tester sees them.
    panel->SetPanelVisible(true);
    Frames(1);
  }
  bool hiddenAtStart = false;
  // Goes to the entry's group (as a tester would) and presses it.
  void Press(const std::string& group, const std::string& label) {
    // Entries of a group that is not current are inactive, so the group is switched first and
    // given three frames to appear. A label may belong to a button or a toggle; a toggle is
    // flipped, so pressing it twice restores it. A missing entry fails the assertion, which leaves
    // this helper but not the calling test.
    if (panel->currentGroupId != group) {
      panel->currentGroupId = group;
      Frames(3);
    }
    GameObject* e = panel->Entry(group, label);
    ASSERT_TRUE(e) << group << "/" << label;
    if (Button* b = e->GetComponent<Button>()) b->Press();
    else if (Toggle* t = e->GetComponent<Toggle>()) t->SetIsOn(!t->isOn());
    Frames(2);
  }
  // The record as it is on disk.
  static GameSaveFile Reloaded() {
    // Load overwrites the record in memory, so a change that was never saved is lost here. That is
    // what proves an entry saved its work. The result is a copy, which later presses do not alter.
    GameSaveFile::Load();
    return GameSaveFile::Data();
  }
  DebugPresenter* panel = nullptr;
};

TEST_F(DebugPanelTest, EveryGroupHoldsItsEntriesAndOnlyTheCurrentOneShows) {
  EXPECT_TRUE(hiddenAtStart) << "a player never sees it unless opened";
  const std::pair<const char*, int> sizes[] = {{"main", 6}, {"game", 12}, {"social", 5}, {"screen", 10}, {"visible", 7}};
  for (auto& [group, n] : sizes) EXPECT_EQ(static_cast<int>(panel->groups[group].size()), n) << group;
  // True when all entries of the group are active. An empty group would also pass, which is why
  // the sizes are checked first.
  auto shown = [&](const char* group) {
    for (auto& e : panel->groups[group])
      if (!e->activeSelf()) return false;
    return true;
  };
  EXPECT_TRUE(shown("main"));
  EXPECT_FALSE(panel->groups["game"][0]->activeSelf());
  Press("main", "게임 설정");
  EXPECT_TRUE(shown("game"));
  EXPECT_FALSE(panel->groups["main"][0]->activeSelf());
  Press("game", "메인메뉴로이동");
  EXPECT_TRUE(shown("main"));
  // The templates stay hidden; copies are named after them.
  EXPECT_FALSE(panel->buttonOriginal->gameObject()->activeSelf());
  EXPECT_EQ(panel->Entry("main", "모두초기화")->name(), "button모두초기화");
}

TEST_F(DebugPanelTest, RecordChangesAreSavedAndReloaded) {
  int gems = GameSaveFile::Data().gemCount;
  int plays = GameSaveFile::Data().playCount;
  Press("game", "보석추가 +1000");
  Press("game", "플레이횟수 +1");
  EXPECT_EQ(Reloaded().gemCount, gems + 1000);
  EXPECT_EQ(static_cast<int>(Reloaded().playCount), plays + 1);

  // Unlock down never goes below 1; with avatar 5 worn and 5 unlocked it unlocks back to 4 and wears 4.
  GameSaveFile::Data().currentAvatarUnlockTID = 1;
  Press("game", "아바타 UNLOCK -1");
  EXPECT_EQ(Reloaded().currentAvatarUnlockTID, 1);
  // These three values are set in memory and not saved, so finding 4, 4 and 0 on disk afterwards
  // means the entry itself wrote the record.
  GameSaveFile::Data().currentAvatarUnlockTID = 5;
  GameSaveFile::Data().currentAvatarTID = 5;
  GameSaveFile::Data().currentAvatarUnlockMissionValue = 7;
  Press("game", "아바타 UNLOCK -1");
  GameSaveFile r = Reloaded();
  EXPECT_EQ(r.currentAvatarUnlockTID, 4);
  EXPECT_EQ(r.currentAvatarTID, 4);
  EXPECT_EQ(r.currentAvatarUnlockMissionValue, 0);
  // Up stops at the table's last row.
  int rows = static_cast<int>(LT_AvatarUnlockTable::dicTable.size());
  GameSaveFile::Data().currentAvatarUnlockTID = rows;
  Press("game", "아바타 UNLOCK +1");
  // The last row was set in memory without a save, so the check reads memory here and not the
  // disk.
  EXPECT_EQ(GameSaveFile::Data().currentAvatarUnlockTID, rows);
  GameSaveFile::Data().currentAvatarUnlockTID = 2;
  Press("game", "아바타 UNLOCK +1");
  EXPECT_EQ(Reloaded().currentAvatarUnlockTID, 3);
  Press("game", "아바타 미션 완료");
  // This is 2 to the power of 31, which a float holds exactly; the largest int, 2147483647, would
  // round to the same value.
  EXPECT_EQ(Reloaded().currentAvatarUnlockMissionValue, 2147483648.0f);

  Press("main", "모두초기화");
  // A default-constructed record supplies the expected value, so the test keeps working if the
  // starting gem count changes.
  EXPECT_EQ(Reloaded().gemCount, GameSaveFile().gemCount);
  EXPECT_EQ(Reloaded().currentAvatarUnlockTID, 1);
}

TEST_F(DebugPanelTest, ResetAllLocksTheAchievementsAgainAndARestartKeepsThemLocked) {
  const std::filesystem::path folder = dataDir() / "game_service";
  // The settings go into the folder before the service is installed over it, and a delay of zero
  // keeps the waits short.
  WriteServiceSettings(folder, R"({"delay_seconds": 0})");
  InstallRecordingService(folder);
  GameServiceManager& m = GameServiceManager::Instance();
  std::optional<EResult> login;
  m.Login([&](EResult r) { login = r; });
  // The result arrives through a callback while frames run, so the test waits for the optional to
  // be filled, up to a limit, before reading it.
  ASSERT_TRUE(RunUntil([&] { return login.has_value(); }, 120));
  ASSERT_EQ(*login, EResult::Success);
  AchievementController::Distance1000m();
  AchievementController::AvatarUnlock2();
  // This preference and the gem count are given values other than their reset ones, so the reset
  // has something visible to undo.
  PlayerPrefs::SetInt("store_review_difficulty_15", 1);
  GameSaveFile::Data().gemCount = 4321;
  GameSaveFile::Save();
  Frames(5);
  // The achievement list as a player opens it: how many rows are unlocked.
  auto unlockedRows = [&]() -> int {
    GameServiceScreens::ShowAchievementsUI();
    GameServiceScreen* list = GameServiceScreens::OpenScreen();
    if (!list || !RunUntil([&] { return list->state() != GameServiceScreen::State::Loading; }, 60)) return -1;
    EXPECT_EQ(list->state(), GameServiceScreen::State::Shown);
    EXPECT_EQ(list->rows().size(), AchievementController::Table().size());
    int n = 0;
    for (const auto& row : list->rows()) n += row.highlighted;
    list->Close();
    RunUntil([&] { return GameServiceScreens::OpenScreen() == nullptr; }, 60);
    return n;
  };
  ASSERT_EQ(unlockedRows(), 2);

  Press("main", "모두초기화");
  Frames(3);
  EXPECT_EQ(unlockedRows(), 0);
  // The fallback of -1 separates a key that was written as 0 from one that was deleted.
  EXPECT_EQ(PlayerPrefs::GetInt("store_review_difficulty_15", -1), 0);
  EXPECT_EQ(Reloaded().gemCount, GameSaveFile().gemCount);

  // A restart: a new service over the same folder signs the same player in and finds them locked.
  InstallRecordingService(folder);
  // Without this reset the old result would satisfy the wait below at once, before the new sign-in
  // had finished.
  login.reset();
  m.Login([&](EResult r) { login = r; });
  ASSERT_TRUE(RunUntil([&] { return login.has_value(); }, 120));
  EXPECT_EQ(unlockedRows(), 0);
  // Signed out, the reset leaves them (and says so in the log).
  AchievementController::Distance1000m();
  // Frames run between the unlock and the sign-out so that the unlock can reach the service while
  // the player is still signed in.
  Frames(3);
  m.Logout([] {});
  Frames(2);
  Press("main", "모두초기화");
  Frames(3);
  login.reset();
  m.Login([&](EResult r) { login = r; });
  ASSERT_TRUE(RunUntil([&] { return login.has_value(); }, 120));
  // One row, because just the 1000 m achievement was unlocked since the last reset that took
  // effect.
  EXPECT_EQ(unlockedRows(), 1);
}

TEST_F(DebugPanelTest, SensitivityStepsStayWithinOneToTen) {
  struct Case {
    float start;
    const char* label;
    float expected;
  };
  // The first two cases start on a limit and must stay there: 10.0 + 0.1 remains 10.0 and 1.0 -
  // 0.1 remains 1.0. The third shows a normal step, and the last that the reset gives 1.5 whatever
  // the start.
  const Case cases[] = {{10.0f, "캐릭터 이동 민감도 +0.1", 10.0f},
                        {1.0f, "캐릭터 이동 민감도 -0.1", 1.0f},
                        {2.0f, "캐릭터 이동 민감도 +0.1", 2.1f},
                        {7.0f, "캐릭터 이동 민감도 리셋", 1.5f}};
  for (const Case& c : cases) {
    player->movementSensitivity = c.start;
    Press("game", c.label);
    // The tolerance is needed because 0.1 has no exact float value.
    EXPECT_NEAR(player->movementSensitivity, c.expected, 1e-4f) << c.label << " from " << c.start;
  }
}

TEST_F(DebugPanelTest, TestAidsSwitchOnAndOff) {
  Press("game", "무한 다시하기");
  // Both the default and the current count must change, so that the switch works in the present
  // run as well as in later ones.
  EXPECT_EQ(gc->defaultRetryCount, 2147483647);
  EXPECT_EQ(gc->RetryCount, 2147483647);
  Press("game", "무한 다시하기");
  EXPECT_EQ(gc->defaultRetryCount, 1);
  Press("game", "자율주행모드");
  EXPECT_TRUE(gc->autoPlayMode);
  // The earlier value is kept because this entry flips the mode, whatever it was.
  bool test = gc->testMode;
  Press("game", "발판테스트모드");
  EXPECT_NE(gc->testMode, test);
  Press("visible", "광고 보기");
  EXPECT_FALSE(ads->enableBanner || ads->enableInterstitial || ads->enableRewardBasedVideo);
  Press("visible", "광고 보기");
  EXPECT_TRUE(ads->enableBanner && ads->enableInterstitial && ads->enableRewardBasedVideo);
  // The pointer is kept across both presses, so the checks look at the same object while it is off
  // and on.
  GameObject* blocks = Finder::Find("gamecontroller/blockroot");
  ASSERT_TRUE(blocks);
  Press("visible", "블럭 ONOFF");
  EXPECT_FALSE(blocks->activeSelf());
  Press("visible", "블럭 ONOFF");
  EXPECT_TRUE(blocks->activeSelf());
}

TEST_F(DebugPanelTest, TypingDevOpensItAndARunFreezesWhileItIsOpen) {
  // SetUp left the panel open, so it is closed first; otherwise the typing would prove nothing.
  panel->SetPanelVisible(false);
  Frames(1);
  // A line gives the frame, the event and the key. The last event falls on frame 5, so the eight
  // frames below cover the whole word.
  PlayInput("0 key_down d\n1 key_up d\n2 key_down e\n3 key_up e\n4 key_down v\n5 key_up v\n");
  Frames(8);
  EXPECT_TRUE(panel->panel()->activeSelf());
  panel->SetPanelVisible(false);
  Frames(1);

  gc->GameStart();
  Frames(10);
  panel->SetPanelVisible(true);
  // The time scale is read a frame after the panel opens or closes, which gives the change time to
  // take effect.
  Frames(1);
  EXPECT_EQ(Time::timeScale(), 0);
  panel->SetPanelVisible(false);
  Frames(1);
  EXPECT_EQ(Time::timeScale(), 1);
  // Frozen by the pause screen before: closing still resumes at normal speed.
  Time::SetTimeScale(0);
  panel->SetPanelVisible(true);
  Frames(1);
  panel->SetPanelVisible(false);
  Frames(1);
  EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(DebugPanelTest, OverlayShowsTheRunFigures) {
  Press("main", "디버그텍스트");
  Text* t = panel->overlay();
  ASSERT_TRUE(t && t->gameObject()->activeSelf());
  Frames(3);
  EXPECT_NE(t->text().find("현재캐릭터:"), std::string::npos) << t->text();
  EXPECT_NE(t->text().find("플레이횟수:"), std::string::npos);
  gc->GameStart();
  Frames(30);
  // The overlay has two contents: character and play count on the title, difficulty and target
  // speed during a run. The last check makes sure the title's lines are replaced, not merely added
  // to.
  EXPECT_NE(t->text().find("난이도:"), std::string::npos) << t->text();
  EXPECT_NE(t->text().find("플레이어목표속도:"), std::string::npos);
  EXPECT_EQ(t->text().find("현재캐릭터:"), std::string::npos);
}

TEST_F(DebugPanelTest, BuildTagRemovesACanvasPlacedUnderIt) {
  EXPECT_FALSE(scene().FindObjectOfType<BuildTag>(true)) << "the marker removes itself at once";
  // Builds a marker with the debug canvas as its child, renamed livecanvas to tell it from the
  // panel the scene already has.
  auto live = Prefab::FromJson(
      {{"name", "BuildTag"},
       {"components", {{{"type", "BuildTag"}}}},
       {"children", {{{"name", "livecanvas"}, {"prefab", "Prefabs_UI/debugcanvas"}}}}},
      "Scenes/Live");
  Instantiate(live);
  Frames(2);
  EXPECT_FALSE(Finder::Find("BuildTag"));
  EXPECT_FALSE(Finder::Find("BuildTag/livecanvas"));
  int panels = 0;
  std::vector<DebugPresenter*> all;
  // A path lookup would miss a canvas that had been moved out from under the marker, so all
  // presenters, inactive ones included, are searched by name too.
  scene().FindObjectsOfType(all, true);
  for (DebugPresenter* p : all) panels += p->gameObject()->name() == "livecanvas";
  EXPECT_EQ(panels, 0);
  EXPECT_STREQ(BuildTag::BUILD_TAG, "Live");
  EXPECT_STREQ(BuildTag::VERSION_CODE, "6");
}

}  // namespace
}  // namespace sg::test
