#include "platform/services/analytics.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/files.h"
#include "platform/services/service_log.h"

namespace sg::platform::analytics {

namespace {
// The last events sent, in slots made once and written over in turn: recording an event
// reuses a slot's strings (no allocation in a run's frames).
constexpr size_t kKeep = 512;

struct State {
  std::string path;
  std::string rotated;  // where a full file moves: "analytics.1.jsonl"
  long long rotateBytes = 1 << 20;
  std::string session;
  long long seq = 0;
  bool failing = false;  // the last write failed: reported once until one succeeds
  bool written = false;
  std::vector<SentEvent> slots;
  size_t count = 0, next = 0;
  std::string line;
  std::vector<SentEvent> sent;  // Sent(): the slots in order
};
State& S() {
  static State s;
  return s;
}

void Prepare(State& s) {
  if (!s.slots.empty()) return;
  s.slots.resize(kKeep);
  for (SentEvent& e : s.slots) {
    e.sdk.reserve(16);
    e.name.reserve(48);
  }
  s.line.reserve(1024);
}

std::string NewSessionId() {
  std::random_device rd;
  std::mt19937_64 gen((static_cast<unsigned long long>(rd()) << 32) ^ rd() ^
                      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(gen()));
  return buf;
}

// Into `buf` (at least 32 bytes): "2026-01-02T03:04:05.678Z".
std::string_view UtcStamp(char* buf, size_t size) {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  int n = std::snprintf(buf, size, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                        tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return {buf, n > 0 ? std::min(static_cast<size_t>(n), size - 1) : 0};
}

// A JSON string as the JSON library writes it: printable ASCII without quotes or
// backslashes is copied; anything else (escapes, UTF-8 checks) goes through the library.
void AppendString(std::string& out, std::string_view v) {
  bool plain = std::all_of(v.begin(), v.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
  if (plain) {
    out += '"';
    out += v;
    out += '"';
    return;
  }
  out += nlohmann::json(std::string(v)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
void AppendValue(std::string& out, const std::string& v) { AppendString(out, v); }
void AppendValue(std::string& out, long long v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}
void AppendValue(std::string& out, double v) {
  out += nlohmann::json(v).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The outcome of a line's append (on the frame, once the writer has done it).
void Appended(void*, const WriteResult& r) {
  State& s = S();
  if (r.path != s.path) return;  // a file set before the one in use now
  if (!r.ok) {
    if (!s.failing)
      services::ServiceLog(services::LogLevel::Warning,
                           "analytics: " + s.path + ": " + r.error + "; events are kept in memory only until it works again");
    s.failing = true;
    return;
  }
  if (s.failing) services::ServiceLog(services::LogLevel::Info, "analytics: " + s.path + " is written again");
  s.failing = false;
  s.written = true;
}

// Past the limit the file moves aside (one older file is kept) and a new one begins. Plain
// descriptors rather than fstream (in the writer): iostreams would bring the whole of
// std::locale into the page, and stdio would take a buffer from the heap for every line.
void Append(const std::string& line) {
  State& s = S();
  if (s.path.empty()) return;
  AppendFileLater(s.path, line, s.rotateBytes, s.rotated, &Appended, nullptr);
}

void Send(std::string_view sdk, const std::string& name, const std::vector<Parameter>& params) {
  State& s = S();
  Prepare(s);
  // The line's keys in a fixed, readable order, written by hand: an ordered JSON type of its
  // own would be a second copy of the JSON code in the page. A repeated name keeps its first
  // place and its last value.
  std::string& line = s.line;
  char stamp[40];
  line.assign("{\"ts\":");
  AppendString(line, UtcStamp(stamp, sizeof stamp));
  line += ",\"session\":";
  AppendString(line, s.session);
  line += ",\"seq\":";
  AppendValue(line, ++s.seq);
  line += ",\"sdk\":";
  AppendString(line, sdk);
  line += ",\"event\":";
  AppendString(line, name);
  line += ",\"params\":{";
  bool first = true;
  for (size_t i = 0; i < params.size(); ++i) {
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j) seen = params[j].name == params[i].name;
    if (seen) continue;
    size_t last = i;
    for (size_t k = i + 1; k < params.size(); ++k)
      if (params[k].name == params[i].name) last = k;
    if (!first) line += ',';
    first = false;
    AppendString(line, params[i].name);
    line += ':';
    std::visit([&](const auto& x) { AppendValue(line, x); }, params[last].value);
  }
  line += "}}\n";
  Append(line);
  SentEvent& e = s.slots[s.next];
  s.next = (s.next + 1) % s.slots.size();
  s.count = std::min(s.count + 1, s.slots.size());
  e.sdk.assign(sdk);
  e.name.assign(name);
  e.params.resize(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    e.params[i].name.assign(params[i].name);
    e.params[i].value = params[i].value;
  }
}
}  // namespace

void SetLogFile(std::string path, long long rotateBytes) {
  State& s = S();
  s.path = std::move(path);
  s.rotated = s.path.size() > 6 ? s.path.substr(0, s.path.size() - 6) + ".1.jsonl" : std::string();
  s.rotateBytes = rotateBytes;
  s.session = NewSessionId();
  s.seq = 0;
  s.failing = false;
  Prepare(s);
}
const std::string& LogFile() { return S().path; }
const std::string& SessionId() {
  if (S().session.empty()) S().session = NewSessionId();
  return S().session;
}

void LogEvent(const std::string& name) { Send("analytics", name, {}); }
void LogEvent(const std::string& name, const std::string& paramName, const std::string& paramValue) {
  Send("analytics", name, {{paramName, paramValue}});
}
void LogEvent(const std::string& name, const std::string& paramName, long long paramValue) {
  Send("analytics", name, {{paramName, paramValue}});
}
void LogEvent(const std::string& name, const std::vector<Parameter>& params) { Send("analytics", name, params); }
void SetCurrentScreen(const std::string& screenName, const std::string& screenClass) {
  Send("screen", screenName, {{"screen_class", screenClass}});
}

void ConfigureAttribution(bool startManually, const std::string& environment) {
  services::ServiceLog(services::LogLevel::Info, std::string("attribution: ") +
                                                     (startManually ? "manual start" : "automatic start") + ", " +
                                                     environment);
}
void TrackAttributionEvent(const std::string& token) { Send("attribution", token, {}); }

const std::vector<SentEvent>& Sent() {
  State& s = S();
  s.sent.clear();
  for (size_t i = 0; i < s.count; ++i) s.sent.push_back(s.slots[(s.next + s.slots.size() - s.count + i) % s.slots.size()]);
  return s.sent;
}
void ClearSent() {
  S().count = 0;
  S().next = 0;
}
bool TakeWritten() {
  bool w = S().written;
  S().written = false;
  return w;
}

}  // namespace sg::platform::analytics
