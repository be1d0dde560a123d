// The stand-in of the remote-configuration service: the values of a local
// JSON file in the data folder ("remote_config.json"), with the service's
// statuses. The file is one object of keys to texts, numbers or booleans:
//   {"randomAdsConditionValue": 3, "welcome_text": "hello"}
// A key "$throttleSeconds" (a number) makes every fetch report throttling for
// that long. A missing or broken file fails the fetch, as an unreachable
// server does: the defaults (and values activated earlier) stay in force.
// Answers arrive later, through the service pump.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace sg::platform::remote {

enum class DependencyStatus { Available, UnavailableDisabled, UnavailableInvalid, UnavailableMissing, UnavailablePermission,
                              UnavailableUpdaterequired, UnavailableUpdating, UnavailableOther };
const char* DependencyStatusName(DependencyStatus s);

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };
enum class ValueSource { StaticValue, RemoteValue, DefaultValue };
const char* ValueSourceName(ValueSource s);
const char* LastFetchStatusName(LastFetchStatus s);

enum class TaskStatus { Completed, Faulted, Canceled };

using DefaultValue = std::variant<std::string, long long, double, bool>;

struct ConfigValue {
  std::string text;
  ValueSource source = ValueSource::StaticValue;
  std::string StringValue() const { return text; }
  long long LongValue() const;
  double DoubleValue() const;
  bool BooleanValue() const;
};

struct FetchInfo {
  LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
  FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
  std::string throttledEndTime;  // UTC, "yyyy-MM-ddTHH:mm:ssZ"
  std::string fetchTime;         // UTC of the last successful fetch, "" before one
};

class RemoteConfig {
 public:
  static void SetSourcePath(std::string path);
  // Seconds a dependency check and a fetch take.
  static void SetDelays(double checkSeconds, double fetchSeconds);
  // Tests: the dependency status the next checks report.
  static void SetDependencyStatus(DependencyStatus s);
  static void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
  static void SetDefaults(const std::map<std::string, DefaultValue>& defaults);
  static ConfigValue GetValue(const std::string& key, const std::string& configNamespace = "");
  static std::vector<std::string> GetKeys(const std::string& configNamespace = "");
  // The task ends Faulted when the fetch failed, Completed otherwise.
  static void FetchAsync(double cacheExpirationSeconds, std::function<void(TaskStatus)> done);
  // Makes the last fetched values the active ones; false when there was nothing new.
  static bool ActivateFetched();
  static FetchInfo Info();
  static void Reset();
};

}  // namespace sg::platform::remote
