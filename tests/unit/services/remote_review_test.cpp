// Remote configuration over its local file, the store review's once-per-
// installation rule, and the connectivity check against a local test server
// that answers, answers too late, or refuses.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/app/application.h"
#include "engine/app/prefs.h"
#include "engine/app/services_module.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"
#include "game/services/RemoteConfigController.h"
#include "game/services/StoreReview.h"
#include "game/util/BuildConfig.h"
#include "platform/files.h"
#include "platform/services/analytics.h"
#include "platform/services/web_request.h"
#include "support/main_scene_fixture.h"

#ifndef __EMSCRIPTEN__
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace sg::test {
namespace {

namespace rc = platform::remote;

// Counts matching lines, not matches: a line holding the text twice adds one. Tests use it where a
// repeated message would be an error that a plain Contains cannot show.
int LinesWith(const Log::Capture& cap, std::string_view part) {
  int n = 0;
  for (const auto& l : cap.lines())
    if (l.text.find(part) != std::string::npos) ++n;
  return n;
}

// Runs the remote configuration and connectivity tests on a headless engine with the services
// module added. The configuration file sits in the test's own data folder, so a test decides what
// a fetch finds by writing or removing it.
class ServicesTest : public EngineTest {
 protected:
  // The base set-up goes first because it creates the engine and the data folder path used below.
  // The engine gets a plain pointer to the module, and the fixture keeps ownership.
  void SetUp() override {
    EngineTest::SetUp();
    services_ = std::make_unique<ServicesModule>();
    engine_.AddModule(services_.get());
    rc::RemoteConfig::Reset();
    rc::RemoteConfig::SetSourcePath((dataDir() / "remote_config.json").string());
    RemoteConfigController::Instance().ResetForTests();
  }
  // Undoes SetUp in reverse: the controller is reset while the engine and module still exist, and
  // the module leaves the engine before it is freed. The base class then shuts down the engine and
  // deletes the data folder.
  void TearDown() override {
    RemoteConfigController::Instance().ResetForTests();
    engine_.RemoveModule(services_.get());
    services_.reset();
    EngineTest::TearDown();
  }
  void WriteConfig(const std::string& text) {
    ASSERT_TRUE(platform::WriteFileAtomic((dataDir() / "remote_config.json").string(), text));
  }
  // Starts the controller and runs until the fetch reported; the reported status.
  std::optional<rc::LastFetchStatus> Fetch(bool* initialized = nullptr) {
    std::optional<rc::LastFetchStatus> status;
    // These three defaults are what the tests compare against: a key missing from the file must
    // come back with the value given here.
    RemoteConfigController::Instance().Initialize(
        [initialized](bool ok) {
          if (initialized) *initialized = ok;
        },
        [&status](rc::LastFetchStatus s) { status = s; },
        {{"randomAdsConditionValue", 3LL}, {"welcome", std::string("hello")}, {"sale", false}});
    // Waits at most 200 frames, about 3.3 s of game time. If nothing was reported the result stays
    // empty, which equals no status, so the caller's comparison fails instead of the test hanging.
    for (int i = 0; i < 200 && !status; ++i) Frames(1);
    return status;
  }
  std::unique_ptr<ServicesModule> services_;
};

TEST_F(ServicesTest, RemoteConfigKeepsTheDefaultsWhenTheFetchFails) {
  struct Case {
    const char* file;  // null: no file
    const char* log;
  } cases[] = {{nullptr, "not found"}, {"{\"randomAdsConditionValue\": ", "is not a JSON object"}, {"[1, 2]", "is not a JSON object"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(no file)");
    // Removes the file written by the previous case, so a case with a null file really runs
    // without one.
    std::filesystem::remove(dataDir() / "remote_config.json");
    if (c.file) WriteConfig(c.file);
    // A new capture for each case keeps the count of one below from including lines of earlier
    // cases.
    Log::Capture cap;
    bool initialized = false;
    EXPECT_EQ(Fetch(&initialized), rc::LastFetchStatus::Failure);
    // The first callback tells whether initialization worked, not whether the fetch did, so it is
    // true here although the fetch failed.
    EXPECT_TRUE(initialized);
    EXPECT_TRUE(RemoteConfigController::Instance().IsReady());
    EXPECT_EQ(LinesWith(cap, c.log), 1) << "logged once";
    EXPECT_TRUE(cap.Contains(LogLevel::Warning, "Fetch encountered an error."));
    EXPECT_TRUE(cap.Contains("Fetch failed for unknown reason"));
    auto v = RemoteConfigController::Instance().GetRemoteConfigValue("randomAdsConditionValue");
    EXPECT_EQ(v.LongValue(), 3);
    EXPECT_EQ(v.source, rc::ValueSource::DefaultValue);
  }
}

TEST_F(ServicesTest, RemoteConfigActivatesAFetchedFileAndListsEveryKey) {
  // Covers three situations at once: two keys override their defaults, "sale" is absent and keeps
  // its default, and "broken" holds an object, which is not listed as a value.
  WriteConfig(R"({"randomAdsConditionValue": 5, "welcome": "hi", "broken": {"x": 1}})");
  Log::Capture cap;
  EXPECT_EQ(Fetch(), rc::LastFetchStatus::Success);
  auto& c = RemoteConfigController::Instance();
  EXPECT_EQ(c.GetRemoteConfigValue("randomAdsConditionValue").LongValue(), 5);
  EXPECT_EQ(c.GetRemoteConfigValue("welcome").source, rc::ValueSource::RemoteValue);
  EXPECT_EQ(c.GetRemoteConfigValue("sale").source, rc::ValueSource::DefaultValue);
  EXPECT_FALSE(c.GetRemoteConfigValue("sale").BooleanValue());
  EXPECT_TRUE(cap.Contains("Fetch completed successfully!"));
  EXPECT_TRUE(cap.Contains("data, key:welcome, value:hi, source:RemoteValue"));
  // The three are randomAdsConditionValue and welcome from the file plus sale from the defaults,
  // so the listing covers both sources.
  EXPECT_EQ(LinesWith(cap, "data, key:"), 3) << "one line per key (the object value is left out)";
  EXPECT_TRUE(cap.Contains(std::string(64, '-')));
}

TEST_F(ServicesTest, RemoteConfigThrottleAndMissingDependencies) {
  WriteConfig(R"({"$throttleSeconds": 3600})");
  Log::Capture cap;
  EXPECT_EQ(Fetch(), rc::LastFetchStatus::Failure);
  EXPECT_EQ(LinesWith(cap, "Fetch throttled until 20"), 1);

  // The status is static and would outlast this test's objects, so the last line of the test puts
  // it back to Available.
  rc::RemoteConfig::SetDependencyStatus(rc::DependencyStatus::UnavailableMissing);
  // Starts as true so that the false expected below can only come from the callback having run.
  bool initialized = true;
  // Without the throttling file, the second failure comes from the missing file and not from the
  // throttle again.
  std::filesystem::remove(dataDir() / "remote_config.json");
  EXPECT_EQ(Fetch(&initialized), rc::LastFetchStatus::Failure) << "the defaults are set and the fetch still runs";
  EXPECT_FALSE(initialized);
  EXPECT_FALSE(RemoteConfigController::Instance().IsReady());
  EXPECT_EQ(LinesWith(cap, "UnavailableMissing"), 1);
  rc::RemoteConfig::SetDependencyStatus(rc::DependencyStatus::Available);
}

TEST_F(ServicesTest, ASecondStartStopsTheFirstRoutineButItsCheckStillAnswers) {
  auto& c = RemoteConfigController::Instance();
  int firstAnswers = 0, secondAnswers = 0, fetches = 0;
  c.OnRemoteConfigFetched = [&](rc::LastFetchStatus) { ++fetches; };
  c.StartInitRoutine([&](bool) { ++firstAnswers; }, {});
  // One frame lets the first routine get under way before the second start replaces it.
  Frames(1);
  c.StartInitRoutine([&](bool) { ++secondAnswers; }, {});
  // 120 frames are 2 s of game time, in which both checks must answer and the one remaining fetch
  // must report.
  Frames(120);
  EXPECT_EQ(firstAnswers, 1);
  EXPECT_EQ(secondAnswers, 1);
  EXPECT_EQ(fetches, 1) << "only the second routine fetched";
}

// ResetProcessState sets these four statics to 0 before the test, so the values below can only
// appear through adding the component.
TEST_F(ServicesTest, OfferTuningStartsFromTheComponentsFields) {
  GameObject* go = GameObject::Create("config");
  GameRemoteConfig* cfg = go->AddComponent<GameRemoteConfig>();
  ASSERT_NE(cfg, nullptr);
  EXPECT_EQ(GameRemoteConfig::randomAdsConditionValue, 3);
  EXPECT_EQ(GameRemoteConfig::randomAdsRewardAmount, 1000);
  EXPECT_EQ(GameRemoteConfig::facebookRewardAmount, 1000);
  EXPECT_EQ(GameRemoteConfig::facebookRewardintervalTime, 345600);
}

// ---- connectivity ---------------------------------------------------------------------------

#ifndef __EMSCRIPTEN__
// One HTTP answer per connection, after `delayMs`, on a free port of 127.0.0.1 (a port fixed
// in the test clashed with whatever else ran on the machine). Without `listen` the port is
// only held: a connection to it is refused.
class TestServer {
 public:
  explicit TestServer(int delayMs, bool listen = true) : delayMs_(delayMs) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 asks the system for a free port. The getsockname call below reads the chosen number
    // back into addr, from which port_ is taken.
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
          ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0 && (!listen || ::listen(fd_, 4) == 0);
    port_ = ntohs(addr.sin_port);
    // The thread starts last, once the socket is listening and the port is known. It uses this
    // object through its pointer, so the server must stay in place until the destructor has joined
    // it.
    if (ok_ && listen) thread_ = std::thread([this] { Serve(); });
  }
  ~TestServer() {
    // Set before the socket is closed, so a delayed answer leaves its wait within about 20 ms and
    // the loop does not go round again.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // A server that only holds its port never started a thread, so there is nothing to join.
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return ok_; }
  int port() const { return port_; }

 private:
  // Serves one connection at a time and gives the same answer whatever was asked. A failing
  // accept, as after the socket is shut down, ends the thread.
  void Serve() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[1024];
      (void)::recv(c, buf, sizeof buf, 0);
      // Sleeps in slices of 20 ms so that stop_ is noticed early: a delay of 4000 is 200 slices,
      // and a delay of 0 skips the loop.
      for (int waited = 0; waited < delayMs_ && !stop_; waited += 20) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // The length of 2 matches the body "ok", and the send leaves out the string's closing zero
      // byte.
      const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
      (void)::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
      ::close(c);
    }
  }
  int fd_ = -1, delayMs_ = 0, port_ = 0;
  bool ok_ = false;
  // Written by the thread that destroys the server and read by the serving thread, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
#endif

TEST_F(ServicesTest, ConnectivityCheckAgainstALocalServer) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "no local server under node; the page test covers the browser's fetch";
#else
  // The late server needs 4 s of real time, well beyond the check's limit, while the third accepts
  // nothing at all.
  TestServer answers(0), late(4000), refuses(0, false);
  ASSERT_TRUE(answers.ok() && late.ok() && refuses.ok()) << "no free port on 127.0.0.1";
  GameObject* go = GameObject::Create("host");
  InfinityObject* host = go->AddComponent<InfinityObject>();
  struct Case {
    const char* what;
    int port;
    InternetChecker::EConnection expect;
  } cases[] = {
      {"answers", answers.port(), InternetChecker::EConnection::LocalAreaNetwork},
      {"answers after 4 s", late.port(), InternetChecker::EConnection::Unavailable},
      {"refuses", refuses.port(), InternetChecker::EConnection::Unavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Points the check at this case's port through the build settings, the same way the game gets
    // its address.
    BuildConfig::LoadFromText("{\"connectivity\": {\"ping_address\": \"http://127.0.0.1:" + std::to_string(c.port) + "/ping\"}}");
    InternetChecker checker;
    checker.StartCheck(host);
    EXPECT_FALSE(checker.IsDone);
    // Frames of 1/60 s, each a little real time too, so a prompt answer lands within the limit.
    int frames = 0;
    // The bound of 400 frames is more than twice the 180 that the limit takes, so a check that
    // never ends fails the test instead of blocking it.
    while (!checker.IsDone && frames < 400) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
      ++frames;
    }
    EXPECT_TRUE(checker.IsDone);
    EXPECT_EQ(checker.Connection, c.expect);
    if (c.port == late.port()) {
      // 3 s at 60 frames a second are 180 frames. With 4 ms of sleep each, they normally pass well
      // before the late server's 4 s of real time.
      EXPECT_NEAR(frames, 180, 3) << "given up after 3 s of game time";
    }
  }
  BuildConfig::Reset();
#endif
}

