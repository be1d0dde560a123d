// RemoteGameService over a scripted HTTP client: answers on later frames, the
// outbox that keeps posts while the server is away and sends them once, a
// stale account replaced, and the saved game committed over the opened copy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <nlohmann/json.hpp>

#include "platform/services/remote_game_service.h"

using namespace sg::platform;
using nlohmann::json;

namespace {

// Answers every call from `server` on the next Poll; `up` false: no answer at all.
struct FakeHttp : HttpClient {
  struct Sent {
    HttpCall call;
    std::function<void(const HttpReply&)> done;
  };
  std::vector<Sent> waiting;
  std::vector<HttpCall>* log;
  bool* up;
  std::function<HttpReply(const HttpCall&)> server;

  void Send(const HttpCall& call, std::function<void(const HttpReply&)> done) override {
    waiting.push_back({call, std::move(done)});
  }
  void Poll() override {
    std::vector<Sent> now;
    now.swap(waiting);
    for (Sent& s : now) {
      HttpReply r;
      if (*up) {
        log->push_back(s.call);
        r = server(s.call);
      } else {
        r.error = "Couldn't connect to server";
      }
      s.done(r);
    }
  }
  int InFlight() const override { return static_cast<int>(waiting.size()); }
};

HttpReply Reply(int status, const json& body) { return HttpReply{status, false, body.dump(), ""}; }

class RemoteServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = (std::filesystem::temp_directory_path() /
              ("sg-remote-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                 .string();
    std::filesystem::remove_all(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::unique_ptr<RemoteGameService> Make() {
    auto http = std::make_unique<FakeHttp>();
    http->log = &calls;
    http->up = &up;
    http->server = [this](const HttpCall& c) { return Answer(c); };
    RemoteGameService::Options o;
    o.url = "http://127.0.0.1:8169/";
    o.folder = folder;
    o.http = std::move(http);
    auto s = std::make_unique<RemoteGameService>(std::move(o));
    s->Initialize(true);
    return s;
  }

  // A small stand-in for the server's answers.
  HttpReply Answer(const HttpCall& c) {
    std::string path = c.url.substr(std::string("http://127.0.0.1:8169").size());
    if (path == "/v1/players") return Reply(201, {{"token", std::string(64, 'a' + tokens++)}, {"playerId", 7}});
    if (path == "/v1/me/name") return Reply(200, {{"name", json::parse(c.body)["name"]}});
    if (path == "/v1/me") return knownToken ? Reply(200, {{"playerId", 7}, {"name", "Player 7"}})
                                            : Reply(401, {{"error", "unknown_token"}});
    if (path == "/v1/scores") return scoreStatus == 200 ? Reply(200, {{"best", 1}}) : Reply(scoreStatus, {{"error", "x"}});
    if (path == "/v1/achievements") return Reply(200, {{"raised", true}});
    if (path == "/v1/saves/game.dat" && c.method == "GET")
      return Reply(200, {{"data", "old"}, {"playedTime", 100}, {"version", 3}, {"updatedAt", 1}});
    if (path == "/v1/saves/game.dat" && c.method == "PUT")
      return Reply(200, {{"version", 4}, {"playedTime", json::parse(c.body)["playedTime"]}, {"kept", "yours"}});
    return Reply(404, {{"error", "not_found"}});
  }

  void Frames(RemoteGameService& s, int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) {
      clock += dt;
      s.Update(clock);
    }
  }
  int Count(const std::string& path) const {
    int n = 0;
    for (const HttpCall& c : calls)
      if (c.url.size() >= path.size() && c.url.compare(c.url.size() - path.size(), path.size(), path) == 0) ++n;
    return n;
  }
  bool SignIn(RemoteGameService& s) {
    int answer = -1;
    s.Authenticate([&](bool ok) { answer = ok; });
    Frames(s, 10);
    return answer == 1;
  }

  std::string folder;
  std::vector<HttpCall> calls;
  bool up = true;
  bool knownToken = true;
  int scoreStatus = 200;
  int tokens = 0;
  double clock = 0;
};

}  // namespace

TEST_F(RemoteServiceTest, AnswersComeOnALaterFrameWithTheToken) {
  auto s = Make();
  bool answered = false;
  s->Authenticate([&](bool ok) {
    answered = true;
    EXPECT_TRUE(ok);
  });
  EXPECT_FALSE(answered);  // never inside the call
  Frames(*s, 4);
  ASSERT_TRUE(answered);
  EXPECT_EQ(s->PlayerName(), "Player 7");
  EXPECT_EQ(s->PendingAnswers(), 0);

  bool posted = false;
  s->ReportScore(1200, "board", [&](bool ok) { posted = ok; });
  EXPECT_FALSE(posted);
  Frames(*s, 2);
  EXPECT_TRUE(posted);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().bearer, std::string(64, 'a'));
  EXPECT_EQ(json::parse(calls.back().body)["distance"], 1200);
}

