/*
 * Sends named analytics events and token-based attribution events through the platform analytics
 * layer. The reporting operations are static, so they can be called without the scene component;
 * the component itself adds the start-up work. An attribution event needs a token from the build
 * settings and is dropped with a warning when there is none, while the analytics event beside it
 * still goes out. Ad impressions are counted per local day in the save file. Awake fills the
 * checkpoint tables and configures the attribution SDK; Start then watches sign-in and starts the
 * routine that counts the launch.
 */
#include "game/services/LogController.h"

#include "game/services/GameServiceManager.h"

#include <cmath>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/time/routine.h"
#include "game/game_flow/GameController.h"
#include "game/persistence/GameSaveFile.h"
#include "game/util/BuildConfig.h"
#include "game/util/Finder.h"
#include "game/util/Format.h"
#include "platform/services/analytics.h"

namespace sg {

namespace an = platform::analytics;

SG_REGISTER_COMPONENT(LogController);
SG_REGISTER_COMPONENT(AttributionSdk);

namespace {
bool RunsOnAndroid() { return Application::platform() == RuntimePlatform::Android; }
bool RunsOnIos() { return Application::platform() == RuntimePlatform::IPhonePlayer; }

// The reported steps of a growing counter: 1 to 10, then every fifth up to 100.
bool ReportedStep(long long n) { return n >= 1 && n <= 100 && (n <= 10 || n % 5 == 0); }

// An unset localNow tests false, and the system's local clock is used instead.
DateTime LocalNow() { return LogController::localNow ? LogController::localNow() : DateTime::Now(); }

// Days from 0001-01-01 (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d) {
  // January and February count as the last months of the previous year, which puts the leap day at
  // the end of the counted year.
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years: y = -1 gives era -1 and year
  // 399 within it, not era 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // March is month 0 here, and 153 is the length of five months from March on (31+30+31+30+31). 1
  // March gives 2 / 5 = 0; 1 January gives (153 * 10 + 2) / 5 = 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  // The leap day of the 400th year is the era's last day, so it needs no term here; the 146097
  // days per era include it.
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;  // only differences are used
}
}  // namespace

// The time of day is ignored, so two moments of one day give the same value and days can be
// compared with a plain equality test. 1970-01-02 gives 1 + 719162 = 719163 days.
int64_t LogController::DateTicks(const DateTime& d) {
  // 719162 days lie between 0001-01-01 and 1970-01-01.
  int64_t days = DaysFromCivil(d.year, d.month, d.day) - DaysFromCivil(1970, 1, 1) + 719162;
  // One day is 86400 seconds of 10,000,000 ticks each.
  return days * 864000000000LL;
}

// A missing setting comes back as an empty string, which the attribution code takes to mean that
// the event has no token.
std::string LogController::Token(const std::string& operation) {
  return BuildConfig::GetString("analytics.tokens." + operation, "");
}

// Sends the attribution half only; callers that also want an analytics event send it themselves,
// so a missing token does not suppress it.
void LogController::Attribution(const std::string& operation) {
  std::string token = Token(operation);
  if (token.empty()) {
    Log::Warning("LogController: no attribution token for " + operation);
    return;
  }
  an::TrackAttributionEvent(token);
  Log::Info("attribution token:" + token);
}

void LogController::login_Google() {
  Attribution("login_Google");
  an::LogEvent("login_Google");
}
void LogController::login_IOS() {
  Attribution("login_IOS");
  an::LogEvent("login_IOS");
}

namespace {
// A checkpoint is reached in a run's frames: its names, tokens and log line are made at load.
struct CheckpointLines {
  bool ready = false;
  // Eleven slots let the checkpoint number 1 to 10 be the index; slot 0 stays empty. The line is a
  // buffer reused for each log message.
  std::string name[11], token[11], line;
};
CheckpointLines& Checkpoints() {
  static CheckpointLines c;
  return c;
}
}  // namespace

void LogController::PrepareCheckpoints() {
  CheckpointLines& c = Checkpoints();
  for (int n = 1; n <= 10; ++n) {
    // The two-digit pattern gives archieve_checkPoint_03 for n = 3. The same text is both the
    // event name and the token's settings key.
    c.name[n] = Format("archieve_checkPoint_{0:00}", n);
    c.token[n] = Token(c.name[n]);
  }
  // The prefix takes 18 characters, so tokens of up to 110 fit without the buffer growing during a
  // run.
  c.line.reserve(128);
  c.ready = true;
}

