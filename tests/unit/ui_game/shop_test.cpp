// The avatar shop on the real scene: slot states on the running mission's
// page and past it, paging by buttons and swipes at the first and last page,
// choosing, closing, the gem purchase and the unlock ceremony with its order
// of events; the title's mission card.
#include <gtest/gtest.h>

#include "engine/app/prefs.h"
#include "engine/ui/text.h"
#include "game/data/DataTables.h"
#include "game/data/GameDataGenerator.h"
#include "game/localization/GameLanguage.h"
#include "game/ui/ShopPresenter.h"
#include "game/world/GameObjectManager.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

// Opens the real shop through the game controller and drives it with the shop's own press and drag
// methods, then compares the parts shown with the save record. The record's unlock number is the
// last avatar owned, and the mission in progress belongs to the next one. A page holds eight
// avatars, so slot s on page p shows avatar 8 * p + s + 1, both counted from 0. Selecting an
// avatar also writes it into the record in memory as a preview, so tests about saving read the
// disk separately.
class ShopTest : public MainSceneTest {
 protected:
  // The start-up loads the tables once per process; a test before may have emptied them.
  // They are read from the engine's content, so only once the engine is up.
  void BeforeStart() override {
    MainSceneTest::BeforeStart();
    // A fatal failure here returns from this function only; SetUp checks for it afterwards and
    // stops there.
    ASSERT_TRUE(ReloadTables());
  }
  void SetUp() override {
    MainSceneTest::SetUp();
    if (HasFatalFailure()) return;
    GameLanguage::ChangeLanguage(ELanguage::English);
    // These keys are stored preferences. One left at 1 would break the check that the review
    // question waits for the unlock effect.
    PlayerPrefs::DeleteKey("store_review_avatar_unlock_4");
    PlayerPrefs::DeleteKey("store_review_avatar_unlock_8");
  }
  // An avatar number of 0 opens the shop at the avatar being worn. Returns null if no shop exists
  // two frames later.
  ShopPresenter* Open(int avatar) {
    gc->GotoShop(avatar);
    Frames(2);
    return scene().FindObjectOfType<ShopPresenter>();
  }
  static bool Shown(GameObject* go) { return go && go->activeInHierarchy(); }
  static bool Shown(const Ref<GameObject>& go) { return Shown(go.get()); }
  // A part that does not exist counts as hidden, like one that is switched off, so a negative
  // check cannot reveal a mistyped path.
  bool PartShown(ShopPresenter* shop, const char* path) { return Shown(shop->Part(path)); }
  static std::string Label(GameObject* go) {
    Text* t = go ? go->GetComponent<Text>() : nullptr;
    // The placeholder lets a missing label fail as an ordinary text mismatch instead of a crash.
    return t ? t->text() : "<none>";
  }
  static GameSaveFile& data() { return GameSaveFile::Data(); }
  // Reads what is on disk without losing the record in memory. Load fills the one shared record,
  // so that is copied aside, blanked, loaded, and put back. Blanking first keeps values that are
  // only in memory from passing as stored ones.
  GameSaveFile Stored() {
    GameSaveFile copy = data();
    data() = GameSaveFile();
    GameSaveFile::Load();
    GameSaveFile stored = data();
    data() = copy;
    return stored;
  }
  static constexpr const char* kSelect = "layout_middle/pnl_message/btn_select";
  static constexpr const char* kMission = "layout_Middle/pnl_Message/pnl_Mission";
  static constexpr const char* kMessage = "layout_Middle/pnl_Message/txt_Message";
};

