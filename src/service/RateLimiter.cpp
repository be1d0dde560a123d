#include "service/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace sgs {

bool RateLimiter::Allow(const std::string& key, double now, double& retryAfter) {
  retryAfter = 0;
  if (rate_ <= 0) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = buckets_.find(key);
  if (it == buckets_.end()) {
    if (buckets_.size() >= maxKeys_) Prune(now);
    it = buckets_.emplace(key, Bucket{burst_, now}).first;
  }
  Bucket& b = it->second;
  b.tokens = std::min(burst_, b.tokens + (now - b.at) * rate_);
  b.at = now;
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return true;
  }
  retryAfter = (1 - b.tokens) / rate_;
  return false;
}

void RateLimiter::Prune(double now) {
  // Buckets that have filled up again carry no history worth keeping.
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    if (it->second.tokens + (now - it->second.at) * rate_ >= burst_)
      it = buckets_.erase(it);
    else
      ++it;
  }
  // Still full: a flood of distinct keys; start over rather than grow without bound.
  if (buckets_.size() >= maxKeys_) buckets_.clear();
}

}  // namespace sgs
