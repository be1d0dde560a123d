// skyglide-service through real HTTP on the loopback, on the engine the
// environment names (tools/service_test.sh runs these on SQLite and on a
// throwaway PostgreSQL cluster).
#include <gtest/gtest.h>

#include <filesystem>

#include "service/Auth.h"
#include "service_process.h"

using namespace svctest;

namespace {

// Two different texts that the service accepts as saves, so a test can tell from the returned data
// which copy was kept.
const char* kSaveA = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v";
const char* kSaveB = "ZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXp7fH1+f4CBgoM=";
// Limits off unless a test is about them: the tests call far faster than a game does.
const std::vector<std::string> kNoLimits = {"--rate-address", "0", "--rate-token", "0", "--rate-create", "0"};

// GoogleTest builds a new fixture for each test, and SetUp starts its server with the limits off.
// A test that needs other flags stops proc first and starts its own ServiceProcess; the helpers
// keep working because they go through http, which knows only the port. Two servers must therefore
// not be up at once.
class Service : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running against a server that is not there; the
  // server's log goes into the message.
  void SetUp() override { ASSERT_TRUE(proc.Start(kNoLimits)) << proc.Log(); }

  // Creates the player, then names it in a second request. The checks are EXPECT because ASSERT
  // cannot be used in a function that returns a value; after a failed creation the token may be
  // empty, and later calls fail too.
  std::string NewPlayer(const std::string& name = "") {
    Reply r = http.Post("/v1/players", "", json::object());
    EXPECT_EQ(r.status, 201) << r.body;
    std::string token = r.body.value("token", "");
    if (!name.empty()) {
      EXPECT_EQ(http.Put("/v1/me/name", token, {{"name", name}}).status, 200);
    }
    return token;
  }
  // The default play time is long enough for the distances the tests report, up to 5000, to pass
  // the top-speed check. Pass a short one to provoke a refusal.
  Reply Score(const std::string& token, int64_t distance, double playTime = 600) {
    return http.Post("/v1/scores", token, {{"distance", distance}, {"playTime", playTime}});
  }
  // base is the stored version this device last saw, 0 for none; together with played it decides a
  // conflict. Avatar 4 and gems 250 are fixed because the saved-game test reads them back.
  Reply Save(const std::string& token, const std::string& data, int64_t played, int64_t base) {
    return http.Put("/v1/saves/game.dat", token,
                    {{"data", data}, {"playedTime", played}, {"avatar", 4}, {"gems", 250}, {"baseVersion", base}});
  }
  // Keeps the order of the rows, so comparing the result checks the ranking as well as who is in
  // it. The reply must hold "rows": a const json does not create a missing key.
  static std::vector<std::string> Names(const Reply& r) {
    std::vector<std::string> out;
    for (const json& row : r.body["rows"]) out.push_back(row["name"]);
    return out;
  }

  ServiceProcess proc;
  Http http{Port()};
};

}  // namespace