TEST_F(ShopTest, SlotStatesOnTheMissionPageAndPastIt) {
  // Avatars 1 to 10 are owned and avatar 11 is the running mission.
  data().currentAvatarUnlockTID = 10;
  data().currentAvatarTID = 3;
  ShopPresenter* shop = Open(3);
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(gc->gameState.Value(), GameState::Shop);
  EXPECT_EQ(ShopPresenter::CurrentPage(), 0);
  for (int s = 0; s < 8; ++s) {
    EXPECT_FALSE(Shown(shop->slot(s).inactive)) << s;
    EXPECT_EQ(Shown(shop->slot(s).active1), s != 2) << "only the selected slot has no overlay";
    EXPECT_EQ(Label(shop->slot(s).caption->gameObject()), "Avatar " + std::to_string(s + 1));
  }
  EXPECT_TRUE(PartShown(shop, kSelect));
  EXPECT_FALSE(PartShown(shop, "layout_top/button_left"));
  EXPECT_TRUE(PartShown(shop, "layout_top/button_right"));

  shop->PressRight();
  Frames(1);
  // Turning the page selects its first slot: 8 * 1 + 0 + 1 = 9.
  EXPECT_EQ(ShopPresenter::selectedAvatarTID, 9);
  shop->PressSlot(2);
  Frames(1);
  EXPECT_EQ(ShopPresenter::selectedAvatarTID, 11);
  EXPECT_TRUE(Shown(shop->slot(2).current)) << "11 is the running mission's avatar";
  // The area below the slots shows one of three things: the select button for an owned avatar, the
  // mission for the next one, or a message for those further on.
  EXPECT_TRUE(PartShown(shop, kMission));
  EXPECT_FALSE(PartShown(shop, kSelect));
  EXPECT_FALSE(PartShown(shop, kMessage));
  EXPECT_FALSE(Shown(shop->slot(0).inactive)) << "avatar 9 is unlocked";
  EXPECT_TRUE(Shown(shop->slot(2).inactive));
  EXPECT_EQ(data().currentAvatarTID, 11) << "browsing previews on the model";
  // Avatar 11 brings the magnet, 14 the booster (the table writes "magnetic" and "booster"): their signs
  // take the lock's place.
  EXPECT_TRUE(Shown(shop->slot(2).magnet));
  EXPECT_FALSE(Shown(shop->slot(2).inactiveLock));
  EXPECT_TRUE(Shown(shop->slot(5).booster));
  // Avatar 12 has no skill sign, so the plain lock stays.
  EXPECT_TRUE(Shown(shop->slot(3).inactiveLock));
  EXPECT_EQ(Label(shop->slot(3).caption->gameObject()), "Challenge 12");

  // Avatar 14 lies beyond the running mission, so it can be neither chosen nor worked on yet.
  shop->PressSlot(5);
  Frames(1);
  EXPECT_EQ(ShopPresenter::selectedAvatarTID, 14);
  EXPECT_TRUE(PartShown(shop, kMessage));
  EXPECT_FALSE(PartShown(shop, kSelect));
  EXPECT_FALSE(PartShown(shop, kMission));
}

TEST_F(ShopTest, ASkillSignIgnoresLetterCase) {
  // Rows 4 and 5 belong to slots 3 and 4 of the first page. They are changed before the shop
  // opens, so the slots are built from the new spelling.
  LT_AvatarUnlockTable::dicTable[4].UnlockAvatarSkill = "Booster";
  LT_AvatarUnlockTable::dicTable[5].UnlockAvatarSkill = "MAGNETIC";
  ShopPresenter* shop = Open(1);
  EXPECT_TRUE(Shown(shop->slot(3).booster));
  EXPECT_TRUE(Shown(shop->slot(4).magnet));
  EXPECT_FALSE(Shown(shop->slot(3).inactiveLock));
  // The table is static, so the two rows get their own values back for whatever runs next in the
  // process.
  LT_AvatarUnlockTable::dicTable[4].UnlockAvatarSkill = "";
  LT_AvatarUnlockTable::dicTable[5].UnlockAvatarSkill = "magnetic";
}

TEST_F(ShopTest, PagingStopsAtTheFirstAndLastPageByButtonAndBySwipe) {
  ShopPresenter* shop = Open(1);
  // On the first page this must change nothing, not even the selected avatar.
  shop->PressLeft();
  Frames(1);
  EXPECT_EQ(ShopPresenter::selectedAvatarTID, 1);
  // A swipe to the left brings the next page; a short or mostly vertical one does nothing.
  struct Swipe {
    Vector2 from, to;
    int selectedAfter;
  } swipes[] = {{{800, 500}, {400, 520}, 9}, {{800, 500}, {720, 500}, 9}, {{500, 900}, {350, 300}, 9},
                {{300, 500}, {800, 480}, 1}};
  // The rows run in order on the same shop. The first moves 400 to the left and turns to avatar 9.
  // The second moves only 80, and the third moves 150 sideways but 600 vertically, so both stay on
  // 9. The last moves 500 to the right and returns to avatar 1.
  for (const Swipe& s : swipes) {
    shop->OnBeginDrag(s.from);
    shop->OnEndDrag(s.to);
    Frames(1);
    EXPECT_EQ(ShopPresenter::selectedAvatarTID, s.selectedAfter);
  }
  // More presses than there are pages. The last page starts at 49 = 8 * 6 + 1, so six presses
  // reach it from the first page and the others must do nothing.
  for (int i = 0; i < 10; ++i) shop->PressRight();
  Frames(1);
  EXPECT_EQ(ShopPresenter::selectedAvatarTID, 49) << "the last page";
  EXPECT_FALSE(PartShown(shop, "layout_top/button_right"));
  EXPECT_TRUE(PartShown(shop, "layout_top/button_left"));
  shop->PressLeft();
  Frames(1);
  // Going back also selects the first slot of the page: 8 * 5 + 1 = 41.
  EXPECT_EQ(ShopPresenter::selectedAvatarTID, 41);
}

