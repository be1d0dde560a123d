// Token buckets per key ("a:" address, "t:" token, "c:" player creation):
// `rate` requests a second on average with bursts of `burst`. Kept in this
// process only; behind a load balancer each instance limits on its own.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace sgs {

class RateLimiter {
 public:
  // rate <= 0 switches the limit off.
  RateLimiter(double rate, double burst, size_t maxKeys = 100000) : rate_(rate), burst_(burst), maxKeys_(maxKeys) {}
  // True when the request may go ahead; otherwise `retryAfter` seconds until it may.
  bool Allow(const std::string& key, double now, double& retryAfter);

 private:
  struct Bucket {
    double tokens;
    double at;
  };
  void Prune(double now);

  double rate_, burst_;
  size_t maxKeys_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace sgs
