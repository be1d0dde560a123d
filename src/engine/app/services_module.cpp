/*
 * Connects the platform services to the engine for as long as the module lives. The constructor
 * routes their log lines and sets their file paths, BeginFrame passes the clock to their pump, and
 * EndFrame groups analytics writes into spaced syncs of the data folder. The destructor undoes the
 * connection and makes a last sync if one is owed.
 */
#include "engine/app/services_module.h"

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/time/time.h"
#include "platform/services/analytics.h"
#include "platform/services/house_ads.h"
#include "platform/services/pump.h"
#include "platform/services/remote_config.h"
#include "platform/services/service_log.h"

namespace sg {

namespace {
// The analytics file is persisted at most this often (a sync writes the whole changed file).
constexpr double kSyncSeconds = 3.0;
}  // namespace

ServicesModule::ServicesModule() {
  namespace s = platform::services;
  // Installed before the other calls, so that anything they report already reaches the engine's
  // log.
  s::SetLogSink([](s::LogLevel level, const std::string& text) {
    switch (level) {
      case s::LogLevel::Info: Log::Info(text); break;
      case s::LogLevel::Warning: Log::Warning(text); break;
      case s::LogLevel::Error: Log::Error(text); break;
    }
  });
  s::ClearPending(Time::realtimeAsDouble());
  const std::string& data = Application::persistentDataPath();
  platform::ads::MobileAds::SetSettingsPath(data + "/house_ads.json");
  platform::analytics::SetLogFile(data + "/analytics.jsonl");
  platform::remote::RemoteConfig::SetSourcePath(data + "/remote_config.json");
  lastSync_ = Time::realtimeAsDouble();
}

ServicesModule::~ServicesModule() {
  platform::services::ClearPending(0);
  platform::services::SetLogSink(nullptr);
  // No further EndFrame will come, so a write still owed is synced now, whatever the interval.
  if (unsynced_ || platform::analytics::TakeWritten()) Application::SyncDataFolder();
}

void ServicesModule::BeginFrame() { platform::services::Pump(Time::realtimeAsDouble()); }

void ServicesModule::EndFrame() {
  if (platform::analytics::TakeWritten()) unsynced_ = true;
  double now = Time::realtimeAsDouble();
  // With the last sync at 10.0, a write at 11.2 waits for the first frame at 13.0 or later; a
  // write after a longer quiet spell is synced in its own frame.
  if (unsynced_ && now - lastSync_ >= kSyncSeconds) {
    Application::SyncDataFolder();
    unsynced_ = false;
    lastSync_ = now;
  }
}

}  // namespace sg