// The preview overwrites the worn avatar in memory, so the shop has to remember the one it opened
// with. Closing brings that one back, both in memory and on disk, while selecting keeps and saves
// the new one.
TEST_F(ShopTest, CloseRestoresTheAvatarInUseAndSelectWearsTheChosenOne) {
  data().currentAvatarUnlockTID = 5;
  data().currentAvatarTID = 2;
  ShopPresenter* shop = Open(0);
  EXPECT_EQ(ShopPresenter::selectedAvatarTID, 2) << "0 opens at the avatar worn";
  shop->PressSlot(6);  // avatar 7, locked: previewed only
  Frames(1);
  EXPECT_EQ(data().currentAvatarTID, 7);
  shop->PressSelect();  // a locked avatar cannot be chosen
  Frames(1);
  // Selecting would close the shop; being still in it shows that the press was refused.
  EXPECT_EQ(gc->gameState.Value(), GameState::Shop);
  shop->PressClose();
  Frames(60);
  EXPECT_EQ(gc->gameState.Value(), GameState::Title);
  EXPECT_EQ(data().currentAvatarTID, 2);
  EXPECT_EQ(Stored().currentAvatarTID, 2);
  EXPECT_EQ(scene().FindObjectOfType<ShopPresenter>(), nullptr) << "the shop is gone";

  shop = Open(0);
  // Slot 3 is avatar 4, which is within the five owned, so this time the choice is accepted.
  shop->PressSlot(3);
  Frames(1);
  shop->PressSelect();
  Frames(60);
  EXPECT_EQ(gc->gameState.Value(), GameState::Title);
  EXPECT_EQ(Stored().currentAvatarTID, 4);
}

TEST_F(ShopTest, OnlyOneShopAtATimeAndTheBackKeyCloses) {
  Open(1);
  // A second request while the shop is open must not create another one on top.
  gc->GotoShop(5);
  Frames(2);
  std::vector<ShopPresenter*> shops;
  scene().FindObjectsOfType(shops);
  EXPECT_EQ(shops.size(), 1u);
  // Goes through the input path instead of calling PressClose, so the key's route to the shop is
  // covered as well.
  PlayInput("0 back");
  Frames(60);
  EXPECT_EQ(gc->gameState.Value(), GameState::Title);
  EXPECT_EQ(scene().FindObjectOfType<ShopPresenter>(), nullptr);
}

