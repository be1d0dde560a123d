// Analytics events: which calls send which event names and parameters, the
// attribution tokens, the JSON lines of the file, its rotation, and a file
// that cannot be written.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/app/services_module.h"
#include "game/persistence/GameSaveFile.h"
#include "game/services/LogController.h"
#include "game/util/BuildConfig.h"
#include "platform/files.h"
#include "platform/services/analytics.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

namespace an = platform::analytics;

// Each test starts from reset game data and a new ServicesModule. What LogController sends can
// then be seen from two ends: the in-memory list of an::Sent() and the JSON lines in the data
// folder.
class AnalyticsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GameSaveFile::ResetGameData();
    services_ = std::make_unique<ServicesModule>();  // the file in the data folder, lines to the log
    an::ClearSent();
  }
  void TearDown() override {
    // The module goes first, before the base fixture it was built on. The log path is replaced as
    // well, so the 600-byte file or the blocked path of one test does not stay set for the next.
    services_.reset();
    an::SetLogFile("");
    EngineTest::TearDown();
  }
  std::unique_ptr<ServicesModule> services_;
  // "sdk:name" of everything sent since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    for (const auto& e : an::Sent()) out.push_back(e.sdk + ":" + e.name);
    // Cleared after the copy, so each row of a table is compared with its own events and not with
    // those of the rows before.
    an::ClearSent();
    return out;
  }
  // The attribution side is sent a token in place of the operation's name, so the expected text is
  // built through Token. These rows check the routing; the tokens' form has its own test.
  static std::string Tok(const char* op) { return "attribution:" + LogController::Token(op); }
  // A file that cannot be read gives no lines, so callers check the size before they index. A line
  // that is not whole JSON makes parse throw, which fails the test.
  std::vector<nlohmann::json> FileLines(const std::string& name = "analytics.jsonl") {
    // Read as the game reads: after the file's queued writes.
    std::istringstream in(platform::ReadFile((dataDir() / name).string()).value_or(""));
    std::vector<nlohmann::json> out;
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }
};

// Distances are reported as the thousand reached: 999 sends nothing, 3999 sends 3000 and 18500
// sends 18000. Launches and hours go by chosen values instead, so launches 10 and 15 are sent
// while 11 is silent.
TEST_F(AnalyticsTest, CountersReportOnlyTheirChosenSteps) {
  // The whole list is compared, so order matters: Total_Play must send its attribution token
  // before its analytics name. An empty list means the call must send nothing.
  struct Case {
    std::function<void()> call;
    std::vector<std::string> sent;
  } cases[] = {
      {[] { LogController::count_launch_app(1); }, {"analytics:count_launch_app_1"}},
      {[] { LogController::count_launch_app(10); }, {"analytics:count_launch_app_10"}},
      {[] { LogController::count_launch_app(11); }, {}},
      {[] { LogController::count_launch_app(15); }, {"analytics:count_launch_app_15"}},
      {[] { LogController::count_launch_app(100); }, {"analytics:count_launch_app_100"}},
      {[] { LogController::count_launch_app(101); }, {}},
      {[] { LogController::count_distance_game(999); }, {}},
      {[] { LogController::count_distance_game(1000); }, {"analytics:count_distance_game_1000"}},
      {[] { LogController::count_distance_game(3999); }, {"analytics:count_distance_game_3000"}},
      {[] { LogController::count_distance_game(18500); }, {"analytics:count_distance_game_18000"}},
      {[] { LogController::total_playtime_hour(1); }, {"analytics:total_playtime_1h"}},
      {[] { LogController::total_playtime_hour(12); }, {}},
      {[] { LogController::total_playtime_hour(15); }, {"analytics:total_playtime_15h"}},
      {[] { LogController::total_playtime_hour(105); }, {}},
      {[] { LogController::Unlock_Avatar(17); }, {"analytics:Unlock_Avatar_17"}},
      {[] { LogController::Unlock_Avatar_16(); }, {Tok("Unlock_Avatar_16")}},
      {[] { LogController::archieve_checkPoint(3); }, {Tok("archieve_checkPoint_03"), "analytics:archieve_checkPoint_03"}},
      {[] { LogController::archieve_checkPoint(11); }, {}},
      {[] { LogController::Total_Play(); }, {Tok("Total_Play"), "analytics:Total_Play"}},
      {[] { LogController::click_FB(); }, {Tok("click_FB"), "analytics:click_FB"}},
      {[] { LogController::NRU(); }, {}},  // neither Android nor iOS here
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    c.call();
    EXPECT_EQ(Take(), c.sent);
  }
}

