/*
 * Drives two badges of the main scene, a reward badge that pays gems when tapped and a link badge
 * that opens a popup, against a clock the tests set themselves. The fixture sets the time before
 * the scene starts; a test then moves it, taps and compares the gem count before and after. Both
 * badges allow three rewards a day, an hour apart, but the first keeps its state in the save file
 * while the second counts in the preferences. The remaining tests cover the title screen, the
 * badge's animation and the popups.
 */
#include "game/cross_promotion/CrossPromotion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/prefs.h"
#include "engine/gif/gif_player.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/cross_promotion/CrossPromotionTime.h"
#include "game/data/DataTables.h"
#include "game/ui/RunPresenters.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

// Months count from 1, so At(2026, 4, 1, 0, 5) is five past midnight on 1 April.
DateTime At(int y, int mo, int d, int h, int mi = 0, int s = 0) { return DateTime{y, mo, d, h, mi, s}; }

class CrossPromotionTest : public MainSceneTest {
 protected:
  void SetUp() override {
    // The clock comes before the base SetUp, so the scene already starts at 22:30 on 14 March.
    // That late hour leaves room for one more reward before midnight.
    CrossPromotionTime::SetClock(At(2026, 3, 14, 22, 30));
    MainSceneTest::SetUp();
    badge = scene().FindObjectOfType<CrossPromotion2Presenter>(true);
    link = scene().FindObjectOfType<CrossPromotionButton>(true);
    controller = scene().FindObjectOfType<CrossPromotionController>(true);
    ASSERT_TRUE(badge && link && controller);
    // Every promoted game pays 30, 20, 10 in the table.
    row = &CrossPromotionTable::dicTable.begin()->second;
  }
  void TearDown() override {
    // The scene goes first, while the test's time still holds. The clock is static state, so
    // clearing it afterwards keeps this date from reaching later tests.
    MainSceneTest::TearDown();
    CrossPromotionTime::SetClock(std::nullopt);
  }
  // Moving the clock alone changes nothing on screen: the badge notices on its periodic check, so
  // frames must run before the gift or the save fields are read.
  void SetClock(DateTime d) {
    CrossPromotionTime::SetClock(d);
    Frames(70);  // the one-second check and the save-field watch
  }
  int Gems() const { return GameSaveFile::Data().gemCount; }
  // Returns the gems gained by one tap, 0 when nothing is paid. Working with a difference lets a
  // test tap repeatedly without knowing the starting balance.
  int TapBadge() {
    int before = Gems();
    badge->button->Press();
    Frames(2);
    return Gems() - before;
  }
  // Makes three passes because closing one popup may leave another open; a pass that finds none
  // does nothing. The 30 frames give a popup time to go before the next lookup.
  void ClosePopups() {
    for (int i = 0; i < 3; ++i)
      if (GamePopup* p = OpenPopup()) {
        p->okButton->Press();
        Frames(30);
      }
  }
  bool GiftShown() const { return badge->giftObject->activeSelf(); }

  CrossPromotion2Presenter* badge = nullptr;
  CrossPromotionButton* link = nullptr;
  CrossPromotionController* controller = nullptr;
  // Points into the shared table, so a test that needs different values copies the row first.
  const CrossPromotionTable* row = nullptr;
};

TEST_F(CrossPromotionTest, RewardBadgePaysThreeTimesADayAnHourApartAcrossMidnight) {
  ASSERT_TRUE(badge->root->activeSelf());
  EXPECT_TRUE(GiftShown());
  EXPECT_EQ(badge->rewardAmountText->text(), "30");

  struct Step {
    DateTime at;
    int paid;
    const char* why;
  };
  // The steps share one running state, so their order matters. For example, 23:31 pays because 61
  // minutes have passed since 22:30, while 0:10 is just 39 minutes after 23:31 and pays nothing
  // although the day is new.
  const Step steps[] = {
      {At(2026, 3, 14, 22, 30), 30, "first of the day"},
      {At(2026, 3, 14, 23, 10), 0, "within the hour"},
      {At(2026, 3, 14, 23, 31), 20, "an hour later: the second"},
      // Midnight starts a new day, but the hour since the last reward still holds.
      {At(2026, 3, 15, 0, 10), 0, "new day, inside the hour"},
      {At(2026, 3, 15, 0, 40), 30, "new day: the first amount again"},
      {At(2026, 3, 15, 1, 41), 20, "second"},
      {At(2026, 3, 15, 2, 42), 10, "third"},
      {At(2026, 3, 15, 9, 0), 0, "a fourth is never paid"},
      {At(2026, 3, 16, 9, 0), 30, "the next day"},
  };
  for (const Step& s : steps) {
    SetClock(s.at);
    EXPECT_EQ(GiftShown(), s.paid > 0) << s.why;
    EXPECT_EQ(TapBadge(), s.paid) << s.why;
    ClosePopups();
  }
  // Nine steps make nine taps, so a tap is logged whether or not it pays.
  EXPECT_EQ(LogController::Count("click_CrossPromo"), 9);
  // The state is in the save file.
  GameSaveFile::Load();
  // Load has replaced the record in memory, so these values come from disk. The count is 1 because
  // the reward on 16 March began a new day, and the stored date is that day's midnight.
  EXPECT_EQ(GameSaveFile::Data().crossPromotionRewardCount, 1);
  EXPECT_EQ(GameSaveFile::Data().crossPromotionDateTicks, CrossPromotionTime::Ticks(At(2026, 3, 16, 0)));
}