TEST_F(ShopTest, TheCeremonyJumpsToTheMissionAvatarThenUnlocksSavesAndPlays) {
  data().currentAvatarUnlockTID = 3;  // avatar 4's mission: playtime 3
  data().currentAvatarUnlockMissionValue = 3;
  data().currentAvatarTID = 1;
  // The disk starts with avatar 3 as the last one owned, so finding 4 there later proves that the
  // unlock itself saved.
  GameSaveFile::Save();
  ShopPresenter* shop = Open(20);  // another page
  ASSERT_TRUE(shop->ceremonyRunning());
  // Frames add up at 60 a second, and opening has already used 2. After 56 (0.93 s) the page has
  // not moved, after 66 (1.1 s) it has. After 120 (2.0 s) the unlock is still due, and after 128
  // (2.13 s) it is done.
  Frames(54);  // 0.9 s
  EXPECT_EQ(ShopPresenter::selectedAvatarTID, 20);
  Frames(10);
  EXPECT_EQ(ShopPresenter::selectedAvatarTID, 4) << "after a second the page jumps";
  EXPECT_EQ(data().currentAvatarUnlockTID, 3);
  Frames(54);
  EXPECT_EQ(data().currentAvatarUnlockTID, 3) << "one more second and a frame before the unlock";
  Frames(8);
  EXPECT_EQ(data().currentAvatarUnlockTID, 4);
  EXPECT_FLOAT_EQ(data().currentAvatarUnlockMissionValue, 0);
  // The new avatar is put on as part of the unlock, without a press on select.
  EXPECT_EQ(data().currentAvatarTID, 4);
  GameSaveFile stored = Stored();
  EXPECT_EQ(stored.currentAvatarUnlockTID, 4) << "saved at the unlock";
  EXPECT_EQ(stored.currentAvatarTID, 4);
  GameObject* fx = Finder::Find(player->gameObject(), "FX_avatar_unlock");
  EXPECT_TRUE(Shown(fx)) << "the effect plays under the player";
  EXPECT_EQ(PlayerPrefs::GetInt("store_review_avatar_unlock_4"), 0) << "asked after the effect";
  // 70 frames are about 1.17 s, enough for the effect's second to pass.
  Frames(70);
  EXPECT_EQ(PlayerPrefs::GetInt("store_review_avatar_unlock_4"), 1);
  // Looked up anew instead of using the earlier pointer, since the effect may no longer be under
  // the player. Not found counts as not shown.
  EXPECT_FALSE(Shown(Finder::Find(player->gameObject(), "FX_avatar_unlock"))) << "handed back after a second";
  EXPECT_FALSE(shop->ceremonyRunning());
  EXPECT_EQ(shop->unlocksPerformed, 1) << "one avatar per ceremony";
  EXPECT_EQ(LogController::Count("Unlock_Avatar_4"), 1);
  // Open again with the next mission not done: nothing happens.
  shop->PressClose();
  Frames(60);
  shop = Open(0);
  // Longer than the 128 frames that a full ceremony needed above, so a wrongly started one would
  // have unlocked by now.
  Frames(200);
  EXPECT_EQ(data().currentAvatarUnlockTID, 4);
}

// Tries the price from both sides: 999 gems are one short of 1000 and change nothing, while 1500
// leave 500.
TEST_F(ShopTest, AGemPurchaseIsSavedBeforeTheCeremonyAndAShortWalletLeavesEverything) {
  data().currentAvatarUnlockTID = 8;  // avatar 9: buy for 1000
  data().currentAvatarTID = 8;
  data().gemCount = 999;
  ShopPresenter* shop = Open(9);
  EXPECT_TRUE(PartShown(shop, "layout_Middle/pnl_Message/pnl_Mission/grp_PurchaseMission"));
  EXPECT_FALSE(PartShown(shop, "layout_Middle/pnl_Message/pnl_Mission/grp_GameMission"));
  EXPECT_EQ(Label(shop->Part("layout_Middle/pnl_Message/pnl_Mission/grp_PurchaseMission/btn_PurchaseMission1/"
                             "txt_GemValue")),
            "1000");
  shop->PressPurchase();
  Frames(2);
  // The wallet is untouched: a refused purchase takes no part of the price.
  EXPECT_EQ(data().gemCount, 999);
  EXPECT_FALSE(shop->ceremonyRunning());
  ASSERT_NE(OpenPopup(), nullptr) << "not enough gems";
  OpenPopup()->Close();
  // Lets the message finish closing before the next purchase is tried.
  Frames(30);

  data().gemCount = 1500;
  shop->PressPurchase();
  // On the avatar already: no waiting, the unlock and its save follow the payment at once.
  GameSaveFile stored = Stored();
  // No frame has run since the press, so payment, unlock and save all happened inside it.
  EXPECT_EQ(stored.gemCount, 500);
  EXPECT_EQ(stored.currentAvatarUnlockTID, 9);
  EXPECT_EQ(stored.currentAvatarTID, 9);
  EXPECT_EQ(LogController::Count("Unlock_Avatar_08"), 0);
  // The event name carries the number of the avatar just unlocked, without a leading zero.
  EXPECT_EQ(LogController::Count("Unlock_Avatar_9"), 1);
  Frames(90);
  EXPECT_EQ(data().currentAvatarUnlockTID, 9) << "one avatar per purchase";
}