TEST_F(AnalyticsTest, EveryAttributionOperationHasItsOwnSixCharacterToken) {
  const char* ops[] = {"login_Google", "login_IOS", "archieve_checkPoint_01", "archieve_checkPoint_10", "Unlock_Avatar_08",
                       "Unlock_Avatar_56", "Total_Play", "Use_Booster", "Continue_Count", "Watch_RandomAD", "click_FB",
                       "click_CrossPromo", "NRU_android", "NRU_ios"};
  std::set<std::string> seen;
  for (const char* op : ops) {
    std::string t = LogController::Token(op);
    EXPECT_EQ(t.size(), 6u) << op;
    EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](char ch) { return std::islower(ch) || std::isdigit(ch); })) << op;
    EXPECT_TRUE(seen.insert(t).second) << op << " shares a token";
  }
}

TEST_F(AnalyticsTest, ImpressionsCountPerLocalDayAndAreStored) {
  int day = 9;
  // The clock reads day through a reference, so changing day below moves the date without setting
  // the clock again.
  LogController::localNow = [&] { return DateTime{2026, 12, day, 23, 59, 0}; };
  std::vector<long long> counts;
  for (int i = 0; i < 3; ++i) {
    if (i == 2) day = 10;
    LogController::RewardADImpression();
    counts.push_back(std::get<long long>(an::Sent().back().params.at(0).value));
  }
  // Two impressions on the 9th count 1 and 2; the third falls on the 10th and starts again at 1,
  // which is also the count left in the save data.
  EXPECT_EQ(counts, (std::vector<long long>{1, 2, 1}));
  EXPECT_EQ(GameSaveFile::Data().rewardADImpressionDateCount, 1);
  EXPECT_EQ(GameSaveFile::Data().rewardADImpressionDateTick, LogController::DateTicks({2026, 12, 10}));
  // Ticks of a date at midnight, as 100-ns units since 0001-01-01.
  EXPECT_EQ(LogController::DateTicks({1970, 1, 1}), 621355968000000000LL);
  // 1970-01-01 lies 719162 days after this origin; at 864000000000 ticks a day that gives the
  // number above.
  EXPECT_EQ(LogController::DateTicks({1, 1, 1}), 0);
  // localNow outlives the test while day does not, so the lambda holding the reference must go.
  LogController::localNow = nullptr;
}

TEST_F(AnalyticsTest, LinesAreJsonWithSessionOrderAndParameters) {
  LogController::StoreReviewOk("difficulty_15");
  LogController::Use_Booster();
  auto lines = FileLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["event"], "StoreReviewOk");
  EXPECT_EQ(lines[0]["params"]["review_id"], "difficulty_15");
  EXPECT_EQ(lines[1]["sdk"], "attribution");
  EXPECT_EQ(lines[1]["event"], LogController::Token("Use_Booster"));
  EXPECT_EQ(lines[2]["event"], "Use_Booster");
  for (int i = 0; i < 3; ++i) {
    // One sequence runs across both SDKs, counted from 1, so a gap or a swap in the file shows.
    EXPECT_EQ(lines[i]["seq"], i + 1);
    EXPECT_EQ(lines[i]["session"], an::SessionId());
    EXPECT_TRUE(lines[i]["ts"].get<std::string>().ends_with("Z"));
  }
}

TEST_F(AnalyticsTest, TheFileMovesAsideAtItsLimitKeepingOneOlderFile) {
  an::SetLogFile((dataDir() / "analytics.jsonl").string(), 600);
  for (int i = 0; i < 20; ++i) LogController::Unlock_Avatar(i + 2);
  auto now = FileLines(), old = FileLines("analytics.1.jsonl");
  EXPECT_FALSE(now.empty());
  EXPECT_FALSE(old.empty());
  // FileLines has already waited for the queued writes, so the size on disk is settled here.
  EXPECT_LE(std::filesystem::file_size(dataDir() / "analytics.jsonl"), 600u);
  EXPECT_EQ(now.back()["event"], "Unlock_Avatar_21");
  // The last line moved aside and the first line of the current file must carry neighbouring
  // numbers, such as 12 and 13.
  EXPECT_EQ(old.back()["seq"].get<int>() + 1, now.front()["seq"].get<int>()) << "nothing lost at the move";
}

TEST_F(AnalyticsTest, AFileThatCannotBeWrittenIsReportedOnceAndEventsGoOn) {
  // A folder where the file should be: every append fails.
  std::filesystem::create_directories(dataDir() / "blocked.jsonl");
  an::SetLogFile((dataDir() / "blocked.jsonl").string());
  Log::Capture cap;
  // Each Total_Play sends two events, so ten appends fail here and still one warning is expected.
  for (int i = 0; i < 5; ++i) LogController::Total_Play();
  platform::FlushFileWrites();  // the writes' outcomes reach the log
  int warnings = 0;
  for (const auto& l : cap.lines())
    if (l.level == LogLevel::Warning && l.text.find("analytics: ") == 0) ++warnings;
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(LogController::Count("Total_Play"), 5) << "the events are still sent";
}

}  // namespace
}  // namespace sg::test