// Covers creation, the three ways a token can be refused, and what the database keeps of it.
TEST_F(Service, PlayersSignInWithTheirTokenOnly) {
  Reply created = http.Post("/v1/players", "", json::object());
  ASSERT_EQ(created.status, 201);
  std::string token = created.body["token"];
  EXPECT_EQ(token.size(), 64u);

  Reply me = http.Get("/v1/me", token);
  ASSERT_EQ(me.status, 200);
  EXPECT_EQ(me.body["playerId"], created.body["playerId"]);
  // A new player's best is null rather than 0, so "no run yet" differs from a run of no distance.
  EXPECT_TRUE(me.body["best"].is_null());

  // Every call but creation needs a token, and only a known one passes.
  std::string unknown = sgs::NewToken();
  const std::pair<std::string, std::string> calls[] = {
      {"GET", "/v1/me"}, {"GET", "/v1/achievements"}, {"GET", "/v1/leaderboard/top"},
      {"GET", "/v1/leaderboard/around"}, {"GET", "/v1/saves/game.dat"}};
  // Each route is tried with no token, with a well-formed token nobody owns, and with one of the
  // wrong shape. The last two have separate error codes, so a client can tell a lost account from
  // a malformed header.
  for (const auto& [method, path] : calls) {
    EXPECT_EQ(http.Call(method, path).status, 401) << path;
    EXPECT_EQ(http.Call(method, path, unknown).body["error"], "unknown_token") << path;
    EXPECT_EQ(http.Call(method, path, "", "", {{"Authorization", "Bearer short"}}).body["error"], "bad_token") << path;
  }
  EXPECT_NE(proc.Log().find("401 GET /v1/me from 127.0.0.1: no player has this token"), std::string::npos);

  // The database holds the token's hash, never the token.
  auto db = sgs::OpenDatabase({proc.DbUrl(), 0});
  // A second connection, beside the running server's, reads what is really stored instead of what
  // the API reports.
  auto c = db->Connect();
  sgs::DbRows rows = c->Query("SELECT token_hash FROM players");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Text(0), sgs::TokenHash(token));
  // The one parameter serves both uses of $1: the raw token must not turn up in the hash column or
  // as a name.
  EXPECT_EQ(c->Query("SELECT COUNT(*) FROM players WHERE token_hash = $1 OR name = $1", {token})[0].Int(0), 0);
}

TEST_F(Service, DisplayNamesFollowTheRules) {
  std::string token = NewPlayer();
  // Two spaces in front, three in the middle and one behind go in; the answer has a single space
  // between the words and none at the ends. The name is written as UTF-8 bytes.
  Reply ok = http.Put("/v1/me/name", token, {{"name", "  \xE7\xA9\xBA\xE3\x81\xAE   \xE6\x97\x85\xE4\xBA\xBA "}});
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.body["name"], "\xE7\xA9\xBA\xE3\x81\xAE \xE6\x97\x85\xE4\xBA\xBA");
  EXPECT_EQ(http.Get("/v1/me", token).body["name"], "\xE7\xA9\xBA\xE3\x81\xAE \xE6\x97\x85\xE4\xBA\xBA");

  // The body is raw text because a json value could not carry the broken inputs.
  struct Bad {
    std::string body;
    int status;
  };
  // 422 marks a name that was read but breaks a rule; 400 marks a request from which no name could
  // be read, such as broken text, a wrong type or a missing field.
  const Bad bad[] = {
      {R"({"name":"a\u0000b\u0001c"})", 422},  // control characters
      {R"({"name":"x\u202Eevil"})", 422},      // text direction override
      {R"({"name":"ab"})", 422},
      {R"({"name":"\udc00abc"})", 400},        // a lone surrogate is not text at all
      {"{\"name\":\"ab\xC3\"}", 400},          // broken UTF-8 in the JSON
      {R"({"name":42})", 400},
      {R"({})", 400},
  };
  for (const Bad& b : bad) {
    Reply r = http.Call("PUT", "/v1/me/name", token, b.body);
    EXPECT_EQ(r.status, b.status) << b.body;
    EXPECT_TRUE(r.body.contains("message")) << b.body;
  }
  // Nothing refused replaced the name.
  EXPECT_EQ(http.Get("/v1/me", token).body["name"], "\xE7\xA9\xBA\xE3\x81\xAE \xE6\x97\x85\xE4\xBA\xBA");
}

