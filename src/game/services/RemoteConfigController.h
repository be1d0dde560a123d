// The gateway to the remote-configuration service: checks the service's
// dependencies, hands it the defaults, fetches fresh values, activates them
// and reports the fetch's status. Its routine runs on a host object of its
// own that survives scene changes.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>

#include "engine/scene/component.h"
#include "game/util/Singleton.h"
#include "platform/services/remote_config.h"

namespace sg {

// Marks its object to survive scene changes.
class InfinityObject : public Component {
 public:
  void Awake() override;
};

class RemoteConfigController : public Singleton<RemoteConfigController> {
 public:
  using Defaults = std::map<std::string, platform::remote::DefaultValue>;
  using FetchedCallback = std::function<void(platform::remote::LastFetchStatus)>;

  bool IsReady() const { return isReady_; }
  void SetIsReady(bool v) { isReady_ = v; }
  FetchedCallback OnRemoteConfigFetched;

  void Initialize(std::function<void(bool)> onInitialized, FetchedCallback onRemoteConfigFetched, Defaults defaults);
  void StartInitRoutine(std::function<void(bool)> onInitialized, Defaults defaults);
  void StopInitRoutine();
  void SetDefaultRemoteConfigValue(const Defaults& defaults);
  platform::remote::ConfigValue GetRemoteConfigValue(const std::string& key, const std::string& configNamespace = "");
  // Starts the fetch; `done` (may be empty) runs after FetchComplete.
  void FetchRemoteConfigDataAsync(double cacheExpirationSeconds, std::function<void()> done = nullptr);
  void FetchComplete(platform::remote::TaskStatus fetchTask);
  void DisplayRemoteConfigData();
  InfinityObject* SupportBehaviour();

  // Tests: forgets the host and the routine.
  void ResetForTests();

 private:
  friend Routine InitRoutine(RemoteConfigController* self, std::function<void(bool)> onInitialized, Defaults defaults);
  Ref<InfinityObject> _supportBehaviour;
  Coroutine _initRoutine;
  std::atomic<bool> isReady_{false};
  std::atomic<bool> waiting_{false};
};

// The tuning values of the rewarded offers, set once when the component is created.
class GameRemoteConfig : public Component {
 public:
  long long randomAdsConditionValueFactor = 3;
  long long randomAdsRewardAmountFactor = 1000;
  long long facebookRewardAmountFactor = 1000;
  long long facebookRewardintervalTimeFactor = 345600;

  static inline long long randomAdsConditionValue = 0;
  static inline long long randomAdsRewardAmount = 0;
  static inline long long facebookRewardAmount = 0;
  static inline long long facebookRewardintervalTime = 0;

  void Awake() override;
  void Start() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

}  // namespace sg