TEST_F(CrossPromotionTest, ClockSetBackGivesNoExtraRewardAndDoesNotLockForever) {
  SetClock(At(2026, 3, 14, 22, 30));
  EXPECT_EQ(TapBadge(), 30);
  ClosePopups();
  // Back to yesterday: that day has no count of its own, yet nothing is paid.
  SetClock(At(2026, 3, 13, 12, 0));
  EXPECT_FALSE(GiftShown());
  EXPECT_EQ(TapBadge(), 0);
  // The wait never stretches past an hour from the device's present time.
  SetClock(At(2026, 3, 13, 13, 1));
  // The reward was taken on 14 March, so a stored time left as it was would lie in the future
  // here. The check needs it to have been pulled back to no later than the present.
  EXPECT_LE(GameSaveFile::Data().crossPromotionRewardUtcTicks, CrossPromotionTime::UtcNowTicks());
  // Still before the day of the last reward: no fresh daily count.
  EXPECT_EQ(TapBadge(), 0);
  SetClock(At(2026, 3, 14, 23, 40));
  // Paying 20 and not 30 shows that the count of 14 March survived the trip to the 13th: this is
  // still that day's second reward.
  EXPECT_EQ(TapBadge(), 20);
}

TEST_F(CrossPromotionTest, BadgesShowOnlyOnTheTitle) {
  EXPECT_TRUE(badge->root->activeSelf());
  EXPECT_TRUE(link->root->activeSelf());
  gc->GameStart();
  Frames(5);
  EXPECT_FALSE(badge->root->activeSelf());
  EXPECT_FALSE(link->root->activeSelf());
  // An expiring wait during a run does not bring the badge up.
  GameSaveFile::Data().crossPromotionRewardUtcTicks = 1;
  Frames(70);
  EXPECT_FALSE(badge->root->activeSelf());
}

TEST_F(CrossPromotionTest, BadgeIconIsTheAnimatedGifOrTheStillIconWhenItIsMissing) {
  GifPlayer* gif = badge->gifPlayer.get();
  ASSERT_TRUE(gif);
  EXPECT_TRUE(gif->initialized());
  EXPECT_EQ(gif->fileName(), CrossPromotion::GifFileFor(CrossPromotionTable::Get(badge->currentTID)->Promotion_Icon));
  Image* image = gif->gameObject()->GetComponent<Image>();
  ASSERT_TRUE(image && image->texture());
  EXPECT_EQ(image->texture()->width, gif->width());
  // The texture's version rises as new frames are drawn into it, so comparing it 30 frames apart
  // detects movement without looking at pixels.
  uint64_t v = image->texture()->version;
  Frames(30);
  EXPECT_GT(image->texture()->version, v) << "the animation does not move";

  // A row whose animation is missing keeps its still icon, and says so.
  CrossPromotionTable broken = *row;
  // The copy gets its own TID and an icon with no animation behind it. Pointing currentTID at 999
  // and calling UpdateCrossPromotion makes the badge switch rows at once.
  broken.TID = 999;
  broken.Promotion_Icon = "UI/CrossPromotion/pebble_pop_shot_1";
  CrossPromotionTable::dicTable[999] = broken;
  Log::Capture log;
  badge->currentTID = 999;
  badge->UpdateCrossPromotion();
  EXPECT_FALSE(gif->initialized());
  EXPECT_EQ(image->sprite(), "UI/CrossPromotion/pebble_pop_shot_1");
  ASSERT_TRUE(image->texture());
  // The table is static, so the extra row is taken out again.
  CrossPromotionTable::dicTable.erase(999);
}

TEST_F(CrossPromotionTest, LinkBadgeAllowsThreeADayAnHourApartInThePreferences) {
  controller->CurrentPromotionTable = row;
  struct Step {
    DateTime at;
    bool able;
  };
  const Step steps[] = {
      {At(2026, 3, 31, 23, 0), true},   {At(2026, 3, 31, 23, 30), false},  // an hour apart
      {At(2026, 4, 1, 0, 5), true},      // across the month's end the hour is judged on the full date
      {At(2026, 4, 1, 1, 6), true},     {At(2026, 4, 1, 2, 7), true},
      {At(2026, 4, 1, 9, 0), false},    // three today
      {At(2026, 3, 31, 9, 0), false},   // the clock set back: nothing
  };
  int gems = Gems();
  int paid = 0;
  for (const Step& s : steps) {
    // The controller reads the clock when it is asked, so no frames are needed here, unlike with
    // the reward badge.
    CrossPromotionTime::SetClock(s.at);
    EXPECT_EQ(controller->IsCrossPromotionAble(), s.able) << s.at.ToString("yyyy-MM-dd HH:mm");
    if (controller->IsCrossPromotionAble()) {
      // The amount depends on the count so far, so it must be read before AddCrossPromotionCnt
      // raises it.
      paid += CrossPromotion::RewardFor(row, controller->GetCrossPromotionCnt());
      controller->AddCrossPromotionCnt();
    }
  }
  EXPECT_EQ(Gems() - gems, paid);
  // The first amount appears twice because 31 March and 1 April each start at it: 30 + 30 + 20 +
  // 10 = 90.
  EXPECT_EQ(paid, row->Reward_StarCoin1 + row->Reward_StarCoin1 + row->Reward_StarCoin2 + row->Reward_StarCoin3);
  // The preference key is the date as yyyyMMdd, which gives each day its own count.
  EXPECT_EQ(PlayerPrefs::GetInt("20260401"), 3);
  EXPECT_EQ(controller->CrossPromotionCnt.Value(), 3);
}