void LogController::archieve_checkPoint(int n) {
  // This check also keeps n inside the name and token arrays.
  if (n < 1 || n > 10) return;
  CheckpointLines& c = Checkpoints();
  // Covers a checkpoint reported before Awake has run; the tables are then built on the spot.
  if (!c.ready) PrepareCheckpoints();
  const std::string& name = c.name[n];
  const std::string& token = c.token[n];
  // As Attribution(name) does, with the token looked up at load.
  if (token.empty()) {
    Log::Warning("LogController: no attribution token for " + name);
  } else {
    an::TrackAttributionEvent(token);
    // Assigning keeps the reserved capacity, where building a new string could allocate.
    c.line.assign("attribution token:");
    c.line += token;
    Log::Info(c.line);
  }
  an::LogEvent(name);
}

// Analytics only, with the number unpadded: 8 gives Unlock_Avatar_8. The attribution counterpart
// pads it to two digits, Unlock_Avatar_08.
void LogController::Unlock_Avatar(int x) {
  Log::Info(Format("Unlock_Avatar_XX, name:{0}", x));
  an::LogEvent(Format("Unlock_Avatar_{0}", x));
}
void LogController::UnlockAttribution(int counter) { Attribution(Format("Unlock_Avatar_{0:00}", counter)); }

void LogController::Total_Play() {
  Attribution("Total_Play");
  an::LogEvent("Total_Play");
}
void LogController::Use_Booster() {
  Attribution("Use_Booster");
  an::LogEvent("Use_Booster");
}
void LogController::Continue_Count() {
  Attribution("Continue_Count");
  an::LogEvent("Continue_Count");
}
void LogController::Watch_RandomAD() {
  Attribution("Watch_RandomAD");
  an::LogEvent("Watch_RandomAD");
}
void LogController::click_FB() {
  Attribution("click_FB");
  an::LogEvent("click_FB");
}
void LogController::click_CrossPromo() {
  Attribution("click_CrossPromo");
  an::LogEvent("click_CrossPromo");
}

void LogController::total_playtime_hour(float hour) {
  // Written as a negation so that NaN, which fails both comparisons, is rejected too.
  if (!(hour >= 1 && hour <= 100)) return;
  // Above 10 only multiples of five pass: 15 leaves remainder 0, 12 leaves 2 and is dropped.
  if (hour > 10 && std::fmod(hour, 5.0f) != 0) return;
  std::string name = Format("total_playtime_{0}h", hour);
  an::LogEvent(name);
  Log::Info(Format("total_playtime_xxxh, {0}", name));
}

void LogController::count_launch_app(int count) {
  // Launches 7 and 15 are reported, 12 and 105 are not.
  if (!ReportedStep(count)) return;
  std::string name = Format("count_launch_app_{0}", count);
  an::LogEvent(name);
  Log::Info(Format("count_launch_app, {0}", name));
}

void LogController::count_distance_game(float distance) {
  // The cast drops the fraction: 2750 becomes 2 and is reported as count_distance_game_2000, while
  // 999 becomes 0 and is not reported.
  long long thousands = static_cast<long long>(distance / 1000.0f);
  if (thousands <= 0) return;
  std::string name = Format("count_distance_game_{0}", thousands * 1000);
  an::LogEvent(name);
  Log::Info(Format("count_distance_game, {0}", name));
}

void LogController::NRU() {
  if (RunsOnAndroid()) Attribution("NRU_android");
  else if (RunsOnIos()) Attribution("NRU_ios");
}

void LogController::InterstitialADImpression() {
  auto& data = GameSaveFile::Data();
  int64_t today = DateTicks(LocalNow());
  // A different day in either direction restarts the count, so setting the clock back does so as
  // well. The third impression of a day sends 3, the first of the next day sends 1.
  if (today != data.interstitialADImpressionDateTick) {
    data.interstitialADImpressionDateTick = today;
    data.interstitialADImpressionDateCount = 0;
  }
  ++data.interstitialADImpressionDateCount;
  // Saving each time lets the day's count continue after a restart.
  GameSaveFile::Save();
  an::LogEvent("InterstitialADImpression", "ImpressionCount",
               static_cast<long long>(data.interstitialADImpressionDateCount));
  Log::Info("InterstitialADImpression");
}