TEST_F(ServicesTest, ConnectivityWithoutANetworkEndsAtOnceAndTheLimitFollowsGameTime) {
  platform::net::OverrideReachability(platform::net::Reachability::NotReachable);
  InternetChecker checker;
  GameObject* go = GameObject::Create("host");
  checker.StartCheck(go->AddComponent<InfinityObject>());
  // No frame has run since StartCheck, so the result must have been set inside that call.
  EXPECT_TRUE(checker.IsDone);
  EXPECT_EQ(checker.Connection, InternetChecker::EConnection::Unavailable);
  platform::net::OverrideReachability(std::nullopt);
#ifndef __EMSCRIPTEN__
  // With the game's time stopped the 3 s never pass: only the request's own end finishes the check.
  TestServer late(1500);
  ASSERT_TRUE(late.ok());
  BuildConfig::LoadFromText("{\"connectivity\": {\"ping_address\": \"http://127.0.0.1:" + std::to_string(late.port()) + "/\"}}");
  // Makes the finished checker usable for a second check, with IsDone false again.
  checker.Clear();
  EXPECT_FALSE(checker.IsDone);
  checker.StartCheck(go->GetComponent<InfinityObject>());
  Time::SetTimeScale(0);
  // 600 rounds of at least 5 ms give 3 s of real time or more, enough for the answer due after 1.5
  // s.
  for (int i = 0; i < 600 && !checker.IsDone; ++i) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The time scale is global, so it returns to 1 as soon as the loop ends.
  Time::SetTimeScale(1);
  EXPECT_TRUE(checker.IsDone);
  EXPECT_EQ(checker.Connection, InternetChecker::EConnection::LocalAreaNetwork);
  BuildConfig::Reset();
#endif
}

