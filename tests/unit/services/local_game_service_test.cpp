// The local game service on its own: answers on later frames, the testers'
// switches, the leaderboard and achievement files, saved games with their
// conflict rule, and files that cannot be read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/services/local_game_service.h"

namespace sg::test {
namespace {

namespace fs = std::filesystem;
using platform::LocalGameService;
using platform::ServiceStatus;

// Opened in binary so that bytes come back untranslated. A file that can't be opened gives an
// empty string, not an error, so callers compare or search the text and never learn that the file
// was absent.
std::string ReadFileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One folder, one simulated clock and one log per test, shared by every service the test makes.
// Each name passed to Make is a device folder under root_; tests model several devices, or a
// restart, by calling it more than once.
class LocalServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test runs apart and the counter keeps tests within one run
    // apart. The removal below clears what an earlier run with a reused id may have left.
    root_ = fs::temp_directory_path() / ("sg-lgs-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // A service in `folder` (a "device"), with settings.json when given.
  std::unique_ptr<LocalGameService> Make(const std::string& device, const std::string& settings = "") {
    fs::path folder = root_ / device;
    fs::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // the service is built. With an empty string nothing is written, and a settings.json already
    // in that folder stays in force.
    if (!settings.empty()) std::ofstream(folder / "settings.json") << settings;
    LocalGameService::Options o;
    o.folder = folder.string();
    // The callback holds this fixture, so a service must not outlive the test. The tests keep
    // theirs in locals, which go before the fixture does. All devices write to the same log_.
    o.log = [this](LocalGameService::LogLevel, const std::string& line) { log_ += line + "\n"; };
    auto s = std::make_unique<LocalGameService>(o);
    s->Initialize(true);
    return s;
  }
  // Runs frames of 1/60 s until `done` or `seconds` have passed; the time it took.
  double Run(LocalGameService& s, const std::function<bool()>& done, double seconds = 30) {
    // Time is simulated: now_ only moves forward and carries on from one call to the next, so the
    // result is measured from here. An answer already in hand takes 0, and after `seconds` the
    // loop gives up without failing, which leaves the check to the caller.
    double start = now_;
    while (!done() && now_ - start < seconds) {
      now_ += 1.0 / 60;
      s.Update(now_);
    }
    return now_ - start;
  }
  bool SignIn(LocalGameService& s) {
    std::optional<bool> r;
    s.Authenticate([&](bool ok) { r = ok; });
    Run(s, [&] { return r.has_value(); });
    // False covers both a refused sign-in and no answer within the 30 simulated seconds.
    return r.value_or(false);
  }

  fs::path root_;
  double now_ = 0;
  std::string log_;
  // Static because the framework builds a new fixture object for each test; a plain member would
  // start at 0 every time and give every test the same folder.
  static inline int counter_ = 0;
};

TEST_F(LocalServiceTest, AnswersComeOnALaterFrameAfterTheDelay) {
  struct Case {
    const char* settings;
    // The upper bound leaves about three frames of slack. A late answer adds to the delay: 0.2 + 3
    // gives at least 3.2 s.
    double least, most;  // seconds until the answer
  } cases[] = {
      {R"({"delay_seconds": 0})", 0, 0.05},
      {R"({"delay_seconds": 0.5})", 0.5, 0.55},
      {R"({"delay_seconds": 0.2, "late_seconds": 3})", 3.2, 3.25},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto s = Make("device" + std::to_string(n++), c.settings);
    // now_ has moved on during the earlier cases, so the new service is shown the current time
    // before it is asked anything.
    s->Update(now_);
    bool answered = false;
    s->Authenticate([&](bool) { answered = true; });
    EXPECT_FALSE(answered) << "never inside the call";
    // The same now_ as before the request, so no time has passed. Even the case with a delay of 0
    // has to wait for the next frame.
    s->Update(now_);
    EXPECT_FALSE(answered) << "never in the frame that asked (its Update may come after the request)";
    double took = Run(*s, [&] { return answered; });
    EXPECT_TRUE(answered) << c.settings;
    // Adding 1/60 over and over rounds, so 30 frames may sum to a hair under 0.5; the 1e-9 absorbs
    // that.
    EXPECT_GE(took + 1e-9, c.least) << c.settings;
    EXPECT_LE(took, c.most) << c.settings;
  }
}

TEST_F(LocalServiceTest, SignInFollowsTheSettings) {
  struct Case {
    const char* settings;
    bool signedIn;
    // Only a lower bound: it matters for the timeout case, which must not answer before its 4 s.
    double least;
  } cases[] = {
      {R"({"delay_seconds": 0})", true, 0},
      {R"({"delay_seconds": 0, "sign_in": "refuse"})", false, 0},
      {R"({"delay_seconds": 0, "sign_in": "fail"})", false, 0},
      {R"({"delay_seconds": 0, "sign_in": "timeout", "timeout_seconds": 4})", false, 4},
      {"not json at all", true, 0},  // a broken settings file: the defaults, reported
  };
  int n = 0;
  for (const Case& c : cases) {
    auto s = Make("device" + std::to_string(n++), c.settings);
    std::optional<bool> r;
    s->Authenticate([&](bool ok) { r = ok; });
    double took = Run(*s, [&] { return r.has_value(); });
    // Stops here when no answer came, since the next line reads the optional's value.
    ASSERT_TRUE(r.has_value()) << c.settings;
    EXPECT_EQ(*r, c.signedIn) << c.settings;
    EXPECT_EQ(s->IsAuthenticated(), c.signedIn) << c.settings;
    // The player id is empty exactly when the sign-in did not succeed.
    EXPECT_EQ(s->PlayerId().empty(), !c.signedIn) << c.settings;
    EXPECT_GE(took + 1e-9, c.least) << c.settings;
  }
  EXPECT_NE(log_.find("settings.json is not a JSON object"), std::string::npos);
}

TEST_F(LocalServiceTest, TheBoardKeepsEachPlayersBestAndMarksTheirRow) {
  auto s = Make("a", R"({"delay_seconds": 0, "player_name": "Ari"})");
  // Signed out, a report is refused and the board stays as it was.
  std::optional<bool> ok;
  s->ReportScore(500, "board", [&](bool r) { ok = r; });
  Run(*s, [&] { return ok.has_value(); });
  EXPECT_FALSE(*ok);
  ASSERT_TRUE(SignIn(*s));
  // 900 and 2400 are below the best so far. They are still accepted with true, but the board must
  // keep 1500 and then 2500.
  for (long long score : {1500, 900, 2500, 2400}) {
    // Without the reset, Run would see the previous answer and return before this report had been
    // handled.
    ok.reset();
    s->ReportScore(score, "board", [&](bool r) { ok = r; });
    Run(*s, [&] { return ok.has_value(); });
    EXPECT_TRUE(*ok) << score;
  }
  std::vector<platform::LeaderboardRow> rows;
  std::optional<ServiceStatus> status;
  s->LoadScores("board", 3, [&](ServiceStatus st, std::vector<platform::LeaderboardRow> r) {
    status = st;
    rows = std::move(r);
  });
  Run(*s, [&] { return status.has_value(); });
  ASSERT_EQ(*status, ServiceStatus::Success);
  // The three best of the house rows, then the player's own row: 2500 m is sixth.
  ASSERT_EQ(rows.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rows[i].rank, static_cast<int>(i) + 1);
  EXPECT_GE(rows[0].score, rows[1].score);
  // The rank is the place on the whole board, not in the returned list: index 3 holds rank 6, and
  // ranks 4 and 5 are left out. The limit of 3 therefore doesn't count the player's own row.
  EXPECT_EQ(rows[3].rank, 6);
  EXPECT_TRUE(rows[3].isPlayer);
  EXPECT_EQ(rows[3].score, 2500);
  EXPECT_EQ(rows[3].name, "Ari");
  EXPECT_FALSE(rows[0].isPlayer);
}

TEST_F(LocalServiceTest, AnAchievementUnlocksOnceAndKeepsItsFirstTime) {
  auto s = Make("a", R"({"delay_seconds": 0})");
  std::vector<std::string> banners;
  // Set before the first report, so that banners records every unlock in this test, in order.
  s->SetAchievementUnlockedListener([&](const std::string& id) { banners.push_back(id); });
  ASSERT_TRUE(SignIn(*s));
  auto report = [&](const std::string& id, double percent) {
    std::optional<bool> ok;
    s->ReportProgress(id, percent, [&](bool r) { ok = r; });
    Run(*s, [&] { return ok.has_value(); });
    return ok.value_or(false);
  };
  EXPECT_TRUE(report("ach-a", 40));
  EXPECT_TRUE(banners.empty()) << "progress below 100 unlocks nothing";
  EXPECT_TRUE(report("ach-a", 100));
  // Reporting a finished achievement again succeeds but raises no second banner, which is why
  // banners holds a single entry below.
  EXPECT_TRUE(report("ach-a", 100));
  EXPECT_FALSE(report("", 100)) << "an empty id is refused";
  EXPECT_EQ(banners, std::vector<std::string>{"ach-a"});
  std::vector<platform::AchievementState> list;
  std::optional<ServiceStatus> status;
  s->LoadAchievements([&](ServiceStatus st, std::vector<platform::AchievementState> l) {
    status = st;
    list = std::move(l);
  });
  Run(*s, [&] { return status.has_value(); });
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].unlocked);
  EXPECT_GT(list[0].unlockedUnixMs, 0);
  int64_t first = list[0].unlockedUnixMs;
  // A second device on the same account sees it unlocked at the same time.
  fs::path store = root_ / "a" / "cloud";
  // Device b has its own folder but is pointed at a's store, so both services work on the same
  // achievement file and are expected to give the same player id.
  auto other = Make("b", R"({"delay_seconds": 0, "store_folder": ")" + store.string() + R"("})");
  ASSERT_TRUE(SignIn(*other));
  EXPECT_EQ(other->PlayerId(), s->PlayerId());
  status.reset();
  other->LoadAchievements([&](ServiceStatus st, std::vector<platform::AchievementState> l) {
    status = st;
    list = std::move(l);
  });
  Run(*other, [&] { return status.has_value(); });
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].unlockedUnixMs, first);
}

