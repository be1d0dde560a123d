// Avatar missions and the gem economy over a small avatar table of the test's
// own: progress per mission kind at the end of a run, completion, the texts,
// the booster and avatar purchases, the ownership queries and the clamping of
// a save whose avatar numbers are out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "game/data/DataTables.h"
#include "game/game_flow/AvatarUnlockType.h"
#include "game/game_flow/GameController.h"
#include "game/game_flow/GameUtil.h"
#include "game/localization/GameLanguage.h"
#include "game/persistence/GameSaveFile.h"
#include "render/log_match.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

// Checks mission progress, gem purchases and the repair of bad saves on a lone GameController,
// without the game scene. Most tests call OneMission to replace the static avatar table with three
// rows, set values in the save, call the controller and read the save again. The table and the
// save are shared static state, so SetUp loads and resets them and TearDown restores the shipped
// rows. The tests at the end of the file use no fixture and check how command line options are
// parsed.
class MissionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
    // missing tables or with a null gc.
    ASSERT_TRUE(ReloadTables());
    // The text tests compare English literals, so the language is fixed here and not taken from
    // the machine.
    GameLanguage::ChangeLanguage(ELanguage::English);
    GameSaveFile::ResetGameData();
    GameObject* go = GameObject::Create("gamecontroller");
    gc = go->AddComponent<GameController>();
  }
  // The base TearDown comes last, so the tables are read back while the engine is still up.
  void TearDown() override {
    // The tables live for the process: later tests find the shipped rows again.
    GameDataGenerator::Unload();
    GameDataGenerator::Initialize(GameDataGenerator::ResourceLoader());
    EngineTest::TearDown();
  }
  // Avatar 1 owned, avatar 2's mission of `category` with `target`; avatar 3 exists beyond it.
  void OneMission(const char* category, float target) {
    auto& t = LT_AvatarUnlockTable::dicTable;
    t.clear();
    for (int tid = 1; tid <= 3; ++tid) {
      LT_AvatarUnlockTable row;
      row.TID = tid;
      // Only row 2 carries the mission under test. Its neighbours get a fixed known kind and
      // target, so a value read from the wrong row shows up as 100.
      row.Category = tid == 2 ? category : "score_once";
      row.RequestValue1 = tid == 2 ? target : 100;
      row.BoosterCost = 500;
      row.BoosterPower = 110;
      t[tid] = row;
    }
    // The save holds the highest unlocked avatar, and the running mission belongs to the next row.
    // With 1 unlocked, row 2 is the mission. The progress starts at 0, so a test sets its own
    // value after this call.
    data().currentAvatarUnlockTID = 1;
    data().currentAvatarUnlockMissionValue = 0;
  }
  // Simulates only the end of a run: it fills in the counters and lets UpdateMission turn them
  // into progress. The saved progress is not reset, so repeated calls build on each other.
  void Run(int distance, int gems = 0, int bestCombo = 0, int totalCombo = 0) {
    gc->CurrentPlayerDistance = distance;
    gc->gemCount = gems;
    gc->BestComboCount = bestCombo;
    gc->TotalComboCount = totalCombo;
    gc->UpdateMission();
  }
  static GameSaveFile& data() { return GameSaveFile::Data(); }
  // There is a single progress value in the save, for the running mission, not one for each
  // avatar.
  static float progress() { return data().currentAvatarUnlockMissionValue; }

  GameController* gc = nullptr;
};

// The counters of one finished run, then the progress and completion expected right after it, with
// the earlier runs of the same case included.
struct RunCase {
  int distance, gems, bestCombo, totalCombo;
  float progressAfter;
  bool completeAfter;
};
struct MissionCase {
  const char* category;
  float target;
  std::vector<RunCase> runs;
};

