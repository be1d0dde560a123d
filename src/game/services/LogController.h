// The one place the game reports what players do: named analytics events
// (some with parameters) and attribution events by token. Each operation is
// named after its event. The scene component counts launches once start-up
// has finished and sets the attribution SDK up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "game/util/DateTime.h"

namespace sg {

class LogController : public Component {
 public:
  static void login_Google();
  static void login_IOS();
  // n from 1 to 10: the run reached the n-th checkpoint difficulty.
  static void archieve_checkPoint(int n);
  // The checkpoints' event names and tokens, looked up once (Awake does it).
  static void PrepareCheckpoints();
  static void archieve_checkPoint_01() { archieve_checkPoint(1); }
  static void archieve_checkPoint_02() { archieve_checkPoint(2); }
  static void archieve_checkPoint_03() { archieve_checkPoint(3); }
  static void archieve_checkPoint_04() { archieve_checkPoint(4); }
  static void archieve_checkPoint_05() { archieve_checkPoint(5); }
  static void archieve_checkPoint_06() { archieve_checkPoint(6); }
  static void archieve_checkPoint_07() { archieve_checkPoint(7); }
  static void archieve_checkPoint_08() { archieve_checkPoint(8); }
  static void archieve_checkPoint_09() { archieve_checkPoint(9); }
  static void archieve_checkPoint_10() { archieve_checkPoint(10); }
  static void Unlock_Avatar(int x);
  static void Unlock_Avatar_08() { UnlockAttribution(8); }
  static void Unlock_Avatar_16() { UnlockAttribution(16); }
  static void Unlock_Avatar_24() { UnlockAttribution(24); }
  static void Unlock_Avatar_32() { UnlockAttribution(32); }
  static void Unlock_Avatar_40() { UnlockAttribution(40); }
  static void Unlock_Avatar_48() { UnlockAttribution(48); }
  static void Unlock_Avatar_56() { UnlockAttribution(56); }
  static void Total_Play();
  static void Use_Booster();
  static void Continue_Count();
  static void Watch_RandomAD();
  static void click_FB();
  static void click_CrossPromo();
  // Only the hours 1 to 10 and then every fifth up to 100.
  static void total_playtime_hour(float hour);
  // Only the counts 1 to 10 and then every fifth up to 100.
  static void count_launch_app(int count);
  // Runs of at least 1000 m, by whole thousands.
  static void count_distance_game(float distance);
  static void NRU();
  static void InterstitialADImpression();
  static void RewardADImpression();
  static void StoreReviewOk(const std::string& id);
  static void StoreReviewCancel(const std::string& id);

  // The attribution token of an operation, from the build settings ("" when none).
  static std::string Token(const std::string& operation);
  // Local midnight of `d` in 100-nanosecond ticks since 0001-01-01.
  static int64_t DateTicks(const DateTime& d);
  // The local clock the impression days follow (tests set their own).
  static inline std::function<DateTime()> localNow;

  // Analytics events of this name sent since the last reset (tests, the developer panel).
  static int Count(const std::string& name);
  static void ResetCounts();

  void Awake() override;
  void Start() override;

 private:
  static void Attribution(const std::string& operation);
  static void UnlockAttribution(int counter);
  WatchHandle signInWatch_;
};

// The attribution SDK's scene component: how it starts and which environment it reports to.
class AttributionSdk : public Component {
 public:
  bool startManually = true;
  std::string environment = "sandbox";
  void Apply();
  void ReadFields(FieldReader& r) override;
};

// The analytics SDK as the service layer offers it; the game flow does not use it.
class AnalyticsManager {
 public:
  static AnalyticsManager& Instance();
  void LogEvent(const std::string& name);
  void LogEvent(const std::string& name, const std::string& paramName, const std::string& paramValue);
  void SetCurrentScreen(const std::string& name, const std::string& screenClass);
};

}  // namespace sg