void LogController::RewardADImpression() {
  auto& data = GameSaveFile::Data();
  int64_t today = DateTicks(LocalNow());
  // Rewarded ads keep their own day and count, so neither ad type resets the other.
  if (today != data.rewardADImpressionDateTick) {
    data.rewardADImpressionDateTick = today;
    data.rewardADImpressionDateCount = 0;
  }
  ++data.rewardADImpressionDateCount;
  GameSaveFile::Save();
  an::LogEvent("RewardADImpression", "ImpressionCount", static_cast<long long>(data.rewardADImpressionDateCount));
  Log::Info("RewardADImpression");
}

void LogController::StoreReviewOk(const std::string& id) {
  an::LogEvent("StoreReviewOk", "review_id", id);
  Log::Info(Format("StoreReviewOk, {0}", id));
}
void LogController::StoreReviewCancel(const std::string& id) {
  an::LogEvent("StoreReviewCancel", "review_id", id);
  Log::Info(Format("StoreReviewCancel, {0}", id));
}


int LogController::Count(const std::string& name) {
  int n = 0;
  // Walks the whole record of sent events; the sdk test leaves out entries of the same name sent
  // through another SDK.
  for (const auto& e : an::Sent())
    if (e.sdk == "analytics" && e.name == name) ++n;
  return n;
}

// Clears the whole record, so the counts of all names restart together.
void LogController::ResetCounts() { an::ClearSent(); }

void LogController::Awake() {
  PrepareCheckpoints();
  if (AttributionSdk* sdk = Finder::FindObjectOfType<AttributionSdk>()) {
    // Both fields must be set before Apply, which passes on their current values. They replace
    // whatever the scene's data gave the component.
    sdk->startManually = false;
    sdk->environment = "production";
    sdk->Apply();
    Log::Info("attribution environment: " + sdk->environment);
  }
}

namespace {
Routine CountLaunch() {
  co_await WaitUntil([] { return GameController::LoadedApp; });
  auto& data = GameSaveFile::Data();
  ++data.countLaunchApp;
  // The new count is saved before anything is reported, so the next launch continues from it.
  GameSaveFile::Save();
  // A count of 1 means the first launch recorded in this save, so NRU is sent once per save.
  if (data.countLaunchApp == 1) LogController::NRU();
  LogController::count_launch_app(data.countLaunchApp);
}
}  // namespace

// The sign-in events follow the game service's signed-in flag once the platform service reports one.
void LogController::Start() {
  // A player who becomes signed in is reported, again after a sign-out and back in.
  signInWatch_ = WatchEveryFixedStep(
      this, [] { return GameServiceManager::Instance().IsLogin(); },
      [](const bool& signedIn) {
        // The watch also fires when the flag turns false; a sign-out is not reported.
        if (!signedIn) return;
        switch (GameServiceManager::ServicePlatform()) {
          case RuntimePlatform::Android: login_Google(); break;
          case RuntimePlatform::IPhonePlayer: login_IOS(); break;
          default: break;
        }
      });
  StartCoroutine(CountLaunch());
}

void AttributionSdk::Apply() { an::ConfigureAttribution(startManually, environment); }

void AttributionSdk::ReadFields(FieldReader& r) {
  r.Field("startManually", startManually);
  r.Field("environment", environment);
}

AnalyticsManager& AnalyticsManager::Instance() {
  static AnalyticsManager instance;
  return instance;
}
void AnalyticsManager::LogEvent(const std::string& name) { an::LogEvent(name); }
void AnalyticsManager::LogEvent(const std::string& name, const std::string& paramName, const std::string& paramValue) {
  an::LogEvent(name, paramName, paramValue);
}
void AnalyticsManager::SetCurrentScreen(const std::string&, const std::string& screenClass) {
  an::SetCurrentScreen("Lobby Scene", screenClass);
}

}  // namespace sg
