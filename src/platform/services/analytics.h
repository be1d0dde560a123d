// The stand-in of the analytics and attribution SDKs: every event is
// appended as one JSON line to a file in the data folder ("analytics.jsonl",
// moved aside to "analytics.1.jsonl" past a size limit). On the web page the
// data folder lives in IndexedDB, so the events are kept there too.
//
// A line: {"ts":"2026-01-02T03:04:05.678Z","session":"9f3a…","seq":7,
//          "sdk":"analytics","event":"RewardADImpression","params":{"ImpressionCount":1}}
// "sdk" is "analytics", "attribution" (the event is the token) or "screen".
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace sg::platform::analytics {

struct Parameter {
  std::string name;
  std::variant<std::string, long long, double> value;
};

struct SentEvent {
  std::string sdk;
  std::string name;
  std::vector<Parameter> params;
};

// "" keeps events in memory only. Starts a new session id.
void SetLogFile(std::string path, long long rotateBytes = 1 << 20);
const std::string& LogFile();
const std::string& SessionId();

void LogEvent(const std::string& name);
void LogEvent(const std::string& name, const std::string& paramName, const std::string& paramValue);
void LogEvent(const std::string& name, const std::string& paramName, long long paramValue);
void LogEvent(const std::string& name, const std::vector<Parameter>& params);
void SetCurrentScreen(const std::string& screenName, const std::string& screenClass);

// The attribution SDK: its start mode and environment, and events by token.
void ConfigureAttribution(bool startManually, const std::string& environment);
void TrackAttributionEvent(const std::string& token);

// What was sent since the last clear, oldest first, up to the last 512 events (tests and
// the developer panel; a copy is made at each call).
const std::vector<SentEvent>& Sent();
void ClearSent();
// True once after lines were written (the web page then persists its data folder).
bool TakeWritten();

}  // namespace sg::platform::analytics