TEST_F(MissionTest, ProgressAtTheEndOfEachRunFollowsTheMissionKindAndIsCapped) {
  // Totals add up and stop at the target: 3000 + 2500 is 5500, saved as 5000, and 60 + 60 gems
  // become 100. For combo_once the larger value stays: 3, then still 3 after a run with 2, then 7
  // cut to 5. Videos and purchases are not earned by running, so those rows stay at 0. The last
  // row shows that kinds are matched with exact upper and lower case.
  const MissionCase cases[] = {
      {"score_total", 5000, {{3000, 0, 0, 0, 3000, false}, {2500, 0, 0, 0, 5000, true}}},
      // A once-mission is replaced by every run, also by a worse one before the unlock.
      {"score_once", 2000, {{2100, 0, 0, 0, 2000, true}, {500, 0, 0, 0, 500, false}, {2000, 0, 0, 0, 2000, true}}},
      {"gem_once", 40, {{100, 50, 0, 0, 40, true}, {100, 10, 0, 0, 10, false}}},
      {"gem_total", 100, {{100, 60, 0, 0, 60, false}, {100, 60, 0, 0, 100, true}}},
      // The best combo since the mission began is kept.
      {"combo_once", 5, {{100, 0, 3, 9, 3, false}, {100, 0, 2, 2, 3, false}, {100, 0, 7, 7, 5, true}}},
      {"combo_total", 50, {{100, 0, 9, 30, 30, false}, {100, 0, 9, 30, 50, true}}},
      // Only runs of at least minimumPlayDistance (1000) count.
      {"playtime", 2, {{999, 0, 0, 0, 0, false}, {1000, 0, 0, 0, 1, false}, {5000, 0, 0, 0, 2, true}}},
      {"ad", 1, {{5000, 99, 9, 9, 0, false}}},
      {"buy", 1000, {{5000, 99, 9, 9, 0, false}}},
      // A kind nobody knows earns nothing and never completes, not even at a target of 0.
      {"jump_total", 0, {{5000, 99, 9, 9, 0, false}}},
      {"Score_Once", 10, {{5000, 99, 9, 9, 0, false}}},
  };
  for (const MissionCase& c : cases) {
    // Starts the case from progress 0, so cases do not affect each other while the runs inside one
    // case do.
    OneMission(c.category, c.target);
    int n = 0;
    for (const RunCase& r : c.runs) {
      Run(r.distance, r.gems, r.bestCombo, r.totalCombo);
      EXPECT_FLOAT_EQ(progress(), r.progressAfter) << c.category << " run " << n;
      EXPECT_EQ(GameController::IsMissionComplete(), r.completeAfter) << c.category << " run " << n;
      ++n;
    }
  }
}

TEST_F(MissionTest, AppendingCapsAtTheTargetAndKindQueriesNameTheRunningMission) {
  OneMission("ad", 2);
  EXPECT_TRUE(GameController::IsMission_Ads());
  EXPECT_FALSE(GameController::IsMission_Purchase());
  GameController::AppendMissionValue(1);
  EXPECT_FALSE(GameController::IsMissionComplete());
  GameController::AppendMissionValue(1);
  // The third append would give 3, but the target of 2 holds it.
  GameController::AppendMissionValue(1);
  EXPECT_FLOAT_EQ(progress(), 2);
  EXPECT_TRUE(GameController::IsMissionComplete());
  // The first request value is the target of the running mission, not its progress.
  EXPECT_FLOAT_EQ(GameController::GetMissionValue1(), 2);
  OneMission("buy", 1000);
  EXPECT_TRUE(GameController::IsMission_Purchase());
}

TEST_F(MissionTest, WithEveryAvatarUnlockedThereIsNoMission) {
  OneMission("score_total", 5000);
  // With the last row unlocked there is no next row, so each query answers with an empty or zero
  // value instead of reading past the table.
  data().currentAvatarUnlockTID = 3;  // the last row
  data().currentAvatarUnlockMissionValue = 0;
  Run(9000, 99, 9, 9);
  EXPECT_FLOAT_EQ(progress(), 0);
  EXPECT_FALSE(GameController::IsMissionComplete());
  EXPECT_FALSE(GameController::IsMission_Ads());
  EXPECT_FLOAT_EQ(GameController::GetMissionValue1(), 0);
  EXPECT_EQ(GameController::GetAvatarUnlockMissionTitleText(4), "");
  EXPECT_EQ(GameController::GetAvatarUnlockMissionValueText(4), "");
  // The cap comes from the mission row. Without one, the value is added as it is, 0 + 3.
  GameController::AppendMissionValue(3);
  EXPECT_FLOAT_EQ(progress(), 3) << "nothing caps without a mission row";
}