TEST_F(RemoteServiceTest, PostsWaitWhileTheServerIsAwayAndGoOnce) {
  {
    auto s = Make();
    ASSERT_TRUE(SignIn(*s));
  }
  // Next start: no server. The stored account signs in; posts wait.
  up = false;
  {
    auto s = Make();
    ASSERT_TRUE(SignIn(*s));
    EXPECT_TRUE(s->Offline());
    int scoreAnswer = -1, achievementAnswer = -1;
    s->ReportScore(3000, "board", [&](bool ok) { scoreAnswer = ok; });
    s->ReportScore(2000, "board", nullptr);  // lower: the waiting 3000 stays
    s->ReportProgress("CgkI_distance_1000", 100, [&](bool ok) { achievementAnswer = ok; });
    Frames(*s, 4);
    EXPECT_EQ(scoreAnswer, 0);
    EXPECT_EQ(achievementAnswer, 0);
    EXPECT_EQ(s->QueuedPosts(), 2);
  }
  // The process ends; the next one finds the posts and the server back.
  up = true;
  calls.clear();
  auto s = Make();
  EXPECT_EQ(s->QueuedPosts(), 2);
  std::vector<std::string> unlocked;
  s->SetAchievementUnlockedListener([&](const std::string& id) { unlocked.push_back(id); });
  Frames(*s, 30, 0.1);
  EXPECT_EQ(s->QueuedPosts(), 0);
  EXPECT_EQ(Count("/v1/scores"), 1);
  EXPECT_EQ(Count("/v1/achievements"), 1);
  for (const HttpCall& c : calls)
    if (c.url.find("/v1/scores") != std::string::npos) {
      EXPECT_EQ(json::parse(c.body)["distance"], 3000);
    }
  EXPECT_EQ(unlocked, std::vector<std::string>{"CgkI_distance_1000"});
  // Nothing goes twice, in this process or the next.
  Frames(*s, 100, 0.5);
  s.reset();
  auto again = Make();
  Frames(*again, 30, 0.5);
  EXPECT_EQ(Count("/v1/scores"), 1);
  EXPECT_EQ(Count("/v1/achievements"), 1);
}

TEST_F(RemoteServiceTest, RefusedPostsAreNotKeptAndStaleAccountsReplaced) {
  auto s = Make();
  ASSERT_TRUE(SignIn(*s));
  scoreStatus = 422;  // faster than a run can go
  int answer = -1;
  s->ReportScore(999999, "board", [&](bool ok) { answer = ok; });
  Frames(*s, 3);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(s->QueuedPosts(), 0);
  scoreStatus = 503;  // the server's database is away: worth another try
  s->ReportScore(1500, "board", nullptr);
  Frames(*s, 3);
  EXPECT_EQ(s->QueuedPosts(), 1);

  // The server forgot the account (its database replaced): a new one is made.
  s.reset();
  knownToken = false;
  auto fresh = Make();
  ASSERT_TRUE(SignIn(*fresh));
  EXPECT_EQ(Count("/v1/players"), 2);
  EXPECT_EQ(fresh->QueuedPosts(), 0);  // the old account's posts are not the new one's
}