// ---- store review on the real scene --------------------------------------------------------------

class StoreReviewTest : public MainSceneTest {};

TEST_F(StoreReviewTest, AskedUntilAcceptedOnceThenNeverAgain) {
  // Both the store event and the onOk callback write to order, which shows which of them ran
  // first.
  std::vector<std::string> opened, order;
  Subscription sub = Application::urlOpened().Add([&](const std::string& url) {
    opened.push_back(url);
    order.push_back("store");
  });
  struct Unsubscribe {
    Subscription& s;
    // Runs on an early return from a failed ASSERT too, and before the vectors captured by the
    // handler are destroyed.
    ~Unsubscribe() { s.Dispose(); }
  } unsubscribe{sub};  // the event outlives the test
  ASSERT_TRUE(StoreReview::CanRequestStoreReview());
  // Declined: the cancel event with its occasion, nothing stored, asked again next time.
  platform::analytics::ClearSent();
  int cancels = 0;
  StoreReview::RequestStoreReview("difficulty_15", nullptr, [&] { ++cancels; }, nullptr);
  GamePopup* ask = OpenPopup();
  ASSERT_NE(ask, nullptr);
  ask->cancelButton->Press();
  Frames(30);
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(StoreReview::CanRequestStoreReview());
  // An ASSERT, because calling back() on an empty list below would be undefined.
  ASSERT_FALSE(platform::analytics::Sent().empty());
  EXPECT_EQ(platform::analytics::Sent().back().name, "StoreReviewCancel");
  EXPECT_EQ(std::get<std::string>(platform::analytics::Sent().back().params.at(0).value), "difficulty_15");

  // Accepted: OK event, stored for good, onOk before the store opens, the follow-up on return.
  int postOk = 0;
  StoreReview::RequestStoreReview("avatar_unlock_4", [&] { order.push_back("onOk"); }, nullptr, [&] { ++postOk; });
  ask = OpenPopup();
  ASSERT_NE(ask, nullptr);
  ask->okButton->Press();
  // No frame runs between the press and this check, so both steps must happen within Press itself.
  EXPECT_EQ(order, (std::vector<std::string>{"onOk", "store"}));
  EXPECT_EQ(opened, std::vector<std::string>{StoreReview::aosMarketUrl()});
  EXPECT_EQ(PlayerPrefs::GetInt("store_review"), 1);
  EXPECT_EQ(platform::analytics::Sent().back().name, "StoreReviewOk");
  EXPECT_EQ(postOk, 0);
  scene().BroadcastApplicationFocus(false);
  EXPECT_EQ(postOk, 0);
  scene().BroadcastApplicationFocus(true);
  // The second focus gain checks that the follow-up is used up by the first.
  scene().BroadcastApplicationFocus(true);
  EXPECT_EQ(postOk, 1) << "once, when the game has the focus again";

  // From now on: straight to onCancel, no question, no event.
  Frames(30);
  size_t sent = platform::analytics::Sent().size();
  StoreReview::RequestStoreReview("difficulty_25", nullptr, [&] { ++cancels; }, nullptr);
  // The count goes from 1 to 2 without a frame in between: onCancel is called directly from the
  // request.
  EXPECT_EQ(cancels, 2);
  EXPECT_EQ(OpenPopup(), nullptr);
  EXPECT_EQ(platform::analytics::Sent().size(), sent);
}

}  // namespace
}  // namespace sg::test
