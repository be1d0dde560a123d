// skyglide-service: the online leaderboard, achievements and saved games
// shared by every device of a player. See Api.h for the calls.
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "service/Api.h"
#include "service/Log.h"
#include "service/Options.h"

using namespace sgs;

namespace {

ApiRequest ToApi(const httplib::Request& r, const Options& o) {
  ApiRequest a;
  a.method = r.method;
  a.path = r.path;
  for (const auto& [k, v] : r.params) a.query.emplace(k, v);
  a.authorization = r.get_header_value("Authorization");
  a.origin = r.get_header_value("Origin");
  a.body = r.body;
  a.remoteAddr = r.remote_addr;
  if (!o.trustedProxy.empty() && r.remote_addr == o.trustedProxy && r.has_header("X-Forwarded-For")) {
    // The proxy appends the address it saw: the last entry is the only one it vouches for.
    std::string xff = r.get_header_value("X-Forwarded-For");
    size_t comma = xff.rfind(',');
    std::string last = comma == std::string::npos ? xff : xff.substr(comma + 1);
    while (!last.empty() && last.front() == ' ') last.erase(0, 1);
    if (!last.empty()) a.remoteAddr = last;
  }
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  bool help = false;
  std::optional<Options> opt = ParseOptions(argc, argv, error, help);
  if (help) {
    std::fputs(Usage(), stdout);
    return 0;
  }
  if (!opt) {
    std::fprintf(stderr, "skyglide-service: %s\n%s", error.c_str(), Usage());
    return 2;
  }
  Options& o = *opt;

  std::unique_ptr<Store> store;
  int schema = 0;
  try {
    store = std::make_unique<Store>(OpenDatabase({o.db, o.sqliteMaxMb * 1024 * 1024}));
    schema = store->Migrate();
  } catch (const std::exception& e) {
    LogLine(LogLevel::Error, std::string("cannot start: ") + e.what());
    return 1;
  }
  Api api(*store, o.api);

  // SIGINT/SIGTERM stop the server from a thread of its own (stop() is not for signal handlers).
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  httplib::Server svr;
  int threads = o.threads;
  svr.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  svr.set_payload_max_length(o.maxBody);
  svr.set_read_timeout(5);
  svr.set_write_timeout(5);
  // Each open connection holds a worker while it lives: a short keep-alive and a
  // cap on requests per connection let many devices share few workers.
  svr.set_keep_alive_max_count(100);
  svr.set_keep_alive_timeout(2);
  // Answers are small: send them at once rather than wait for the client's ACK.
  svr.set_tcp_nodelay(true);
  svr.set_default_headers({{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}});

  auto handler = [&](const httplib::Request& req, httplib::Response& res) {
    ApiResponse a = api.Handle(ToApi(req, o));
    res.status = a.status;
    for (const auto& [k, v] : a.headers) res.set_header(k, v);
    if (!a.body.empty()) res.set_content(a.body, "application/json");
  };
  // Every method and path reaches the API, which answers 404/405 itself.
  svr.Get(".*", handler);
  svr.Post(".*", handler);
  svr.Put(".*", handler);
  svr.Delete(".*", handler);
  svr.Patch(".*", handler);
  svr.Options(".*", handler);
  // Answers the HTTP library gives by itself (a body over the limit, a request it cannot read).
  svr.set_error_handler(httplib::Server::HandlerWithResponse([&](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    std::string msg = res.status == 413 ? "the request body is larger than " + std::to_string(o.maxBody) + " bytes"
                                        : "the request could not be read (a POST or PUT needs a Content-Length)";
    LogLine(LogLevel::Warning, std::to_string(res.status) + " " + req.method + " " + req.path + " from " +
                                   req.remote_addr + ": " + msg);
    res.set_content("{\"error\":\"" + std::string(res.status == 413 ? "too_large" : "bad_request") +
                        "\",\"message\":\"" + msg + "\"}",
                    "application/json");
    return httplib::Server::HandlerResponse::Handled;
  }));
  svr.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
    LogLine(LogLevel::Error, "500 " + req.method + " " + req.path + ": exception outside the request handler");
    res.status = 500;
    res.set_content("{\"error\":\"internal\",\"message\":\"the service failed on this request\"}", "application/json");
  });

  if (!svr.bind_to_port(o.host, o.port)) {
    LogLine(LogLevel::Error, "cannot listen on " + o.host + ":" + std::to_string(o.port) + " (in use or not allowed)");
    return 1;
  }
  std::atomic<bool> signalled{false};
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    signalled = true;
    LogLine(LogLevel::Info, "stopping on signal " + std::to_string(sig));
    svr.stop();
  });
  LogLine(LogLevel::Info, "skyglide-service listening on " + o.host + ":" + std::to_string(o.port) + " (" +
                              store->Engine() + ", schema " + std::to_string(schema) + ")");
  bool ok = svr.listen_after_bind();
  // listen ended without a signal (the socket failed): wake the stopper so it can be joined.
  if (!signalled) pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  LogLine(LogLevel::Info, "stopped");
  return ok ? 0 : 1;
}
