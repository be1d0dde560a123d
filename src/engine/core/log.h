// Engine log: three levels, stderr plus a log file in the data folder, and
// capture for tests. Lines carry their subsystem where the caller gives one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sg {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

struct LogLine {
  LogLevel level;
  std::string text;
};

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);

// Also appends every line to this file (empty path: none). Past `maxBytes` the file is
// renamed to "<path>.1" (replacing the one before) and a new one begun, so the folder holds
// at most about twice that.
inline constexpr long kDefaultMaxFileBytes = 1L << 20;
void SetFile(const std::string& path, long maxBytes = kDefaultMaxFileBytes);
// Silences stderr (tests turn it off to keep their output short).
void SetEchoToStderr(bool on);
// True in debug builds: some lookups log their misses only there.
bool IsDebugBuild();

// Collects the lines written while it lives (nested captures all receive them).
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  const std::vector<LogLine>& lines() const { return lines_; }
  bool Contains(std::string_view text) const;
  bool Contains(LogLevel level, std::string_view text) const;
  int Count(std::string_view text) const;
  void Clear() { lines_.clear(); }

 private:
  friend void Write(LogLevel, std::string_view);
  std::vector<LogLine> lines_;
};
}  // namespace Log

}  // namespace sg
