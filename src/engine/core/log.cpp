/*
 * Sends each log line to stderr, to the log file and to every live Capture, all from Write. The
 * file is reached in one of two ways: through the shared background writer when there is one,
 * which is given the size limit and the rotated name, or directly, with the size counted here and
 * Rotate called past the limit. SetFile switches files and sets the path and limit both ways use.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

#include "platform/file_writer.h"

namespace sg::Log {

namespace {
struct State {
  std::vector<Capture*> captures;
  std::FILE* file = nullptr;
  std::string path;
  std::string rotated;  // "<path>.1"
  std::string line;     // one line's text for the background writer, reused
  long maxBytes = kDefaultMaxFileBytes;
  long bytes = 0;  // in the current file
  bool echo = true;
};
// Built on first use, so logging also works from the constructors of other static objects.
State& state() {
  static State s;
  return s;
}
const char* LevelName(LogLevel l) {
  switch (l) {
    case LogLevel::Info: return "I";
    case LogLevel::Warning: return "W";
    case LogLevel::Error: return "E";
  }
  return "?";
}
void Open(State& s) {
  s.file = s.path.empty() ? nullptr : std::fopen(s.path.c_str(), "a");
  s.bytes = 0;
  // The file is opened for appending, so what it already holds counts towards the limit; ftell's
  // -1 on failure becomes 0.
  if (s.file && std::fseek(s.file, 0, SEEK_END) == 0) s.bytes = std::max(0L, std::ftell(s.file));
}

void Rotate(State& s) {
  std::fclose(s.file);
  std::string old = s.path + ".1";
  // On Windows rename fails when the target exists, so the older file is removed first.
  std::remove(old.c_str());
  std::rename(s.path.c_str(), old.c_str());
  Open(s);
}
}  // namespace

void Write(LogLevel level, std::string_view text) {
  State& s = state();
  if (s.echo) std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
  // An open file also serves as the sign that a log file is set, even when the writer does the
  // appending.
  platform::FileWriter* writer = s.file ? platform::FileWriter::Shared() : nullptr;
  if (writer) {
    // Natively the line leaves the frame: the engine's writer appends it (and moves a full
    // file aside) in the order written.
    char head[4] = {'[', LevelName(level)[0], ']', ' '};
    s.line.clear();
    s.line.append(head, sizeof head);
    s.line.append(text.data(), text.size());
    s.line.push_back('\n');
    writer->Append(s.path, s.line, s.maxBytes, s.rotated);
  } else if (s.file) {
    int n = std::fprintf(s.file, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
    // Flushed per line, so the last lines are in the file if the program crashes.
    std::fflush(s.file);
    if (n > 0) s.bytes += n;
    // Checked after the write, so a line is never split and the file may pass the limit by that
    // line.
    if (s.bytes > s.maxBytes) Rotate(s);
  }
  // Copied, because the caller's text need not outlive this call.
  for (Capture* c : s.captures) c->lines_.push_back({level, std::string(text)});
}

void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }

void SetFile(const std::string& path, long maxBytes) {
  State& s = state();
  if (s.file) std::fclose(s.file);
  // Whatever the writer still holds for the old file goes first.
  if (platform::FileWriter* w = platform::FileWriter::Shared()) w->FlushFile(s.path);
  // Set only after the flush above, which needs the old path.
  s.path = path;
  s.rotated = path.empty() ? std::string() : path + ".1";
  s.maxBytes = maxBytes;
  s.line.reserve(1024);
  Open(s);
}

void SetEchoToStderr(bool on) { state().echo = on; }

bool IsDebugBuild() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}

// Registers this object's address, which the destructor takes out again; captures may end in any
// order.
Capture::Capture() { state().captures.push_back(this); }
Capture::~Capture() {
  auto& v = state().captures;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}
bool Capture::Contains(std::string_view text) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; });
}
bool Capture::Contains(LogLevel level, std::string_view text) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.level == level && l.text == text; });
}
int Capture::Count(std::string_view text) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; }));
}

}  // namespace sg::Log