TEST_F(ShopTest, APaidMissionCutShortBeforeItsUnlockStillUnlocksNextTime) {
  // What a kill between the payment's save and the unlock leaves on disk.
  data().currentAvatarUnlockTID = 8;
  // This is 2 to the power of 31, one more than a 32-bit signed integer can hold, and a float
  // stores it exactly. It has to survive saving, loading and the clamp and still count as
  // complete.
  data().currentAvatarUnlockMissionValue = 2147483648.0f;
  data().gemCount = 500;
  GameSaveFile::Save();
  // Memory is blanked so that what follows rests on the file alone, as after a fresh start of the
  // game.
  data() = GameSaveFile();
  GameSaveFile::Load();
  GameController::ClampAvatarProgress();
  EXPECT_TRUE(GameController::IsMissionComplete());
  Open(0);
  // Covers the two waits of about a second each before a ceremony's unlock.
  Frames(150);
  EXPECT_EQ(data().currentAvatarUnlockTID, 9);
  // Finishing the mission takes nothing more from the wallet; 500 gems would not have paid the
  // price of 1000 again.
  EXPECT_EQ(data().gemCount, 500) << "paid once";
  EXPECT_EQ(Stored().currentAvatarUnlockTID, 9);
}

// The card reads the record while the title runs, so each change is written directly and given
// three frames to appear. It moves through four situations: in progress, complete, a purchase
// mission, and nothing left to unlock.
TEST_F(ShopTest, TheTitleMissionCardFollowsProgressAndCompletion) {
  GameObject* card = Finder::Find("Canvas_Ui/Main_Ui/CurrentMission");
  ASSERT_NE(card, nullptr);
  auto* presenter = card->GetComponent<CurrentMissionPresenter>();
  ASSERT_NE(presenter, nullptr);
  data().currentAvatarUnlockTID = 5;  // avatar 6: score_total 5000
  data().currentAvatarUnlockMissionValue = 1200;
  Frames(3);
  EXPECT_TRUE(Shown(presenter->missionRoot));
  EXPECT_FALSE(Shown(presenter->missionCompleteRoot));
  EXPECT_FALSE(Shown(presenter->shopNotice));
  EXPECT_EQ(presenter->missionTitleText->text(), "Total distance flown");
  EXPECT_EQ(presenter->missionDetailText->text(), "(1200/5000)");
  EXPECT_FALSE(Shown(presenter->shopShotcutButton->gameObject()));
  // Reaching the target exactly is enough: 5000 of 5000 counts as complete.
  data().currentAvatarUnlockMissionValue = 5000;
  Frames(3);
  EXPECT_FALSE(Shown(presenter->missionRoot));
  EXPECT_TRUE(Shown(presenter->missionCompleteRoot));
  EXPECT_TRUE(Shown(presenter->shopNotice));
  EXPECT_EQ(presenter->missionCompleteDetailText->text(), "(5000/5000)");
  // A buy mission offers the shortcut, which opens the shop at that avatar.
  data().currentAvatarUnlockTID = 8;
  data().currentAvatarUnlockMissionValue = 0;
  Frames(3);
  ASSERT_TRUE(Shown(presenter->shopShotcutButton->gameObject()));
  // The unlock number is 8, so the shop has to open at avatar 9, the one whose mission is running.
  presenter->shopShotcutButton->Press();
  Frames(2);
  EXPECT_EQ(gc->gameState.Value(), GameState::Shop);
  EXPECT_EQ(ShopPresenter::selectedAvatarTID, 9);
  // With every avatar unlocked the card has nothing to show.
  data().currentAvatarUnlockTID = 56;
  // Neither root may show here, in contrast to the other situations, where one of the two does.
  Frames(3);
  EXPECT_FALSE(Shown(presenter->missionRoot));
  EXPECT_FALSE(Shown(presenter->missionCompleteRoot));
}

