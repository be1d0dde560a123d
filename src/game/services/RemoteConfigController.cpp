/*
 * Brings up the remote configuration in a fixed order: check the SDK's dependencies, set the
 * defaults, fetch, activate the fetched values, then notify the listener. The waiting is done by a
 * coroutine hosted on a helper object that outlives scene changes. A new Initialize stops the
 * routine of an earlier one. The offer-tuning component at the end copies its scene-set factors
 * into the values in use, and the fetched data does not alter them.
 */
#include "game/services/RemoteConfigController.h"

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/routine.h"
#include "game/util/Format.h"

namespace sg {

namespace rc = platform::remote;

SG_REGISTER_COMPONENT(InfinityObject);
SG_REGISTER_COMPONENT(GameRemoteConfig);

// The host must survive scene loads, or an initialisation still waiting would end with the old
// scene.
void InfinityObject::Awake() { gameObject()->DontDestroyOnLoad(); }

InfinityObject* RemoteConfigController::SupportBehaviour() {
  // The host is made on first use, and again if the held reference has become empty.
  if (!_supportBehaviour) {
    GameObject* go = GameObject::Create("RemoteConfigController");
    _supportBehaviour = go ? go->AddComponent<InfinityObject>() : nullptr;
  }
  return _supportBehaviour.get();
}

void RemoteConfigController::Initialize(std::function<void(bool)> onInitialized, FetchedCallback onRemoteConfigFetched,
                                        Defaults defaults) {
  // Readiness is withdrawn first, so it is true again only once the new dependency check succeeds.
  isReady_ = false;
  // Stored before the routine starts, because FetchComplete calls it at the end of the fetch.
  OnRemoteConfigFetched = std::move(onRemoteConfigFetched);
  StartInitRoutine(std::move(onInitialized), std::move(defaults));
}

// The callback and defaults are taken by value so that the coroutine frame owns them across the
// wait. The controller is held by pointer and must outlive the routine.
Routine InitRoutine(RemoteConfigController* self, std::function<void(bool)> onInitialized,
                    RemoteConfigController::Defaults defaults) {
  // Each routine waits on its own mark; a routine started later does not end this one's wait.
  auto waiting = std::make_shared<std::atomic<bool>>(true);
  // The callback keeps its own share of the mark and its own copy of onInitialized, so it can
  // still arrive after the routine has been stopped.
  rc::RemoteConfig::CheckAndFixDependenciesAsync([self, waiting, onInitialized](rc::DependencyStatus status) {
    *waiting = false;
    if (status == rc::DependencyStatus::Available) {
      self->isReady_ = true;
      if (onInitialized) onInitialized(true);
    } else {
      Log::Error(Format("Could not resolve all remote-config dependencies: {0}", rc::DependencyStatusName(status)));
      if (onInitialized) onInitialized(false);
    }
  });
  // The wait holds a plain pointer: the frame keeps `waiting` alive until it ends.
  std::atomic<bool>* mark = waiting.get();
  co_await WaitUntil([mark] { return !*mark; });
  // Reached after a failed check too, since both outcomes clear the mark. The defaults are set
  // before the fetch is started.
  self->SetDefaultRemoteConfigValue(defaults);
  self->FetchRemoteConfigDataAsync(0);
}

void RemoteConfigController::StartInitRoutine(std::function<void(bool)> onInitialized, Defaults defaults) {
  // At most one initialisation routine is kept running.
  StopInitRoutine();
  InfinityObject* host = SupportBehaviour();
  // Without a host no routine starts, and onInitialized is not called.
  if (!host) return;
  _initRoutine = host->StartCoroutine(InitRoutine(this, std::move(onInitialized), std::move(defaults)));
}

void RemoteConfigController::StopInitRoutine() {
  if (!_initRoutine) return;
  // Uses the held reference, not SupportBehaviour(), so that stopping does not create a host.
  if (InfinityObject* host = _supportBehaviour.get()) host->StopCoroutine(_initRoutine);
  // With the handle cleared, a second stop returns at once.
  _initRoutine = {};
}

void RemoteConfigController::SetDefaultRemoteConfigValue(const Defaults& defaults) {
  rc::RemoteConfig::SetDefaults(defaults);
}

rc::ConfigValue RemoteConfigController::GetRemoteConfigValue(const std::string& key, const std::string& ns) {
  return rc::RemoteConfig::GetValue(key, ns);
}

void RemoteConfigController::FetchRemoteConfigDataAsync(double cacheExpirationSeconds, std::function<void()> done) {
  Log::Info("Fetching data...");
  rc::RemoteConfig::FetchAsync(cacheExpirationSeconds, [this, done](rc::TaskStatus status) {
    // Runs before done, so by then fetched values have been activated and the listener notified.
    // done is called whatever the status.
    FetchComplete(status);
    if (done) done();
  });
}

// The task status only picks the first log line; what happens next depends on the SDK's own record
// of the last fetch.
void RemoteConfigController::FetchComplete(rc::TaskStatus fetchTask) {
  if (fetchTask == rc::TaskStatus::Canceled) Log::Warning("Fetch canceled.");
  else if (fetchTask == rc::TaskStatus::Faulted) Log::Warning("Fetch encountered an error.");
  else Log::Info("Fetch completed successfully!");
  rc::FetchInfo info = rc::RemoteConfig::Info();
  switch (info.lastFetchStatus) {
    case rc::LastFetchStatus::Pending: Log::Info("Latest Fetch call still pending."); break;
    case rc::LastFetchStatus::Failure:
      if (info.lastFetchFailureReason == rc::FetchFailureReason::Throttled)
        Log::Info("Fetch throttled until " + info.throttledEndTime);
      else if (info.lastFetchFailureReason == rc::FetchFailureReason::Error)
        Log::Info("Fetch failed for unknown reason");
      break;
    case rc::LastFetchStatus::Success:
      // Activation comes before the dump and the listener below, so both see the new values.
      rc::RemoteConfig::ActivateFetched();
      Log::Info(Format("Remote data loaded and ready (last fetch time {0}).", info.fetchTime));
      DisplayRemoteConfigData();
      break;
  }
  // The listener is told of pending and failed fetches too, and has to check the status it
  // receives.
  if (OnRemoteConfigFetched) OnRemoteConfigFetched(info.lastFetchStatus);
}

void RemoteConfigController::DisplayRemoteConfigData() {
  Log::Info("Remote Config, Current Data" + std::string(16, '-'));
  for (const std::string& key : rc::RemoteConfig::GetKeys()) {
    rc::ConfigValue v = rc::RemoteConfig::GetValue(key);
    Log::Info(Format("data, key:{0}, value:{1}, source:{2}", key, v.StringValue(), rc::ValueSourceName(v.source)));
  }
  Log::Info(std::string(64, '-'));
}

void RemoteConfigController::ResetForTests() {
  // Must come before the host reference is dropped, since stopping the coroutine needs the host.
  StopInitRoutine();
  _supportBehaviour.Reset();
  isReady_ = false;
  OnRemoteConfigFetched = nullptr;
}

// ---- offer tuning -------------------------------------------------------------------------

void GameRemoteConfig::ReadFields(FieldReader& r) {
  // These strings are the keys in the stored component data; changing one would cut that field off
  // from its saved value.
  r.Field("randomAdsConditionValueFactor", randomAdsConditionValueFactor);
  r.Field("randomAdsRewardAmountFactor", randomAdsRewardAmountFactor);
  r.Field("facebookRewardAmountFactor", facebookRewardAmountFactor);
  r.Field("facebookRewardintervalTimeFactor", facebookRewardintervalTimeFactor);
}

void GameRemoteConfig::CopyFieldsFrom(const Component& other) {
  // The cast is unchecked, so other must be a GameRemoteConfig. Only the factors are copied; Awake
  // derives the values in use from them.
  auto& o = static_cast<const GameRemoteConfig&>(other);
  randomAdsConditionValueFactor = o.randomAdsConditionValueFactor;
  randomAdsRewardAmountFactor = o.randomAdsRewardAmountFactor;
  facebookRewardAmountFactor = o.facebookRewardAmountFactor;
  facebookRewardintervalTimeFactor = o.facebookRewardintervalTimeFactor;
}

void GameRemoteConfig::Awake() {
  // Each value starts as its factor unchanged: a factor of 2 gives a value of 2.
  randomAdsConditionValue = randomAdsConditionValueFactor;
  randomAdsRewardAmount = randomAdsRewardAmountFactor;
  facebookRewardAmount = facebookRewardAmountFactor;
  facebookRewardintervalTime = facebookRewardintervalTimeFactor;
}

namespace {
// Waits for the remote configuration and changes nothing: the offers keep the values above.
Routine WaitForRemoteConfig() {
  // Nothing follows the wait, so a configuration that never becomes ready only leaves this routine
  // waiting.
  co_await WaitUntil([] { return RemoteConfigController::Instance().IsReady(); });
}
}  // namespace

void GameRemoteConfig::Start() { StartCoroutine(WaitForRemoteConfig()); }

}  // namespace sg