TEST_F(LocalServiceTest, AResetLocksEveryAchievementOnlyForTheSignedInPlayer) {
  auto s = Make("a", R"({"delay_seconds": 0})");
  fs::path file = root_ / "a" / "cloud" / "achievements.json";
  auto reset = [&](LocalGameService& svc) {
    std::optional<ServiceStatus> st;
    svc.ResetAchievements([&](ServiceStatus x) { st = x; });
    Run(svc, [&] { return st.has_value(); });
    // TimeOut stands for no answer at all. None of the checks below expects it, so a reset that
    // never answers fails them.
    return st.value_or(ServiceStatus::TimeOut);
  };
  auto load = [&](LocalGameService& svc) {
    std::vector<platform::AchievementState> list;
    std::optional<ServiceStatus> st;
    svc.LoadAchievements([&](ServiceStatus x, std::vector<platform::AchievementState> l) {
      st = x;
      list = std::move(l);
    });
    Run(svc, [&] { return st.has_value(); });
    return list;
  };
  std::vector<std::string> banners;
  s->SetAchievementUnlockedListener([&](const std::string& id) { banners.push_back(id); });
  EXPECT_EQ(reset(*s), ServiceStatus::AuthenticationError) << "nobody signed in yet";
  ASSERT_TRUE(SignIn(*s));
  EXPECT_EQ(reset(*s), ServiceStatus::Success) << "nothing reported yet: nothing to reset";
  for (const char* id : {"ach-a", "ach-b"}) {
    std::optional<bool> ok;
    s->ReportProgress(id, 100, [&](bool r) { ok = r; });
    Run(*s, [&] { return ok.has_value(); });
  }
  ASSERT_EQ(load(*s).size(), 2u);
  // The raw text is kept so that the refused resets can be shown to leave the file unchanged byte
  // for byte, not merely with the same unlocks.
  const std::string before = ReadFileText(file);

  // Signed out, or the service failing: the unlocks stay as they were.
  s->SignOut();
  EXPECT_EQ(reset(*s), ServiceStatus::AuthenticationError);
  ASSERT_TRUE(SignIn(*s));
  // Shares a's store and signs in normally; only its achievement calls are set to fail. The
  // InternalError therefore comes from that switch and not from a missing sign-in.
  auto failing = Make("b", R"({"delay_seconds": 0, "achievements": "fail", "store_folder": ")" +
                               (root_ / "a" / "cloud").string() + R"("})");
  ASSERT_TRUE(SignIn(*failing));
  EXPECT_EQ(reset(*failing), ServiceStatus::InternalError);
  EXPECT_EQ(ReadFileText(file), before);

  EXPECT_EQ(reset(*s), ServiceStatus::Success);
  EXPECT_TRUE(load(*s).empty());
  EXPECT_FALSE(fs::exists(file.string() + ".tmp")) << "written aside and renamed";
  // A new process on the same store (a restart) finds them locked too.
  auto restarted = Make("a", R"({"delay_seconds": 0})");
  ASSERT_TRUE(SignIn(*restarted));
  EXPECT_TRUE(load(*restarted).empty());
  // Unlocked again, it is a first unlock: a new time and a new banner.
  std::optional<bool> ok;
  s->ReportProgress("ach-a", 100, [&](bool r) { ok = r; });
  Run(*s, [&] { return ok.has_value(); });
  std::vector<platform::AchievementState> again = load(*s);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(again[0].unlocked);
  // The listener belongs to the first service alone. The third entry shows that a reset also makes
  // the banner possible again.
  EXPECT_EQ(banners, (std::vector<std::string>{"ach-a", "ach-b", "ach-a"}));
}