// Two conditions have to hold for progress: the video ran to its end, and the running mission is
// an ad mission. The second row breaks the first condition and the third row breaks the second.
TEST_F(ShopTest, AContinueVideoWatchedToTheEndCountsForAnAdMissionOnly) {
  struct Case {
    ShowResult result;
    int before, unlock;
    float after;
  } cases[] = {{ShowResult::Finished, 0, 6, 1}, {ShowResult::Skipped, 0, 6, 0}, {ShowResult::Finished, 0, 5, 0}};
  for (const Case& c : cases) {
    // The round before left a run behind, so each one starts again from the title.
    gc->GotoTitle();
    Frames(30);
    data().currentAvatarUnlockTID = c.unlock;  // 6: avatar 7's "ad" mission; 5: score_total
    data().currentAvatarUnlockMissionValue = static_cast<float>(c.before);
    gc->GameStart();
    Frames(2);
    // Without gravity the avatar stays where it is placed while the offer and the video run.
    player->MyRigidbody()->SetUseGravity(false);
    PlaceAvatar({0, -400, 400});
    gc->CurrentPlayerDistance = 400;
    gc->GameOver();
    GamePopup* offer = OpenPopup();
    ASSERT_NE(offer, nullptr);
    // The offer can be destroyed when it closes. This reference then tests false, whereas the
    // plain pointer would dangle in the wait below.
    Ref<GamePopup> offerRef = offer;
    offer->okButton->Press();
    if (c.result == ShowResult::Skipped) {
      ASSERT_TRUE(CloseVideoEarly());
    }
    ASSERT_TRUE(RunUntil([&] { return !offerRef || !offerRef->isOpen; }, 300));
    Frames(5);
    EXPECT_FLOAT_EQ(data().currentAvatarUnlockMissionValue, c.after)
        << static_cast<int>(c.result) << " on mission " << c.unlock + 1;
  }
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

// A fixture of its own, without the table reload, language and preference steps that the shop
// tests add.
class ShopTileTest : public MainSceneTest {};

// A tile bound to one model: worn, owned and recommended marks, and a press that wears it.
TEST_F(ShopTileTest, MarksFollowOwnershipAndTheWornModel) {
  // Builds a tile by hand. The marks are assigned after the component has been added, so
  // UpdateInfo is called explicitly to bring them in line with the record.
  auto tile = [&](int upgradeTID) {
    GameObject* go = GameObject::Create("Tile" + std::to_string(upgradeTID));
    go->AddComponent<Button>();
    auto* t = go->AddComponent<ShopItemPresenter>();
    t->upgradeTID = upgradeTID;
    t->selectedBox = GameObject::Create("Selected", go->transform());
    t->lockGo = GameObject::Create("Lock", go->transform());
    t->recommendGo = GameObject::Create("Recommend", go->transform());
    t->UpdateInfo();
    return t;
  };
  GameSaveFile& d = GameSaveFile::Data();
  d.currentAvatarTID = 1;
  ShopItemPresenter* first = tile(1);
  ShopItemPresenter* nextBase = tile(9);  // the second character's base model
  ShopItemPresenter* step = tile(10);     // an upgrade step of it
  EXPECT_TRUE(first->selectedBox->activeSelf());
  EXPECT_FALSE(first->lockGo->activeSelf());
  EXPECT_TRUE(nextBase->lockGo->activeSelf());
  EXPECT_FALSE(nextBase->recommendGo->activeSelf()) << "the first character is not all owned yet";
  // Model 1 counts as owned without a purchase, so marking 2 to 8 completes the first character,
  // and the model after them becomes the recommended one.
  for (int tid = 2; tid <= 8; ++tid) d.GetAvatarShopData(tid).puchaseCompleteByGem = true;
  // The ownership flags were written straight into the record, so the tiles have to be told to
  // refresh.
  ShopItemPresenter::UpdateAllInfo();
  EXPECT_TRUE(nextBase->recommendGo->activeSelf());
  EXPECT_FALSE(step->recommendGo->activeSelf()) << "only a character's first model is recommended";
  nextBase->gameObject()->GetComponent<Button>()->Press();
  Frames(2);
  EXPECT_EQ(d.currentAvatarTID, 9) << "worn even though not bought; nothing is saved";
  EXPECT_TRUE(nextBase->selectedBox->activeSelf());
  // Wearing a model updates the other tiles as well, so the mark moves instead of appearing twice.
  EXPECT_FALSE(first->selectedBox->activeSelf());
}

TEST_F(ShopTileTest, TheBlockUpgradeButtonRaisesTheBlockLevel) {
  GameObject* go = GameObject::Create("BlockUpgrade");
  Button* b = go->AddComponent<Button>();
  // Added after the Button on the same object. No frame runs before the press, so the presenter
  // has to connect to the button as soon as it is added.
  go->AddComponent<BlockUpgradePresenter>();
  int before = gc->currentBlockLevel;
  b->Press();
  EXPECT_EQ(gc->currentBlockLevel, before + 1);
}

}  // namespace
}  // namespace sg::test