TEST_F(MissionTest, TitleAndProgressTextsPerKind) {
  struct Case {
    const char* category;
    float target, progress;
    const char* title;
    const char* value;
  } cases[] = {
      {"score_total", 5000, 4523, "Total distance flown", "(4523/5000)"},
      {"score_once", 2000, 2100, "Distance in one run", "2000m"},
      {"gem_once", 300, 120, "Gems in one run x300", "(0/1)"},
      {"gem_once", 300, 300, "Gems in one run x300", "(1/1)"},
      {"gem_total", 2.5f, 1, "Gems collected in total", "(1/2.5)"},
      {"combo_once", 5, 2, "Combo in one run", "5 in a row"},
      {"combo_total", 50, 12, "Combos in total", "(12/50)"},
      {"playtime", 3, 1, "Runs of 1,000 m or more", "(1/3)"},
      {"ad", 1, 0, "Watch a video to continue", "(0/1)"},
      {"buy", 1000, 0, "Unlock with gems", "(0/1)"},
      {"buy", 1000, 2147483648.0f, "Unlock with gems", "(1/1)"},
      {"something", 10, 3, "", ""},
  };
  for (const Case& c : cases) {
    OneMission(c.category, c.target);
    // Set after OneMission, which puts the progress back to 0.
    data().currentAvatarUnlockMissionValue = c.progress;
    EXPECT_EQ(GameController::GetAvatarUnlockMissionTitleText(2), c.title) << c.category;
    EXPECT_EQ(GameController::GetAvatarUnlockMissionValueText(2), c.value) << c.category;
  }
  // The progress is always the running mission's, whichever row the text is for.
  OneMission("score_total", 5000);
  data().currentAvatarUnlockMissionValue = 7;
  LT_AvatarUnlockTable::dicTable[3].Category = "combo_total";
  LT_AvatarUnlockTable::dicTable[3].RequestValue1 = 40;
  // 7 is the progress of the mission in row 2, and 40 is the target of row 3, whose text is asked
  // for.
  EXPECT_EQ(GameController::GetAvatarUnlockMissionValueText(3), "(7/40)");
}

TEST_F(MissionTest, EveryMissionOfTheShippedTableHasAKnownKindAndTexts) {
  const auto& table = LT_AvatarUnlockTable::dicTable;
  // Uses the shipped rows loaded in SetUp. The number has to change together with the table, and
  // so do the upper limits of 56 in the clamping test.
  ASSERT_EQ(table.size(), 56u);
  for (const auto& [tid, row] : table) {
    // The first avatar is owned from the start, so its row needs no mission.
    if (tid == 1) continue;
    EXPECT_TRUE(ParseAvatarUnlockType(row.Category)) << tid << " " << row.Category;
    EXPECT_NE(GameController::GetAvatarUnlockMissionTitleText(tid), "") << tid;
    EXPECT_NE(GameController::GetAvatarUnlockMissionValueText(tid), "") << tid;
  }
}

TEST_F(MissionTest, AnUnknownKindIsReportedWithItsRow) {
  OneMission("jump_total", 10);
  // Capturing begins before the check, since only messages written during its lifetime can be
  // found. Rows 1 and 3 have a known kind, so row 2 is the one to report.
  Log::Capture log;
  GameController::CheckMissionRows();
  EXPECT_TRUE(LogMentions(log, LogLevel::Warning, "LT_AvatarUnlockTable row 2: unknown mission kind \"jump_total\""));
}

// ---- economy -------------------------------------------------------------------------

TEST_F(MissionTest, BoosterPurchaseNeedsTheWholePriceAndAGiveBackRestoresEverything) {
  OneMission("score_once", 500);  // booster 500 gems for the highest unlocked avatar (1)
  struct Case {
    int wallet;
    bool bought;
    int walletAfter;
  } cases[] = {{500, true, 0}, {499, false, 499}, {10000, true, 9500}};
  for (const Case& c : cases) {
    // The wallet and both booster counters are set again for each case, so a purchase in one case
    // cannot help the next. The total starts at 3 to show that it moves by one and is not simply
    // set to 1.
    data().gemCount = c.wallet;
    data().boosterCount = 0;
    data().boosterTotalCount = 3;
    EXPECT_EQ(GameController::PurchaseBooster(), c.bought) << c.wallet;
    EXPECT_EQ(data().gemCount, c.walletAfter) << c.wallet;
    EXPECT_EQ(data().boosterCount, c.bought ? 1 : 0);
    EXPECT_EQ(data().boosterTotalCount, c.bought ? 4 : 3);
    // Giving back is tried only after a purchase that went through. It must undo all three
    // changes: with 10000 gems the wallet goes to 9500 and back to 10000.
    if (!c.bought) continue;
    EXPECT_TRUE(GameController::RestoreBooster());
    EXPECT_EQ(data().gemCount, c.wallet);
    EXPECT_EQ(data().boosterCount, 0);
    EXPECT_EQ(data().boosterTotalCount, 3);
  }
  // Saved at once: a fresh read of the file has the booster.
  data().gemCount = 600;
  ASSERT_TRUE(GameController::PurchaseBooster());
  // Empties the save in memory before loading. Otherwise the values left by the purchase would
  // satisfy the checks even if nothing had been written. From 600 gems, 100 remain after the price
  // of 500.
  GameSaveFile::Data() = GameSaveFile();
  GameSaveFile::Load();
  EXPECT_EQ(data().boosterCount, 1);
  EXPECT_EQ(data().gemCount, 100);
}