TEST_F(Service, LeaderboardOrdersBestDistancesAndRanksAroundThePlayer) {
  std::vector<std::string> tokens;
  // Ben and Dan tie at 1200 on purpose, and the loop reports Ben's run first. Tokens are stored in
  // this order, so tokens[3] is Dan's.
  const std::pair<const char*, int64_t> players[] = {
      {"Ava", 3000}, {"Ben", 1200}, {"Cleo", 5000}, {"Dan", 1200}, {"Eve", 800}, {"Finn", 4000}};
  for (const auto& [name, distance] : players) {
    tokens.push_back(NewPlayer(name));
    ASSERT_EQ(Score(tokens.back(), distance).status, 200);
  }
  // A lower run keeps the best; a higher one replaces it.
  Reply lower = Score(tokens[0], 100);
  EXPECT_EQ(lower.body["best"], 3000);
  EXPECT_EQ(lower.body["improved"], false);
  // Eve's 900 still ranks below the two runs of 1200, so the order stays and only her distance
  // changes; the last neighbour row checks it.
  EXPECT_EQ(Score(tokens[4], 900).body["improved"], true);

  // Ben asks, so the fourth row must be marked as his own and the first must not.
  Reply top = http.Get("/v1/leaderboard/top?n=4", tokens[1]);
  ASSERT_EQ(top.status, 200);
  // Ben reached 1200 before Dan: the earlier run ranks first.
  EXPECT_EQ(Names(top), (std::vector<std::string>{"Cleo", "Finn", "Ava", "Ben"}));
  EXPECT_EQ(top.body["rows"][3]["you"], true);
  EXPECT_EQ(top.body["rows"][0]["you"], false);

  // The full order is Cleo, Finn, Ava, Ben, Dan, Eve. k=1 takes one neighbour on each side of rank
  // 5, giving ranks 4 to 6; the tied runs get ranks of their own.
  Reply around = http.Get("/v1/leaderboard/around?k=1", tokens[3]);  // Dan, 5th
  ASSERT_EQ(around.status, 200);
  EXPECT_EQ(Names(around), (std::vector<std::string>{"Ben", "Dan", "Eve"}));
  EXPECT_EQ(around.body["rows"][0]["rank"], 4);
  EXPECT_EQ(around.body["rows"][1]["rank"], 5);
  EXPECT_EQ(around.body["rows"][2]["rank"], 6);
  EXPECT_EQ(around.body["rows"][2]["distance"], 900);

  // The first and last rows have fewer neighbours; a player without a run has no row.
  EXPECT_EQ(Names(http.Get("/v1/leaderboard/around?k=2", tokens[2])),
            (std::vector<std::string>{"Cleo", "Finn", "Ava"}));
  // No run is an empty list, not an error.
  EXPECT_TRUE(http.Get("/v1/leaderboard/around", NewPlayer("Gus")).body["rows"].empty());

  // Values outside the range are refused with 400 instead of being clamped, so a client notices
  // its mistake.
  EXPECT_EQ(http.Get("/v1/leaderboard/top?n=0", tokens[0]).status, 400);
  EXPECT_EQ(http.Get("/v1/leaderboard/top?n=101", tokens[0]).status, 400);
  EXPECT_EQ(http.Get("/v1/leaderboard/around?k=-1", tokens[0]).status, 400);
}

TEST_F(Service, RunsFasterThanTheTopSpeedAreRefused) {
  ServiceProcess strict;
  // strict answers on the port that http calls, so the fixture's server has to be gone before it
  // starts.
  proc.Stop();
  ASSERT_TRUE(strict.Start({"--max-speed", "100", "--distance-allowance", "50"})) << strict.Log();
  std::string token = NewPlayer("Ava");
  // Exactly at the bound: 100 * 10 seconds + 50 allowance = 1050, which still passes. The next run
  // claims 5000 in the same time and is over it.
  EXPECT_EQ(Score(token, 1050, 10).status, 200);
  Reply fast = Score(token, 5000, 10);
  EXPECT_EQ(fast.status, 422);
  EXPECT_EQ(fast.body["error"], "implausible");
  // The refused 5000 left no trace in the stored best.
  EXPECT_EQ(http.Get("/v1/me", token).body["best"], 1050);
  EXPECT_NE(strict.Log().find("refused score of player"), std::string::npos);
}

