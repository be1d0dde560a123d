// The service's requests and answers, independent of the HTTP library: the
// server hands each request here, and the fuzz target and tests can too.
//
//   POST /v1/players                 a new anonymous player: its token, once
//   GET  /v1/me                      sign in with the token: id, name, best
//   PUT  /v1/me/name                 {"name"}
//   GET  /v1/achievements            the player's unlocks
//   POST /v1/achievements            {"id", "progress"}
//   DELETE /v1/achievements          the player's own achievements back to locked
//   POST /v1/scores                  {"distance", "playTime"}: best distance of a run
//   GET  /v1/leaderboard/top?n=      the first n rows (1..100)
//   GET  /v1/leaderboard/around?k=   the player's row and k either side (0..25)
//   GET  /v1/saves/game.dat          the saved game and its summary
//   PUT  /v1/saves/game.dat          {"data", "playedTime", "avatar", "gems", "baseVersion"}
//   GET  /v1/health                  for load balancers; no token
//
// Every call but the first two carries "Authorization: Bearer <token>".
// Errors are {"error": code, "message": text} with a fitting HTTP status.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "service/RateLimiter.h"
#include "service/Rules.h"
#include "service/Store.h"

namespace sgs {

struct ApiRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> query;
  std::string authorization;
  std::string origin;
  std::string body;
  std::string remoteAddr;
};

struct ApiResponse {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct ApiSettings {
  std::string allowedOrigin;  // the page's origin for CORS; empty: no cross-origin caller
  Plausibility plausibility;
  double ratePerAddress = 50, burstPerAddress = 100;
  double ratePerToken = 10, burstPerToken = 30;
  double createsPerMinute = 10;  // new players per address
  bool accessLog = false;
};

class Api {
 public:
  using Clock = std::function<double()>;  // seconds, for the rate limits
  Api(Store& store, ApiSettings settings, Clock clock = nullptr);
  // Never throws: every failure is an answer with a status and a log line.
  ApiResponse Handle(const ApiRequest& req);

 private:
  ApiResponse Route(const ApiRequest& req);
  double Now() const;

  Store& store_;
  ApiSettings settings_;
  Clock clock_;
  RateLimiter perAddress_, perToken_, creates_;
};

// Milliseconds since the epoch: the order of equal distances on the leaderboard.
int64_t WallMillis();

}  // namespace sgs