TEST_F(LocalServiceTest, UnreadableFilesAreKeptAsideAndTheServiceStartsEmpty) {
  auto s = Make("a", R"({"delay_seconds": 0})");
  fs::path store = root_ / "a" / "cloud";
  fs::create_directories(store);
  // Two ways to be unreadable: this text breaks off in the middle of an object, while the board
  // below parses but has the wrong shape.
  std::ofstream(store / "achievements.json") << "{\"achievements\": {\"x\": ";
  std::ofstream(store / "leaderboard.json") << "[1, 2, 3]";  // JSON, but not the board's object
  ASSERT_TRUE(SignIn(*s));
  std::optional<ServiceStatus> st1, st2;
  // Starts with a stale entry, so finding the list empty later proves that the callback delivered
  // an empty one.
  std::vector<platform::AchievementState> list{{"stale", true, 100, 1}};
  std::vector<platform::LeaderboardRow> rows;
  s->LoadAchievements([&](ServiceStatus st, std::vector<platform::AchievementState> l) {
    st1 = st;
    list = std::move(l);
  });
  s->LoadScores("board", 20, [&](ServiceStatus st, std::vector<platform::LeaderboardRow> r) {
    st2 = st;
    rows = std::move(r);
  });
  // Both requests are under way together, and the run ends only when both have answered.
  Run(*s, [&] { return st1 && st2; });
  EXPECT_EQ(*st1, ServiceStatus::Success);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(*st2, ServiceStatus::Success);
  // The board may still hold house rows, so only the absence of a player's row is checked, not an
  // empty list.
  for (const auto& r : rows) EXPECT_FALSE(r.isPlayer);
  int aside = 0;
  for (const auto& e : fs::directory_iterator(store))
    if (e.path().filename().string().find(".unreadable-") != std::string::npos) ++aside;
  EXPECT_EQ(aside, 2) << "both broken files are kept under other names";
  EXPECT_FALSE(fs::exists(store / "achievements.json"));
  EXPECT_NE(log_.find("kept as"), std::string::npos);
}