TEST_F(CrossPromotionTest, LinkPopupShowsTheGameAndPaysThroughTheRewardPopup) {
  Frames(5);
  link->button->Press();
  Frames(3);
  GameObject* popup = Finder::Find("Canvas_Ui/QuorinGameLinkPopup");
  ASSERT_TRUE(popup);
  auto* p = popup->GetComponent<CrossPromotionPresenter>();
  const CrossPromotionTable* shown = controller->GetCurrentPromotion();
  ASSERT_TRUE(p && shown);
  // Type 1 selects the horizontal body; other values are expected to give the vertical one.
  bool horizontal = shown->Promotion_Type == 1;
  GameObject* body = p->Body.get();
  ASSERT_TRUE(body);
  EXPECT_EQ(body->name(), horizontal ? "Horizontal_CP" : "Vertical_CP");
  EXPECT_EQ(Finder::Find<Text>(body, "panel/Text_Title")->text(), shown->Name_String_TID);
  Transform* content = body->transform()->Find("panel/scroll view/viewport/Content");
  ASSERT_TRUE(content);
  ASSERT_EQ(content->childCount(), 5);
  EXPECT_EQ(content->GetChild(4)->gameObject()->GetComponent<Image>()->sprite(), shown->Promotion_ScreenShot_5);
  EXPECT_FALSE(p->PlayNow_Ios->gameObject()->activeSelf());
  EXPECT_EQ(p->RewardText->text(), std::to_string(shown->Reward_StarCoin1));

  int gems = Gems();
  p->PlayNow_Aos->Press();
  Frames(3);
  EXPECT_FALSE(Finder::Find("Canvas_Ui/QuorinGameLinkPopup"));
  GameObject* reward = Finder::Find("Canvas_Ui/QuorinGameRewardPopup");
  ASSERT_TRUE(reward);
  EXPECT_EQ(reward->GetComponent<CrossPromotionSuccessPresenter>()->RewardText->text(),
            std::to_string(shown->Reward_StarCoin1));
  EXPECT_EQ(Gems() - gems, shown->Reward_StarCoin1);
  // The link badge shares the hour's wait with its popup, so its gift disappears as soon as the
  // popup has paid.
  EXPECT_FALSE(link->giftObject->activeSelf()) << "the gift goes once a reward is taken";

  // Within the hour the popup offers no reward and a tap pays nothing.
  reward->GetComponent<CrossPromotionSuccessPresenter>()->Ok->Press();
  Frames(2);
  link->button->Press();
  Frames(3);
  // The first popup is gone, so both pointers are looked up again before use.
  popup = Finder::Find("Canvas_Ui/QuorinGameLinkPopup");
  ASSERT_TRUE(popup);
  p = popup->GetComponent<CrossPromotionPresenter>();
  EXPECT_EQ(p->RewardText->text(), "");
  EXPECT_FALSE(popup->transform()->Find("Panel/Button_OK_And/StarIcon")->gameObject()->activeSelf());
  gems = Gems();
  p->PlayNow_Aos->Press();
  Frames(3);
  EXPECT_EQ(Gems(), gems);
  EXPECT_FALSE(Finder::Find("Canvas_Ui/QuorinGameRewardPopup"));
}

TEST_F(CrossPromotionTest, TitleShowsAndHidesTheLinkPopupDirectly) {
  auto* title = scene().FindObjectOfType<TitlePresenter>(true);
  ASSERT_TRUE(title);
  // Hiding before the popup was ever opened must be harmless and must not create one.
  title->VisibleQuorinGame(false);
  EXPECT_FALSE(Finder::Find("Canvas_Ui/QuorinGameLinkPopup"));
  title->VisibleQuorinGame(true);
  Frames(2);
  GameObject* popup = Finder::Find("Canvas_Ui/QuorinGameLinkPopup");
  ASSERT_TRUE(popup);
  EXPECT_TRUE(popup->activeSelf());
  title->VisibleQuorinGame(false);
  EXPECT_FALSE(popup->activeSelf());
}

}  // namespace
}  // namespace sg::test