TEST_F(Service, AchievementProgressOnlyGrows) {
  std::string token = NewPlayer();
  EXPECT_EQ(http.Post("/v1/achievements", token, {{"id", "CgkI_distance_1000"}, {"progress", 40}}).status, 200);
  Reply unlocked = http.Post("/v1/achievements", token, {{"id", "CgkI_distance_1000"}, {"progress", 100}});
  // "progress" is the stored value after the call and "raised" says whether this report changed
  // it.
  EXPECT_EQ(unlocked.body["progress"], 100.0);
  EXPECT_EQ(unlocked.body["raised"], true);
  // Reported again (a queued copy arriving late): no change, and said so.
  Reply again = http.Post("/v1/achievements", token, {{"id", "CgkI_distance_1000"}, {"progress", 10}});
  EXPECT_EQ(again.body["progress"], 100.0);
  EXPECT_EQ(again.body["raised"], false);
  // An id that breaks the naming rule is 422, a progress above 100 is 400. Neither may leave an
  // entry, which the size of the list confirms below.
  EXPECT_EQ(http.Post("/v1/achievements", token, {{"id", "bad id"}, {"progress", 100}}).status, 422);
  EXPECT_EQ(http.Post("/v1/achievements", token, {{"id", "CgkI_x"}, {"progress", 101}}).status, 400);
  Reply list = http.Get("/v1/achievements", token);
  ASSERT_EQ(list.body["achievements"].size(), 1u);
  EXPECT_EQ(list.body["achievements"][0]["id"], "CgkI_distance_1000");
  // Another player's list is their own.
  std::string other = NewPlayer();
  EXPECT_TRUE(http.Get("/v1/achievements", other).body["achievements"].empty());

  // A reset takes only the token's own player's back to locked, and needs the token.
  ASSERT_EQ(http.Post("/v1/achievements", other, {{"id", "CgkI_avatar_2"}, {"progress", 100}}).status, 200);
  // Both refused resets come before the real one, so a reset that slipped through would show in
  // its count: it must still find one entry to remove.
  EXPECT_EQ(http.Call("DELETE", "/v1/achievements").status, 401);
  EXPECT_EQ(http.Call("DELETE", "/v1/achievements", std::string(64, 'f')).status, 401);
  Reply reset = http.Call("DELETE", "/v1/achievements", token);
  ASSERT_EQ(reset.status, 200) << reset.body;
  EXPECT_EQ(reset.body["reset"], 1);
  EXPECT_TRUE(http.Get("/v1/achievements", token).body["achievements"].empty());
  // The other player's entry was added before the reset and must outlive it.
  EXPECT_EQ(http.Get("/v1/achievements", other).body["achievements"].size(), 1u);
  // Unlocked again after it, it is raised again.
  EXPECT_EQ(http.Post("/v1/achievements", token, {{"id", "CgkI_distance_1000"}, {"progress", 100}}).body["raised"], true);
  EXPECT_NE(proc.Log().find("reset 1 achievements"), std::string::npos);
}