TEST_F(LocalServiceTest, SavedGamesOpenReadAndCommitWithTheirRules) {
  auto s = Make("a", R"({"delay_seconds": 0})");
  std::optional<ServiceStatus> status;
  platform::SavedGameEntry entry;
  // Each call overwrites the shared `entry`, on failure too, so a test that needs an entry after
  // another open must copy it first, as `first` does.
  auto open = [&](const std::string& name) {
    status.reset();
    s->OpenSavedGame(name, [&](ServiceStatus st, platform::SavedGameEntry e) {
      status = st;
      entry = e;
    });
    Run(*s, [&] { return status.has_value(); });
    return *status;
  };
  // Signed out: nothing opens.
  EXPECT_EQ(open("game.dat"), ServiceStatus::AuthenticationError);
  ASSERT_TRUE(SignIn(*s));
  EXPECT_EQ(open("../escape"), ServiceStatus::BadInput) << "names never leave the saves folder";
  EXPECT_EQ(open(".hidden"), ServiceStatus::BadInput);
  ASSERT_EQ(open("game.dat"), ServiceStatus::Success);
  platform::SavedGameEntry first = entry;
  std::optional<ServiceStatus> commit;
  // The length is given because the literal has a zero byte at index 3; without it the string
  // would end at "abc". The 0xff byte is not valid UTF-8, so storage that treats saves as plain
  // text would show up here.
  const std::string bytes = std::string("abc\0\xff\x01z", 7);
  s->CommitSavedGame(first, bytes, [&](ServiceStatus st, platform::SavedGameEntry) { commit = st; });
  Run(*s, [&] { return commit.has_value(); });
  EXPECT_EQ(*commit, ServiceStatus::Success);
  commit.reset();
  // Each commit needs an entry from its own open. This one reuses `first`, and the refused data
  // must not replace the seven bytes read back below.
  s->CommitSavedGame(first, "again", [&](ServiceStatus st, platform::SavedGameEntry) { commit = st; });
  Run(*s, [&] { return commit.has_value(); });
  EXPECT_EQ(*commit, ServiceStatus::BadInput) << "a committed entry is closed";
  ASSERT_EQ(open("game.dat"), ServiceStatus::Success);
  std::optional<ServiceStatus> read;
  std::string got;
  s->ReadSavedGame(entry, [&](ServiceStatus st, std::string b) {
    read = st;
    got = std::move(b);
  });
  Run(*s, [&] { return read.has_value(); });
  EXPECT_EQ(*read, ServiceStatus::Success);
  EXPECT_EQ(got, bytes) << "bytes come back exactly";
  std::optional<ServiceStatus> listed;
  std::vector<platform::SavedGameEntry> list;
  s->FetchAllSavedGames([&](ServiceStatus st, std::vector<platform::SavedGameEntry> l) {
    listed = st;
    list = std::move(l);
  });
  Run(*s, [&] { return listed.has_value(); });
  // One entry only: the refused names and the refused second commit have left nothing behind in
  // the list.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].filename, "game.dat");
}

