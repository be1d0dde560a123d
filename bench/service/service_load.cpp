// Load test of skyglide-service on the loopback: N simulated players, each a
// thread with its own connection, play for T seconds: sign in, post runs,
// write and read the saved game, read the leaderboard around them and the top.
// Prints requests per second and latency percentiles per call and overall.
//
//   service_load --url http://127.0.0.1:8163 [--players N] [--seconds T]
// Bounded: at most 200 players and 120 seconds, and only a loopback address.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Measures how an HTTP service answers under parallel load. Each player thread creates an account,
// then repeats a fixed round of seven calls until a shared end time, collecting times and error
// counts per call name in a map of its own. When its rounds are over it adds that map to the
// shared one under a mutex. Only after joining the threads does main read the shared map, reduce
// the times to percentiles and print them.
struct Samples {
  std::vector<double> ms;
  int errors = 0;
};

// Takes the sample at rank p * size by partial sorting, so it reorders the caller's vector. The
// index is capped at the last element: ten samples at 0.99 give index 9, the largest, and four at
// 0.50 give index 2.
double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(i), v.end());
  return v[i];
}

// 48 bytes of cipher-looking Base64 grown to a save of the game's usual size (about 6 KB).
std::string SaveText() {
  std::string block = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v";
  // The block is 64 characters without padding, so whole copies joined together stay valid Base64.
  // The loop stops at 94 copies, 6016 characters.
  std::string out;
  while (out.size() < 6000) out += block;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.1";
  int port = 8163, players = 50;
  double seconds = 10;
  // Arguments are read as flag and value pairs. An unknown flag is skipped together with its
  // value, and a last flag without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--port")) port = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--players")) players = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
  }
  // atoi turns text that is not a number into 0, which becomes one player here.
  players = std::clamp(players, 1, 200);
  seconds = std::clamp(seconds, 1.0, 120.0);

  const std::string save = SaveText();
  std::mutex mutex;
  std::map<std::string, Samples> byCall;
  std::atomic<long> total{0};
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);

  std::vector<std::thread> threads;
  for (int p = 0; p < players; ++p) {
    // p is copied because the loop goes on changing it. The rest is held by reference, which works
    // because main joins the threads before those locals go away.
    threads.emplace_back([&, p] {
      httplib::Client c(host, port);
      c.set_keep_alive(true);
      c.set_tcp_nodelay(true);
      c.set_read_timeout(10);
      std::map<std::string, Samples> mine;
      auto timed = [&](const char* name, auto&& call) -> httplib::Result {
        auto t0 = Clock::now();
        httplib::Result r = call();
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        Samples& s = mine[name];
        // Failed calls are timed too, so a timeout shows up in the percentiles as well as in the
        // error count.
        s.ms.push_back(ms);
        if (!r || r->status >= 400) ++s.errors;
        return r;
      };
      httplib::Result created = timed("create", [&] { return c.Post("/v1/players", "{}", "application/json"); });
      if (!created || created->status != 201) return;
      std::string token = json::parse(created->body)["token"];
      httplib::Headers auth = {{"Authorization", "Bearer " + token}};
      timed("name", [&] {
        return c.Put("/v1/me/name", auth, json{{"name", "Player " + std::to_string(p)}}.dump(), "application/json");
      });
      // The service's last accepted version goes back as baseVersion with the next save. It starts
      // at 0 and moves on only after a 200.
      int64_t version = 0, run = 0;
      // The clock is checked only between rounds, so a round begun just before the end still makes
      // all its calls.
      while (Clock::now() < end) {
        ++run;
        timed("me", [&] { return c.Get("/v1/me", auth); });
        timed("score", [&] {
          // Distances grow with every round: player 7 in round 3 posts 307 with a play time of 63.
          return c.Post("/v1/scores", auth, json{{"distance", 100 * run + p}, {"playTime", 60.0 + static_cast<double>(run)}}.dump(),
                        "application/json");
        });
        timed("achievement", [&] {
          return c.Post("/v1/achievements", auth, json{{"id", "CgkI_distance_1000"}, {"progress", 100}}.dump(),
                        "application/json");
        });
        httplib::Result w = timed("save_put", [&] {
          return c.Put("/v1/saves/game.dat", auth,
                       json{{"data", save}, {"playedTime", run * 60}, {"avatar", 3}, {"gems", run}, {"baseVersion", version}}
                           .dump(),
                       "application/json");
        });
        if (w && w->status == 200) version = json::parse(w->body)["version"];
        timed("save_get", [&] { return c.Get("/v1/saves/game.dat", auth); });
        timed("around", [&] { return c.Get("/v1/leaderboard/around?k=5", auth); });
        timed("top", [&] { return c.Get("/v1/leaderboard/top?n=10", auth); });
      }
      // Merging once per thread, after its last call, keeps waiting for the lock out of the
      // measured times.
      std::lock_guard<std::mutex> lock(mutex);
      for (auto& [k, s] : mine) {
        Samples& all = byCall[k];
        all.ms.insert(all.ms.end(), s.ms.begin(), s.ms.end());
        all.errors += s.errors;
        total += static_cast<long>(s.ms.size());
      }
    });
  }
  for (auto& t : threads) t.join();
  // Taken after the joins, so the request rate also covers the rounds that ran past the end time.
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<double> everything;
  int errors = 0;
  std::printf("%-12s %8s %8s %8s %8s %6s\n", "call", "count", "p50 ms", "p99 ms", "max ms", "errors");
  for (auto& [k, s] : byCall) {
    // The overall percentiles come from the pooled samples, since percentiles of single calls
    // cannot be averaged into one.
    everything.insert(everything.end(), s.ms.begin(), s.ms.end());
    errors += s.errors;
    double mx = s.ms.empty() ? 0 : *std::max_element(s.ms.begin(), s.ms.end());
    std::printf("%-12s %8zu %8.2f %8.2f %8.2f %6d\n", k.c_str(), s.ms.size(), Percentile(s.ms, 0.50),
                Percentile(s.ms, 0.99), mx, s.errors);
  }
  std::printf("players=%d seconds=%.1f requests=%ld requests/s=%.0f p50_ms=%.2f p99_ms=%.2f errors=%d cores=%u\n",
              players, elapsed, total.load(), static_cast<double>(total.load()) / elapsed,
              Percentile(everything, 0.50), Percentile(everything, 0.99), errors, std::thread::hardware_concurrency());
  return errors == 0 ? 0 : 1;
}