TEST_F(Service, SavedGameAndTheConflictRule) {
  std::string token = NewPlayer();
  EXPECT_EQ(http.Get("/v1/saves/game.dat", token).status, 404);

  // Base 0 says the device has seen no stored copy; the first save becomes version 1.
  Reply first = Save(token, kSaveA, 600, 0);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.body["version"], 1);
  Reply got = http.Get("/v1/saves/game.dat", token);
  EXPECT_EQ(got.body["data"], kSaveA);
  EXPECT_EQ(got.body["playedTime"], 600);
  EXPECT_EQ(got.body["avatar"], 4);
  EXPECT_EQ(got.body["gems"], 250);

  // A device that saw version 1 may save a shorter play over it: it is the player's choice.
  Reply seen = Save(token, kSaveB, 300, 1);
  EXPECT_EQ(seen.body["kept"], "yours");
  EXPECT_EQ(seen.body["version"], 2);
  // A device that did not see version 2 loses to it with a shorter play...
  Reply stale = Save(token, kSaveA, 200, 1);
  // Losing the conflict is still a 200. The caller has to read "kept" to learn whether its copy
  // was stored: here 200 seconds of play lost to the stored 300.
  EXPECT_EQ(stale.status, 200);
  EXPECT_EQ(stale.body["kept"], "stored");
  EXPECT_EQ(http.Get("/v1/saves/game.dat", token).body["data"], kSaveB);
  // ...and wins with a longer one.
  Reply longer = Save(token, kSaveA, 900, 1);
  // 900 seconds beat the stored 300 although the device only knew version 1.
  EXPECT_EQ(longer.body["kept"], "yours");
  EXPECT_EQ(http.Get("/v1/saves/game.dat", token).body["data"], kSaveA);

  // Not the game's encrypted text, another file, missing fields: refused, the copy stays.
  EXPECT_EQ(Save(token, "{\"gemCount\":999999}", 5000, 3).status, 422);
  // Three saves were accepted, so base 3 is current and 5000 is the longest play: the conflict
  // rule would let this through, and only the text can be the reason. At 70000 characters it gets
  // the save check's 422, not the 413 for an oversized body.
  EXPECT_EQ(Save(token, std::string(70000, 'A'), 5000, 3).status, 422);
  EXPECT_EQ(http.Put("/v1/saves/other.dat", token, {{"data", kSaveB}, {"playedTime", 1}, {"avatar", 1}, {"gems", 1}})
                .status,
            404);
  EXPECT_EQ(http.Put("/v1/saves/game.dat", token, {{"data", kSaveB}}).status, 400);  // no played time
  EXPECT_EQ(http.Put("/v1/saves/game.dat", token, {{"data", kSaveB}, {"playedTime", 10}, {"gems", "many"}}).status, 400);
  EXPECT_EQ(http.Get("/v1/saves/game.dat", token).body["data"], kSaveA);
  // One player's save is not another's.
  EXPECT_EQ(http.Get("/v1/saves/game.dat", NewPlayer()).status, 404);
}

TEST_F(Service, BadRequestsGetClearErrorsAndLoseNothing) {
  std::string token = NewPlayer("Ava");
  ASSERT_EQ(Score(token, 1500).status, 200);
  // Each case names the error code as well as the status, since several different mistakes share
  // 400.
  struct Bad {
    const char* method;
    const char* path;
    std::string body;
    int status;
    const char* error;
  };
  // The 20-digit distance does not fit 64 bits, so nlohmann reads it as a floating-point number
  // and it fails like 1.5 does. The nested arrays are valid JSON but too deep, and count as
  // bad_json. An unknown path is 404; a known path with the wrong method is 405.
  const Bad bad[] = {
      {"POST", "/v1/scores", "{\"distance\": 12", 400, "bad_json"},
      {"POST", "/v1/scores", "[1,2,3]", 400, "bad_json"},
      {"POST", "/v1/scores", "", 400, "bad_json"},
      {"POST", "/v1/scores", R"({"distance":"9999","playTime":60})", 400, "bad_type"},
      {"POST", "/v1/scores", R"({"distance":1.5,"playTime":60})", 400, "bad_type"},
      {"POST", "/v1/scores", R"({"distance":-5,"playTime":60})", 400, "out_of_range"},
      {"POST", "/v1/scores", R"({"distance":99999999999999999999,"playTime":60})", 400, "bad_type"},
      {"POST", "/v1/scores", R"({"distance":10,"playTime":null})", 400, "bad_type"},
      {"POST", "/v1/scores", R"({"a":[[[[[[[[1]]]]]]]]})", 400, "bad_json"},
      {"POST", "/v1/scores", std::string(100 * 1024, ' '), 413, "too_large"},
      {"GET", "/v1/nothing", "", 404, "not_found"},
      {"DELETE", "/v1/saves/game.dat", "", 405, "method"},
      {"GET", "/v1/scores", "", 405, "method"},
  };
  for (const Bad& b : bad) {
    Reply r = http.Call(b.method, b.path, token, b.body);
    EXPECT_EQ(r.status, b.status) << b.method << " " << b.path << " " << b.body.substr(0, 60);
    EXPECT_EQ(r.body.value("error", ""), b.error) << b.body.substr(0, 60);
  }
  EXPECT_NE(proc.Log().find("413 POST /v1/scores from 127.0.0.1"), std::string::npos);
  EXPECT_NE(proc.Log().find("400 POST /v1/scores from 127.0.0.1: the body is not valid JSON"), std::string::npos);
  // None of the refused scores touched the stored run.
  EXPECT_EQ(http.Get("/v1/me", token).body["best"], 1500);
}