// Two devices of one player save without seeing each other; the next open keeps
// the copy of the device that has played longer, whichever saved last.
TEST_F(LocalServiceTest, ConflictingCopiesResolveToTheLongestPlayed) {
  struct Case {
    double playedA, playedB;
    // B saves last in both cases. The first case is won by the older save and the second by the
    // newer, so the order of saving can't be what decides.
    const char* winner;
  } cases[] = {{500, 100, "from A"}, {100, 500, "from B"}};
  int n = 0;
  for (const Case& c : cases) {
    // n goes up only in the second name, so the pairs are a0 with b0, then a1 with b1, each with a
    // store of its own.
    std::string a = "a" + std::to_string(n), b = "b" + std::to_string(n++);
    fs::path store = root_ / a / "cloud";
    // Made here because device.json has to be in place before Make builds the service; Make
    // accepts a folder that already exists.
    fs::create_directories(root_ / a);
    fs::create_directories(root_ / b);
    std::ofstream(root_ / a / "device.json") << R"({"deviceId": "A", "playedSeconds": )" << c.playedA << "}";
    std::ofstream(root_ / b / "device.json") << R"({"deviceId": "B", "playedSeconds": )" << c.playedB << "}";
    auto devA = Make(a, R"({"delay_seconds": 0})");
    auto devB = Make(b, R"({"delay_seconds": 0, "conflict": true, "store_folder": ")" + store.string() + R"("})");
    // A failed ASSERT inside this lambda leaves only the lambda, and the test itself goes on.
    auto save = [&](LocalGameService& s, const std::string& data) {
      std::optional<ServiceStatus> st;
      platform::SavedGameEntry e;
      s.OpenSavedGame("game.dat", [&](ServiceStatus x, platform::SavedGameEntry y) {
        st = x;
        e = y;
      });
      Run(s, [&] { return st.has_value(); });
      ASSERT_EQ(*st, ServiceStatus::Success);
      st.reset();
      s.CommitSavedGame(e, data, [&](ServiceStatus x, platform::SavedGameEntry) { st = x; });
      Run(s, [&] { return st.has_value(); });
      ASSERT_EQ(*st, ServiceStatus::Success);
    };
    ASSERT_TRUE(SignIn(*devA));
    ASSERT_TRUE(SignIn(*devB));
    save(*devA, "from A");
    save(*devB, "from B");  // kept beside A's copy: a conflict
    // A's copy must survive B's save, or there would be nothing to resolve. The search expects the
    // file's exact spacing, a space after the colon.
    EXPECT_NE(ReadFileText(store / "saves" / "game.dat.json").find("\"device\": \"A\""), std::string::npos);
    std::optional<ServiceStatus> st;
    platform::SavedGameEntry e;
    // This open is the step that settles the conflict: A asks, and may be handed B's data.
    devA->OpenSavedGame("game.dat", [&](ServiceStatus x, platform::SavedGameEntry y) {
      st = x;
      e = y;
    });
    Run(*devA, [&] { return st.has_value(); });
    ASSERT_EQ(*st, ServiceStatus::Success);
    std::string got;
    st.reset();
    devA->ReadSavedGame(e, [&](ServiceStatus x, std::string bytes) {
      st = x;
      got = std::move(bytes);
    });
    Run(*devA, [&] { return st.has_value(); });
    EXPECT_EQ(got, c.winner) << c.playedA << " vs " << c.playedB;
    EXPECT_NE(log_.find("copies in conflict"), std::string::npos);
    // Settled: only the winner is left in the store.
    std::string file = ReadFileText(store / "saves" / "game.dat.json");
    // Looks for the loser's device id, so for a win by A it searches for B. The std::string makes
    // == compare text; two plain char pointers would compare addresses.
    EXPECT_EQ(file.find(c.winner == std::string("from A") ? "\"device\": \"B\"" : "\"device\": \"A\""),
              std::string::npos);
  }
}