TEST_F(RemoteServiceTest, AResetAsksTheServerAndDropsTheUnlocksWaitingForIt) {
  auto s = Make();
  auto reset = [&] {
    std::optional<ServiceStatus> st;
    s->ResetAchievements([&](ServiceStatus x) { st = x; });
    Frames(*s, 4);
    return st;
  };
  EXPECT_EQ(reset(), ServiceStatus::AuthenticationError) << "signed out: not asked";
  EXPECT_EQ(Count("/v1/achievements"), 0);
  ASSERT_TRUE(SignIn(*s));
  // Offline: an unlock and a score wait; the reset fails, says so, and is not kept for later,
  // but the unlock from before it no longer goes.
  up = false;
  s->ReportProgress("CgkI_distance_1000", 100, nullptr);
  s->ReportScore(3000, "board", nullptr);
  Frames(*s, 4);
  ASSERT_EQ(s->QueuedPosts(), 2);
  EXPECT_EQ(reset(), ServiceStatus::InternalError);
  EXPECT_EQ(s->QueuedPosts(), 1);
  up = true;
  calls.clear();
  Frames(*s, 60, 0.1);
  EXPECT_EQ(s->QueuedPosts(), 0);
  EXPECT_EQ(Count("/v1/scores"), 1) << "the score still goes";
  EXPECT_EQ(Count("/v1/achievements"), 0) << "neither the old unlock nor a late reset";
  // Online: one DELETE with the player's token.
  EXPECT_EQ(reset(), ServiceStatus::Success);
  ASSERT_EQ(Count("/v1/achievements"), 1);
  EXPECT_EQ(calls.back().method, "DELETE");
  EXPECT_FALSE(calls.back().bearer.empty());
  // The outbox on disk agrees (a restart sends nothing either).
  s.reset();
  calls.clear();
  auto again = Make();
  Frames(*again, 30, 0.5);
  EXPECT_TRUE(calls.empty());
}

TEST_F(RemoteServiceTest, SavedGameCommitsOverTheOpenedCopy) {
  auto s = Make();
  ASSERT_TRUE(SignIn(*s));
  SavedGameEntry opened;
  s->OpenSavedGame("game.dat", [&](ServiceStatus st, SavedGameEntry e) {
    EXPECT_EQ(st, ServiceStatus::Success);
    opened = e;
  });
  Frames(*s, 2);
  ASSERT_TRUE(opened.isOpen);
  EXPECT_EQ(opened.playedSeconds, 100);
  std::string read;
  s->ReadSavedGame(opened, [&](ServiceStatus, std::string data) { read = data; });
  Frames(*s, 2);
  EXPECT_EQ(read, "old");

  Frames(*s, 50, 1.0);  // 50 s of play on this device
  ServiceStatus committed = ServiceStatus::InternalError;
  s->CommitSavedGame(opened, "new", [&](ServiceStatus st, SavedGameEntry) { committed = st; });
  Frames(*s, 2);
  EXPECT_EQ(committed, ServiceStatus::Success);
  json put = json::parse(calls.back().body);
  EXPECT_EQ(put["baseVersion"], 3);
  EXPECT_EQ(put["data"], "new");
  EXPECT_NEAR(put["playedTime"].get<double>(), 150, 2);
  // The entry is closed: a second commit with it is refused without a call.
  size_t before = calls.size();
  s->CommitSavedGame(opened, "again", [&](ServiceStatus st, SavedGameEntry) { committed = st; });
  Frames(*s, 2);
  EXPECT_EQ(committed, ServiceStatus::BadInput);
  EXPECT_EQ(calls.size(), before);
  // Only the one saved game exists on the server.
  ServiceStatus other = ServiceStatus::Success;
  s->OpenSavedGame("other.dat", [&](ServiceStatus st, SavedGameEntry) { other = st; });
  Frames(*s, 2);
  EXPECT_EQ(other, ServiceStatus::BadInput);
}