TEST_F(Service, RateLimitsPerTokenAndPerAddress) {
  proc.Stop();
  ServiceProcess limited;
  // The address limit is set high so that only the token and creation limits can trip in this
  // half.
  ASSERT_TRUE(limited.Start({"--rate-token", "1", "--rate-address", "1000", "--rate-create", "3"})) << limited.Log();
  std::string token = NewPlayer();
  // A burst of three times the rate goes through, then the token waits.
  int ok = 0, limitedCount = 0;
  std::string retryAfter;
  // The six calls have to follow each other quickly; a pause would refill the allowance and let a
  // fourth one through.
  for (int i = 0; i < 6; ++i) {
    Reply r = http.Get("/v1/me", token);
    if (r.status == 200) ++ok;
    if (r.status == 429) {
      ++limitedCount;
      retryAfter = r.Header("Retry-After");
    }
  }
  // Rate 1 with a burst of 3 lets calls one to three pass and refuses four to six. At one request
  // a second the next is due after 1 second, hence Retry-After.
  EXPECT_EQ(ok, 3);
  EXPECT_EQ(limitedCount, 3);
  EXPECT_EQ(retryAfter, "1");
  // Another player is not held up by the first one.
  EXPECT_EQ(http.Get("/v1/me", NewPlayer()).status, 200);
  // New players per address: three a minute, with a burst of three (two made above).
  EXPECT_EQ(http.Post("/v1/players", "", json::object()).status, 201);
  // The fourth creation from this address, counting both NewPlayer() calls and the one just
  // before.
  EXPECT_EQ(http.Post("/v1/players", "", json::object()).status, 429);
  EXPECT_NE(limited.Log().find("token over its rate"), std::string::npos);

  limited.Stop();
  ServiceProcess perAddress;
  // With the token limit off and a route called without a token, only the address limit can answer
  // 429.
  ASSERT_TRUE(perAddress.Start({"--rate-address", "2", "--rate-token", "0"})) << perAddress.Log();
  int refused = 0;
  for (int i = 0; i < 8; ++i)
    if (http.Get("/v1/health").status == 429) ++refused;
  EXPECT_GE(refused, 3);
  EXPECT_NE(perAddress.Log().find("address over its rate"), std::string::npos);
}

