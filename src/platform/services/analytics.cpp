#include "platform/services/analytics.h"

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <random>
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/services/service_log.h"

namespace sg::platform::analytics {

namespace {
struct State {
  std::string path;
  long long rotateBytes = 1 << 20;
  std::string session;
  long long seq = 0;
  bool failing = false;  // the last write failed: reported once until one succeeds
  bool written = false;
  std::vector<SentEvent> sent;
};
State& S() {
  static State s;
  return s;
}

std::string NewSessionId() {
  std::random_device rd;
  std::mt19937_64 gen((static_cast<unsigned long long>(rd()) << 32) ^ rd() ^
                      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(gen()));
  return buf;
}

std::string UtcStamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return buf;
}

void Append(const std::string& line) {
  State& s = S();
  if (s.path.empty()) return;
  std::string error;
  // Past the limit the file moves aside (one older file is kept) and a new one begins.
  // stdio rather than fstream: iostreams would bring the whole of std::locale into the page.
  // Only a regular file is measured: a folder in its place opens too and reports a size of
  // LLONG_MAX; it is left for the write below to fail on.
  struct stat st {};
  if (::stat(s.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    auto size = static_cast<long long>(st.st_size);
    if (size > s.rotateBytes - static_cast<long long>(line.size())) {
      std::string old = s.path.substr(0, s.path.size() - 6) + ".1.jsonl";
      RemoveFile(old);
      if (!RenameFile(s.path, old)) error = "cannot move it aside to " + old;
    }
  }
  if (error.empty()) {
    std::FILE* out = std::fopen(s.path.c_str(), "ab");
    bool ok = out && std::fwrite(line.data(), 1, line.size(), out) == line.size();
    if (out && std::fclose(out) != 0) ok = false;
    if (!ok) error = "cannot write";
  }
  if (!error.empty()) {
    if (!s.failing)
      services::ServiceLog(services::LogLevel::Warning,
                           "analytics: " + s.path + ": " + error + "; events are kept in memory only until it works again");
    s.failing = true;
    return;
  }
  if (s.failing) services::ServiceLog(services::LogLevel::Info, "analytics: " + s.path + " is written again");
  s.failing = false;
  s.written = true;
}

void Send(const std::string& sdk, const std::string& name, std::vector<Parameter> params) {
  State& s = S();
  // The line's keys in a fixed, readable order, written by hand: an ordered JSON type of its
  // own would be a second copy of the JSON code in the page.
  auto value = [](const nlohmann::json& v) { return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); };
  std::vector<std::pair<std::string, std::string>> fields;  // a repeated name keeps its first place
  for (const Parameter& param : params) {
    std::string v = std::visit([&](const auto& x) { return value(x); }, param.value);
    auto same = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == param.name; });
    if (same != fields.end())
      same->second = std::move(v);
    else
      fields.emplace_back(param.name, std::move(v));
  }
  std::string line = "{\"ts\":" + value(UtcStamp()) + ",\"session\":" + value(s.session) +
                     ",\"seq\":" + std::to_string(++s.seq) + ",\"sdk\":" + value(sdk) + ",\"event\":" + value(name) +
                     ",\"params\":{";
  for (size_t i = 0; i < fields.size(); ++i)
    line += (i ? "," : "") + value(fields[i].first) + ":" + fields[i].second;
  line += "}}\n";
  Append(line);
  if (s.sent.size() >= 20000) s.sent.erase(s.sent.begin(), s.sent.begin() + 10000);
  s.sent.push_back({sdk, name, std::move(params)});
}
}  // namespace

void SetLogFile(std::string path, long long rotateBytes) {
  State& s = S();
  s.path = std::move(path);
  s.rotateBytes = rotateBytes;
  s.session = NewSessionId();
  s.seq = 0;
  s.failing = false;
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

const std::vector<SentEvent>& Sent() { return S().sent; }
void ClearSent() { S().sent.clear(); }
bool TakeWritten() {
  bool w = S().written;
  S().written = false;
  return w;
}

}  // namespace sg::platform::analytics