TEST_F(MissionTest, BoosterWithoutARowChangesNothing) {
  // Without a row there is no price, so buying and giving back are both refused. A refusal must
  // leave the gems and the booster count as they were.
  LT_AvatarUnlockTable::dicTable.clear();
  data().gemCount = 5000;
  EXPECT_FALSE(GameController::PurchaseBooster());
  EXPECT_FALSE(GameController::RestoreBooster());
  EXPECT_EQ(data().gemCount, 5000);
  EXPECT_EQ(data().boosterCount, 0);
}

TEST_F(MissionTest, AnAvatarPriceIsTruncatedAndAShortWalletPaysNothing) {
  struct Case {
    float price;
    int wallet;
    bool paid;
    int walletAfter;
  } cases[] = {{120.9f, 120, true, 0}, {120.9f, 119, false, 119}, {1000, 1000, true, 0}, {1000, 999, false, 999}};
  for (const Case& c : cases) {
    // Builds the table anew with this price as the target of row 2: for a "buy" mission the
    // request value is the price.
    OneMission("buy", c.price);
    data().gemCount = c.wallet;
    EXPECT_EQ(GameController::PurchaseCharacter(2, false), c.paid) << c.price << " " << c.wallet;
    EXPECT_EQ(data().gemCount, c.walletAfter);
  }
  EXPECT_FALSE(GameController::PurchaseCharacter(99, false)) << "no row";
}

TEST_F(MissionTest, OwnershipQueries) {
  // Avatar 1 is owned without any purchase flag in the save. Numbers of 0 or below are never
  // owned.
  EXPECT_TRUE(GameUtil::IsPurchasedAvatar(1));
  EXPECT_FALSE(GameUtil::IsPurchasedAvatar(0));
  EXPECT_FALSE(GameUtil::IsPurchasedAvatar(-4));
  EXPECT_FALSE(GameUtil::IsPurchasedAvatar(2));
  // The purchase flag alone makes an avatar owned; the mission progress is not touched here.
  data().GetAvatarShopData(2).puchaseCompleteByGem = true;
  EXPECT_TRUE(GameUtil::IsPurchasedAvatar(2));
  EXPECT_TRUE(GameUtil::IsCharacter(1));
  // In the shipped table a new character begins at avatar 9, so 1 and 9 are characters and 2 is
  // only a model of the first. Avatar 10 therefore belongs to character 2.
  EXPECT_TRUE(GameUtil::IsCharacter(9));
  EXPECT_FALSE(GameUtil::IsCharacter(2));
  EXPECT_FALSE(GameUtil::IsCharacter(999));
  EXPECT_EQ(GameUtil::GetCharacterTID(10), 2);
  EXPECT_EQ(GameUtil::GetCharacterTID(999), 0);
  // With no models there is none left to buy, so the answer is true even for a character number
  // that does not exist.
  EXPECT_TRUE(GameUtil::IsPurchasedAllAvatarsInCharacter(99)) << "a character with no models";
  EXPECT_FALSE(GameUtil::IsPurchasedAllAvatarsInCharacter(1));
  // Avatars 1 to 8 make up the first character. Number 1 is already owned, so flagging 2 to 8
  // completes it.
  for (int tid = 2; tid <= 8; ++tid) data().GetAvatarShopData(tid).puchaseCompleteByGem = true;
  EXPECT_TRUE(GameUtil::IsPurchasedAllAvatarsInCharacter(1));
}

// ---- bad saves -----------------------------------------------------------------------