TEST_F(LocalServiceTest, ADestroyedServiceDropsItsPendingAnswers) {
  auto s = Make("a", R"({"delay_seconds": 1})");
  bool called = false;
  s->Authenticate([&](bool) { called = true; });
  // No Update has run since the request, so its answer is still queued when the service goes.
  EXPECT_EQ(s->PendingAnswers(), 1);
  s.reset();
  // Callbacks hold references to the caller's locals, so a service being destroyed must drop them,
  // not answer early.
  EXPECT_FALSE(called);
}

TEST_F(LocalServiceTest, FailingAndTimingOutCallsAnswerAsTold) {
  // Each kind of call has its own switch: sign-in has none here and works, saved games wait out
  // the 2 s, and scores fail.
  auto s = Make("a", R"({"delay_seconds": 0, "saved_games": "timeout", "score": "fail", "timeout_seconds": 2})");
  ASSERT_TRUE(SignIn(*s));
  std::optional<ServiceStatus> st;
  s->FetchAllSavedGames([&](ServiceStatus x, std::vector<platform::SavedGameEntry>) { st = x; });
  double took = Run(*s, [&] { return st.has_value(); });
  EXPECT_EQ(*st, ServiceStatus::TimeOut);
  EXPECT_GE(took + 1e-9, 2.0);
  std::optional<bool> ok;
  // The player is signed in, so this false comes from the "score" switch and not from the refusal
  // that a signed-out player gets.
  s->ReportScore(10, "board", [&](bool r) { ok = r; });
  Run(*s, [&] { return ok.has_value(); });
  EXPECT_FALSE(*ok);
}

}  // namespace
}  // namespace sg::test
