// A plain web request (libcurl natively, the browser's fetch on the web page)
// and the device's network reachability. Requests run in the background and
// are polled by the service pump; nothing blocks a frame.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace sg::platform::net {

enum class Reachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };
Reachability InternetReachability();
// Tests: what InternetReachability reports (empty: the device's own answer).
void OverrideReachability(std::optional<Reachability> r);

class WebRequest {
 public:
  // Starts a GET. The request gives up on its own after `limitSeconds` (a safety net; callers
  // usually abandon it sooner).
  static std::shared_ptr<WebRequest> Get(const std::string& url, double limitSeconds = 30);
  ~WebRequest();
  bool isDone() const { return done_; }
  // Empty when the request succeeded (any HTTP answer below 400).
  const std::string& error() const { return error_; }
  long responseCode() const { return code_; }
  // Stops waiting: the request is dropped and reports done with the error "Request aborted".
  void Abort();

  struct Impl;
  // Internal: the platform's completion paths.
  void OnFinished(bool ok, int status);
  static void PollAll();

 private:
  WebRequest() = default;
  void Release();
  bool done_ = false;
  std::string error_;
  long code_ = 0;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sg::platform::net
