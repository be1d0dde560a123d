/*
 * Serves configuration values from three text maps held in one static state: defaults set by the
 * caller, values fetched from a JSON file, and active values. FetchAsync fills only the fetched
 * map, and GetValue doesn't see it until ActivateFetched copies it over the active one. Lookups
 * try the active map first, then the defaults. Checks and fetches finish in a callback queued with
 * After, so callers hear nothing until the pump runs.
 */
#include "platform/services/remote_config.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/services/pump.h"
#include "platform/services/service_log.h"

namespace sg::platform::remote {

namespace {
struct State {
  std::string path;
  double checkSeconds = 0.3, fetchSeconds = 0.8;
  DependencyStatus dependency = DependencyStatus::Available;
  std::map<std::string, std::string> defaults, active, fetched;
  bool hasFetched = false;
  FetchInfo info;
};
State& S() {
  static State s;
  return s;
}

std::string UtcText(double offsetSeconds = 0) {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) +
                  static_cast<std::time_t>(offsetSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string AsText(const nlohmann::json& v) {
  // Text is taken out directly because dump() would keep its JSON quotes. Numbers do go through
  // dump(), so 3 becomes "3" and 2.5 becomes "2.5".
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  return v.dump();
}

void Fail(FetchFailureReason reason) {
  S().info.lastFetchStatus = LastFetchStatus::Failure;
  S().info.lastFetchFailureReason = reason;
}
}  // namespace

const char* DependencyStatusName(DependencyStatus s) {
  // Indexed by the enum's value, so the order here must follow the declaration in the header.
  static const char* names[] = {"Available", "UnavailableDisabled", "UnavailableInvalid", "UnavailableMissing",
                                "UnavailablePermission", "UnavailableUpdaterequired", "UnavailableUpdating",
                                "UnavailableOther"};
  return names[static_cast<int>(s)];
}
const char* ValueSourceName(ValueSource s) {
  static const char* names[] = {"StaticValue", "RemoteValue", "DefaultValue"};
  return names[static_cast<int>(s)];
}
const char* LastFetchStatusName(LastFetchStatus s) {
  static const char* names[] = {"Success", "Failure", "Pending"};
  return names[static_cast<int>(s)];
}

long long ConfigValue::LongValue() const {
  try {
    // Goes through double, so "3.9" gives 3 and "1e3" gives 1000; text with no leading number
    // makes stod throw, which ends as 0.
    return static_cast<long long>(std::stod(text));
  } catch (...) {
    return 0;
  }
}
double ConfigValue::DoubleValue() const {
  try {
    return std::stod(text);
  } catch (...) {
    return 0;
  }
}
bool ConfigValue::BooleanValue() const { return text == "true" || text == "1"; }

void RemoteConfig::SetSourcePath(std::string path) { S().path = std::move(path); }
void RemoteConfig::SetDelays(double checkSeconds, double fetchSeconds) {
  S().checkSeconds = checkSeconds;
  S().fetchSeconds = fetchSeconds;
}
void RemoteConfig::SetDependencyStatus(DependencyStatus s) { S().dependency = s; }

void RemoteConfig::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  // Taken at the call, so a SetDependencyStatus made while this check waits affects only later
  // checks.
  DependencyStatus status = S().dependency;
  services::After(S().checkSeconds, [done, status] {
    if (done) done(status);
  });
}

void RemoteConfig::SetDefaults(const std::map<std::string, DefaultValue>& defaults) {
  S().defaults.clear();
  for (const auto& [key, value] : defaults) {
    std::string text = std::visit(
        [](const auto& v) -> std::string {
          using T = std::decay_t<decltype(v)>;
          // Gives the same text forms as AsText, so a value reads alike whether it comes from the
          // defaults or from a fetch.
          if constexpr (std::is_same_v<T, std::string>) return v;
          else if constexpr (std::is_same_v<T, bool>) return v ? "true" : "false";
          else return nlohmann::json(v).dump();
        },
        value);
    S().defaults[key] = text;
  }
}

ConfigValue RemoteConfig::GetValue(const std::string& key, const std::string&) {
  if (auto it = S().active.find(key); it != S().active.end()) return {it->second, ValueSource::RemoteValue};
  if (auto it = S().defaults.find(key); it != S().defaults.end()) return {it->second, ValueSource::DefaultValue};
  return {"", ValueSource::StaticValue};
}

std::vector<std::string> RemoteConfig::GetKeys(const std::string&) {
  std::map<std::string, bool> all;
  for (const auto& kv : S().defaults) all[kv.first] = true;
  for (const auto& kv : S().active) all[kv.first] = true;
  std::vector<std::string> keys;
  for (const auto& kv : all) keys.push_back(kv.first);
  return keys;
}

void RemoteConfig::FetchAsync(double, std::function<void(TaskStatus)> done) {
  S().info.lastFetchStatus = LastFetchStatus::Pending;
  services::After(S().fetchSeconds, [done] {
    // State is looked up when the callback runs, so a SetSourcePath made during the delay decides
    // which file is read.
    State& s = S();
    auto text = s.path.empty() ? std::nullopt : ReadFile(s.path);
    if (!text) {
      services::ServiceLog(services::LogLevel::Warning, "remote config: " + s.path + " not found; the defaults stay");
      Fail(FetchFailureReason::Error);
      if (done) done(TaskStatus::Faulted);
      return;
    }
    // With exceptions off, a syntax error yields a discarded value, which the next test catches
    // together with valid JSON that isn't an object, such as [1, 2].
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      services::ServiceLog(services::LogLevel::Warning,
                           "remote config: " + s.path + " is not a JSON object of values; the defaults stay");
      Fail(FetchFailureReason::Error);
      if (done) done(TaskStatus::Faulted);
      return;
    }
    // Returns before fetched and hasFetched are touched, so an earlier fetch not yet activated
    // still can be. A text under this key doesn't throttle and is stored as an ordinary value.
    if (j.contains("$throttleSeconds") && j["$throttleSeconds"].is_number()) {
      s.info.throttledEndTime = UtcText(j["$throttleSeconds"].get<double>());
      Fail(FetchFailureReason::Throttled);
      if (done) done(TaskStatus::Faulted);
      return;
    }
    s.fetched.clear();
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.value().is_object() || it.value().is_array() || it.value().is_null()) {
        services::ServiceLog(services::LogLevel::Warning, "remote config: " + s.path + ": \"" + it.key() +
                                                              "\" is not a text, number or boolean; left out");
        continue;
      }
      s.fetched[it.key()] = AsText(it.value());
    }
    s.hasFetched = true;
    s.info.lastFetchStatus = LastFetchStatus::Success;
    s.info.fetchTime = UtcText();
    if (done) done(TaskStatus::Completed);
  });
}

bool RemoteConfig::ActivateFetched() {
  if (!S().hasFetched) return false;
  // Replaces the whole map: a key the new file dropped falls back to its default, if it has one.
  // Clearing the flag below makes a second call return false until another fetch succeeds.
  S().active = S().fetched;
  S().hasFetched = false;
  return true;
}

FetchInfo RemoteConfig::Info() { return S().info; }

void RemoteConfig::Reset() {
  // The path outlives the reset; the delays, dependency status, fetch info and all three maps
  // return to their initial state.
  std::string path = S().path;
  S() = State{};
  S().path = path;
}

}  // namespace sg::platform::remote
