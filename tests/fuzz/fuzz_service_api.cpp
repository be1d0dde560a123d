// The service's request handling on arbitrary input, on a real SQLite store:
// no crash, no sanitizer report, every answer a known status with a JSON
// error body, and the rules keep their promises on whatever they accept.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "service/Api.h"
#include "service/Auth.h"
#include "service/Log.h"
#include "service/Rules.h"

namespace {

// Set once in LLVMFuzzerInitialize and kept for the whole run, so what one input stores is still
// there for the next, and a failure may depend on earlier inputs. api works on *store, so store
// must outlive it.
sgs::Store* store = nullptr;
sgs::Api* api = nullptr;
std::string token;
std::string dbFile;

// The first input byte modulo the 14 entries picks the route: byte 20 gives index 6, GET
// /v1/leaderboard/top. Inserting or reordering entries changes what saved inputs exercise.
const std::pair<const char*, const char*> kRoutes[] = {
    {"POST", "/v1/players"},       {"GET", "/v1/me"},
    {"PUT", "/v1/me/name"},        {"GET", "/v1/achievements"},
    {"POST", "/v1/achievements"},  {"POST", "/v1/scores"},
    {"GET", "/v1/leaderboard/top"}, {"GET", "/v1/leaderboard/around"},
    {"GET", "/v1/saves/game.dat"}, {"PUT", "/v1/saves/game.dat"},
    {"OPTIONS", "/v1/scores"},     {"DELETE", "/v1/me"},
    {"PUT", "/v1/saves/x"},        {"GET", "/v1/health"},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sgs::SetLogQuiet(true);
  // /dev/shm is held in memory, which spares the disk. The process id keeps fuzzers running side
  // by side off each other's database.
  std::filesystem::path dir = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  dbFile = (dir / ("skyglide-fuzz-" + std::to_string(::getpid()) + ".db")).string();
  // "-wal" and "-shm" are SQLite's side files. The handler is registered after dbFile was
  // constructed, so it runs before that string is destroyed.
  std::atexit([] {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((dbFile + suffix).c_str());
  });
  store = new sgs::Store(sgs::OpenSqlite(dbFile, 64 * 1024 * 1024));
  store->Migrate();
  sgs::ApiSettings settings;
  // All inputs share one address and mostly one token; a limit in force would answer 429 before
  // the handlers are reached.
  settings.ratePerAddress = settings.ratePerToken = settings.createsPerMinute = 0;
  settings.allowedOrigin = "https://page.example";
  api = new sgs::Api(*store, settings);
  sgs::ApiResponse r = api->Handle({"POST", "/v1/players", {}, "", "", "{}", "127.0.0.1"});
  token = nlohmann::json::parse(r.body)["token"];
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two bytes are selectors, and size - 2 would wrap around on anything shorter.
  if (size < 2) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);

  // The rules alone: what they accept must be what they promise.
  std::string why;
  if (std::optional<std::string> name = sgs::CleanDisplayName(rest, why)) {
    if (name->empty() || name->front() == ' ' || name->back() == ' ' || name->find("  ") != std::string::npos)
      std::abort();
    for (unsigned char c : *name)
      if (c < 0x20 || c == 0x7F) std::abort();
    std::string again;
    if (sgs::CleanDisplayName(*name, again) != name) std::abort();  // cleaning is idempotent
  }
  if (sgs::LooksLikeEncryptedSave(rest, why) && (rest.size() % 4 != 0 || rest.size() > sgs::kMaxSaveChars)) std::abort();
  if (auto t = sgs::BearerToken(rest); t && t->size() != 64) std::abort();

  // The whole request path: route and token from the first two bytes, the rest as body or query.
  const auto& [method, path] = kRoutes[data[0] % std::size(kRoutes)];
  sgs::ApiRequest req;
  req.method = method;
  req.path = path;
  req.remoteAddr = "127.0.0.1";
  // The low two bits choose the caller: the known player, raw input as the header, a well-formed
  // token nobody owns, or no header.
  switch (data[1] % 4) {
    case 0: req.authorization = "Bearer " + token; break;
    case 1: req.authorization = rest.substr(0, 80); break;
    case 2: req.authorization = "Bearer " + sgs::NewToken(); break;
    default: break;
  }
  // Value 5 gives the raw header (5 % 4 = 1) and, with bit 4 set and bit 8 clear, the foreign
  // origin.
  if (data[1] & 4) req.origin = (data[1] & 8) ? "https://page.example" : "https://other.example";
  if (std::string(method) == "GET") {
    req.query["n"] = rest.substr(0, 8);
    req.query["k"] = rest.substr(0, 8);
  } else {
    req.body = rest;
  }
  sgs::ApiResponse res = api->Handle(req);
  static const int kKnown[] = {200, 201, 204, 400, 401, 403, 404, 405, 413, 422, 429, 503, 507};
  // 500 is not in the list, so an unexpected internal failure counts as a finding.
  if (std::find(std::begin(kKnown), std::end(kKnown), res.status) == std::end(kKnown)) std::abort();
  if (res.status >= 400) {
    // With false as the last argument a malformed body yields a discarded value instead of an
    // exception, and is_object() then fails.
    nlohmann::json j = nlohmann::json::parse(res.body, nullptr, false);
    if (!j.is_object() || !j.contains("error") || !j.contains("message")) std::abort();
  }
  return 0;
}
