/*
 * Writes UTC-stamped lines to stderr unless the process-wide quiet flag is set.
 */
#include "service/Log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace sgs {
namespace {
std::atomic<bool> quiet{false};
}

void SetLogQuiet(bool q) { quiet = q; }

void LogLine(LogLevel level, const std::string& text) {
  if (quiet) return;
  static std::mutex mutex;
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
  const char* tag = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
  // Only the write is serialised: the stamp is built in locals before the lock, so lines from two
  // threads can come out slightly out of time order.
  std::lock_guard<std::mutex> lock(mutex);
  std::fprintf(stderr, "%s.%03dZ %s %s\n", stamp, ms, tag, text.c_str());
  std::fflush(stderr);
}

}  // namespace sgs