TEST_F(Service, CorsOnlyForTheConfiguredPage) {
  proc.Stop();
  ServiceProcess withOrigin;
  std::vector<std::string> args = kNoLimits;
  args.insert(args.end(), {"--origin", "http://127.0.0.1:8162"});
  ASSERT_TRUE(withOrigin.Start(args)) << withOrigin.Log();
  std::string token = NewPlayer();

  // A browser sends its preflight without the Authorization header, so this has to succeed with no
  // token.
  Reply preflight = http.Call("OPTIONS", "/v1/scores", "", "",
                              {{"Origin", "http://127.0.0.1:8162"}, {"Access-Control-Request-Method", "POST"}});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.Header("Access-Control-Allow-Origin"), "http://127.0.0.1:8162");
  // Without Authorization in this list the browser would not let the page send its token at all.
  EXPECT_NE(preflight.Header("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
  EXPECT_NE(preflight.Header("Access-Control-Allow-Methods").find("DELETE"), std::string::npos) << "the page's reset";

  Reply page = http.Call("GET", "/v1/me", token, "", {{"Origin", "http://127.0.0.1:8162"}});
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.Header("Access-Control-Allow-Origin"), "http://127.0.0.1:8162");

  // The token is valid; the origin alone causes the 403. The missing allow header also keeps a
  // browser from showing the answer to that page.
  Reply other = http.Call("GET", "/v1/me", token, "", {{"Origin", "https://elsewhere.example"}});
  EXPECT_EQ(other.status, 403);
  EXPECT_EQ(other.Header("Access-Control-Allow-Origin"), "");
  EXPECT_EQ(http.Call("OPTIONS", "/v1/scores", "", "", {{"Origin", "https://elsewhere.example"}}).status, 403);
  // No origin (the native game): no CORS headers at all.
  EXPECT_EQ(http.Get("/v1/me", token).Header("Access-Control-Allow-Origin"), "");
}

TEST_F(Service, RestartLosesNothing) {
  std::string a = NewPlayer("Ava"), b = NewPlayer("Ben");
  ASSERT_EQ(Score(a, 2500).status, 200);
  ASSERT_EQ(Score(b, 1800).status, 200);
  ASSERT_EQ(Save(a, kSaveA, 700, 0).status, 200);
  ASSERT_EQ(http.Post("/v1/achievements", b, {{"id", "CgkI_avatar_2"}, {"progress", 100}}).status, 200);

  // Pulled plug: every answer already given must be on disk.
  proc.Kill();
  // The same proc object starts again on the same database, so the tokens handed out before the
  // kill must still be accepted.
  ASSERT_TRUE(proc.Start(kNoLimits)) << proc.Log();
  EXPECT_EQ(http.Get("/v1/me", a).body["best"], 2500);
  EXPECT_EQ(Names(http.Get("/v1/leaderboard/top", b)), (std::vector<std::string>{"Ava", "Ben"}));
  EXPECT_EQ(http.Get("/v1/saves/game.dat", a).body["data"], kSaveA);
  EXPECT_EQ(http.Get("/v1/achievements", b).body["achievements"].size(), 1u);

  // And a graceful stop, with writes in between.
  ASSERT_EQ(Save(a, kSaveB, 800, 1).status, 200);
  proc.Stop();
  // Exit code 0 shows that the server ended by itself on request, unlike after Kill().
  EXPECT_EQ(proc.ExitCode(), 0);
  ASSERT_TRUE(proc.Start(kNoLimits)) << proc.Log();
  // Version 2 shows that counting went on from the copy stored before the kill.
  EXPECT_EQ(http.Get("/v1/saves/game.dat", a).body["version"], 2);
  EXPECT_EQ(http.Get("/v1/saves/game.dat", a).body["data"], kSaveB);
}

TEST_F(Service, SchemaIsMigratedAndANewerOneRefused) {
  proc.Stop();
  {
    // Back to version 1: the server must bring the database up to date again.
    auto db = sgs::OpenDatabase({proc.DbUrl(), 0});
    auto c = db->Connect();
    // Removing the version rows alone would leave a database that says version 1 but still has the
    // later index, so both go.
    c->Query("DELETE FROM schema_version WHERE version > 1");
    c->Query("DROP INDEX scores_rank");
  }
  ASSERT_TRUE(proc.Start(kNoLimits)) << proc.Log();
  // 2 is the newest schema the server knows; a further migration has to raise this number.
  EXPECT_EQ(http.Get("/v1/health").body["schema"], 2);
  proc.Stop();
  {
    auto db = sgs::OpenDatabase({proc.DbUrl(), 0});
    // Version 99 stands for a database written by a later server. Start() must then fail with exit
    // code 1 and leave a reason in the log, not run on tables it does not know.
    db->Connect()->Query("INSERT INTO schema_version (version, applied_at) VALUES (99, 0)");
  }
  EXPECT_FALSE(proc.Start(kNoLimits));
  EXPECT_EQ(proc.ExitCode(), 1);
  EXPECT_NE(proc.Log().find("newer than this server"), std::string::npos);
}