TEST_F(MissionTest, ASaveOutOfRangeIsClampedToTheNearestValidValueAndLogged) {
  // Comparisons with NaN are false, so a plain check for too small or too large would let it
  // through. It has to end as 0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int unlock, avatar;
    float progress;
    int unlockAfter, avatarAfter;
    float progressAfter;
  } cases[] = {
      {-3, 1, 0, 1, 1, 0},
      {999, 999, 0, 56, 56, 0},  // all unlocked: no mission, no progress
      {5, 57, 2, 5, 56, 2},
      {5, -2, 2, 5, 1, 2},
      {1, 1, nan, 1, 1, 0},
      {1, 1, -5, 1, 1, 0},
      {1, 1, 2147483648.0f, 1, 1, 500},  // a paid mission stays complete
  };
  // Each field goes to its nearest valid value: unlock -3 becomes 1 and avatar 57 becomes 56,
  // while a progress of 2 that is in range stays. In the last case the huge progress becomes 500,
  // the target of the mission, and so still counts as complete.
  for (const Case& c : cases) {
    data().currentAvatarUnlockTID = c.unlock;
    data().currentAvatarTID = c.avatar;
    data().currentAvatarUnlockMissionValue = c.progress;
    // A new capture in each pass, so a warning from an earlier case cannot satisfy this one.
    Log::Capture log;
    GameController::ClampAvatarProgress();
    EXPECT_EQ(data().currentAvatarUnlockTID, c.unlockAfter) << c.unlock;
    EXPECT_EQ(data().currentAvatarTID, c.avatarAfter) << c.avatar;
    EXPECT_FLOAT_EQ(data().currentAvatarUnlockMissionValue, c.progressAfter) << c.progress;
    EXPECT_TRUE(LogMentions(log, LogLevel::Warning, "out of range")) << c.unlock << " " << c.avatar << " " << c.progress;
  }
  data().currentAvatarUnlockTID = 4;
  data().currentAvatarTID = 3;
  data().currentAvatarUnlockMissionValue = 1;
  // The counterpart to the cases above: with all three values in range, the call must not write
  // the warning.
  Log::Capture quiet;
  GameController::ClampAvatarProgress();
  EXPECT_FALSE(LogMentions(quiet, "out of range")) << "a sound save is left alone";
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

// The auto-play skill from the command line: a number from 0 to 1, anything else refused with a message.
TEST(SkillOption, ANumberFromZeroToOne) {
  // The first argument is the program name. Both ends of the range are accepted, and without the
  // option the skill is 1. The last row ends right after the option, so the parser has to notice
  // that no value follows.
  struct Case {
    std::vector<const char*> args;
    bool ok;
    float skill;
  } cases[] = {{{"skyglide", "--autoplay", "--skill", "0.3"}, true, 0.3f},
               {{"skyglide", "--skill", "1"}, true, 1.0f},
               {{"skyglide", "--skill", "0"}, true, 0.0f},
               {{"skyglide"}, true, 1.0f},
               {{"skyglide", "--skill", "1.5"}, false, 1.0f},
               {{"skyglide", "--skill", "-0.1"}, false, 1.0f},
               {{"skyglide", "--skill", "fast"}, false, 1.0f},
               {{"skyglide", "--skill"}, false, 1.0f}};
  for (const Case& c : cases) {
    // Fresh options for each case, so a skill parsed earlier cannot stand in for the default.
    EngineOptions o;
    std::string error;
    std::vector<char*> argv;
    // The parser takes char** as main does, so the const is cast away. The strings are literals
    // and must not be written to.
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), o, error), c.ok) << c.args.size();
    if (c.ok) EXPECT_FLOAT_EQ(o.skill, c.skill);
    else EXPECT_NE(error.find("--skill"), std::string::npos) << error;
  }
}

// The window size from the command line: WIDTHxHEIGHT, each from 64 to 8192, nothing after it.
TEST(SizeOption, WidthByHeightInPixels) {
  // The limits are inclusive: 64 and 8192 pass, 63 and 8193 do not. A space or a plus sign before
  // a number is accepted, but a space after one is refused. 4294967836 is 2 to the power of 32
  // plus 540, so it would pass as 540 if it were cut to 32 bits before the range check.
  struct Case {
    const char* size;
    bool ok;
    int width, height;
  } cases[] = {{"540x960", true, 540, 960},      {"64x8192", true, 64, 8192},  {" 390x 844", true, 390, 844},
               {"+100x200", true, 100, 200},     {"63x960", false, 0, 0},      {"540x8193", false, 0, 0},
               {"540x960x", false, 0, 0},        {"540x960 ", false, 0, 0},    {"540 x960", false, 0, 0},
               {"540*960", false, 0, 0},         {"540x", false, 0, 0},        {"x960", false, 0, 0},
               {"4294967836x960", false, 0, 0},  {"", false, 0, 0}};
  for (const Case& c : cases) {
    EngineOptions o;
    std::string error;
    const char* args[] = {"skyglide", "--size", c.size};
    EXPECT_EQ(ParseCommandLine(3, const_cast<char**>(args), o, error), c.ok) << c.size;
    if (c.ok) {
      EXPECT_EQ(o.width, c.width) << c.size;
      EXPECT_EQ(o.height, c.height) << c.size;
    } else {
      // A refused size must be explained with the expected form, whichever part of it was wrong.
      EXPECT_NE(error.find("--size needs WIDTHxHEIGHT"), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace sg::test
