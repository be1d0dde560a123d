// Small JSON-over-HTTP requests that never block the frame: libcurl's multi
// interface natively, the browser's fetch on the web. Answers are handed out
// by Poll(), which the owner calls once per frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sg::platform {

struct HttpReply {
  int status = 0;        // 0: no HTTP answer (offline, refused, timed out)
  bool timedOut = false;
  std::string body;
  std::string error;     // why there was no answer
};

struct HttpCall {
  std::string method = "GET";
  std::string url;
  std::string body;        // sent as application/json
  std::string bearer;      // the Authorization token, when set
  double timeoutSeconds = 8;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Starts the call; `done` runs from a later Poll(), exactly once.
  virtual void Send(const HttpCall& call, std::function<void(const HttpReply&)> done) = 0;
  // Delivers finished calls.
  virtual void Poll() = 0;
  virtual int InFlight() const = 0;
};

// libcurl natively, fetch on the web. Destroying it drops the calls under way
// without running their completions.
std::unique_ptr<HttpClient> CreateHttpClient();

}  // namespace sg::platform