TEST_F(Service, DatabaseGoneOrFullIsAnErrorNotACrash) {
  std::string token = NewPlayer("Ava");
  ASSERT_EQ(Score(token, 1000).status, 200);
  // The engines fail in different ways: the PostgreSQL cluster is paused, while the SQLite file is
  // first filled and then moved away.
  if (UsingPostgres()) {
    std::string dir = Env("SKYGLIDE_PG_DIR", "");
    if (dir.empty()) GTEST_SKIP() << "SKYGLIDE_PG_DIR names the scratch cluster to stop";
    std::string script = std::string(SKYGLIDE_SOURCE_DIR) + "/tools/pg_scratch.sh";
    ASSERT_EQ(std::system((script + " pause " + dir).c_str()), 0);
    Reply gone = Score(token, 2000);
    EXPECT_EQ(gone.status, 503);
    EXPECT_EQ(gone.body["error"], "storage_unavailable");
    EXPECT_EQ(gone.Header("Retry-After"), "5");
    // Restarted without touching the service, so the calls below also prove that it reconnects. A
    // best of 1000, not 2000, shows the refused run was not stored.
    ASSERT_EQ(std::system((script + " restart " + dir).c_str()), 0);
    // Back by itself, and the refused run was not half-stored.
    EXPECT_EQ(http.Get("/v1/me", token).body["best"], 1000);
    EXPECT_EQ(Score(token, 2000).status, 200);
    EXPECT_NE(proc.Log().find("503 POST /v1/scores"), std::string::npos);
    return;
  }
  // SQLite, full: a bound of 1 MB filled with saved games.
  proc.Stop();
  // The restart keeps the database, so Ava's run from before must still be readable once it is
  // full.
  ASSERT_TRUE(proc.Start({"--rate-address", "0", "--rate-token", "0", "--rate-create", "0", "--sqlite-max-mb", "1"}));
  std::string big(60032, 'A');  // 45024 bytes: whole cipher blocks
  int full = 0;
  // Each save comes from a new player, because a second save of one player would replace the first
  // and not grow the file. 40 * 60032 is about 2.4 million characters, well over the bound of 1
  // MB, so the loop has to meet a 507.
  for (int i = 0; i < 40 && full == 0; ++i) {
    Reply r = Save(NewPlayer(), big, 10, 0);
    if (r.status == 507) {
      full = 1;
    } else {
      ASSERT_EQ(r.status, 200) << r.body;
    }
  }
  EXPECT_EQ(full, 1) << "the bound never filled";
  // A full database refuses writes but still answers reads.
  EXPECT_EQ(http.Get("/v1/me", token).body["best"], 1000);
  EXPECT_NE(proc.Log().find("507 PUT /v1/saves/game.dat"), std::string::npos);

  // Gone: the file removed under the running server is reported, not recreated empty.
  std::filesystem::path file = proc.DbUrl().substr(7);
  // Moved, not deleted, so that it can be put back and the same data checked afterwards.
  std::filesystem::rename(file, file.string() + ".moved");
  Reply gone = http.Get("/v1/me", token);
  EXPECT_EQ(gone.status, 503);
  // SQLite by default creates a missing file on opening; an empty database here would make every
  // player unknown instead of reporting a fault.
  EXPECT_FALSE(std::filesystem::exists(file));
  std::filesystem::rename(file.string() + ".moved", file);
  EXPECT_EQ(http.Get("/v1/me", token).body["best"], 1000);
}
