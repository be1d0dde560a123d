/*
 * Carries out leaderboard, achievement and saved-game requests on a game service backend that the
 * object owns. MakeBackend chooses the remote or local backend, the constructor takes it over, and
 * Initialize makes it the active social platform. Requests pass through DoAfterLogin and then run
 * as chains of callbacks, with backend statuses turned into an EResult for the caller. Because
 * such a callback can arrive after this object is gone, the chains hold a weak pointer to its
 * alive mark and test it before they touch the backend.
 */
#include "game/services/PlatformGameService.h"

#include "engine/app/application.h"
#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "game/services/GameServiceCommon.h"
#include "game/services/GameServiceScreens.h"
#include "game/util/BuildConfig.h"
#include "game/util/Format.h"
#include "platform/services/game_service_backend.h"
#include "platform/services/local_game_service.h"
#include "platform/services/remote_game_service.h"

namespace sg {

using platform::SavedGameEntry;
using platform::ServiceStatus;
using platform::ServiceStatusName;

namespace {

// The online service's URL: the command line (--game-service, the page's ?service=) first,
// then the build settings' "game_service.url" when "game_service.backend" is "remote".
std::string RemoteServiceUrl() {
  std::string url;
  // Without an engine instance there are no command-line options, and only the build settings are
  // consulted.
  if (Engine* e = Engine::Instance()) url = e->options().gameService;
  if (url.empty() && BuildConfig::GetString("game_service.backend", "local") == "remote")
    url = BuildConfig::GetString("game_service.url", "");
  // An empty result means that no remote service is wanted; MakeBackend then falls back to the
  // local one.
  if (url.empty()) return url;
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test. It is case-sensitive.
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    Log::Warning("GameService: \"" + url + "\" is not an http or https address; using the local service");
    return {};
  }
  return url;
}

// Both backends' log lines go to the game's log at their own level.
void ServiceLog(platform::GameServiceBackend::LogLevel level, const std::string& text) {
  using Level = platform::GameServiceBackend::LogLevel;
  switch (level) {
    case Level::Info:
      Log::Info(text);
      break;
    case Level::Warning:
      Log::Warning(text);
      break;
    case Level::Error:
      Log::Error(text);
      break;
  }
}

}  // namespace

// Never returns null: whatever the settings hold, the local backend is the last resort.
std::unique_ptr<platform::GameServiceBackend> PlatformGameService::MakeBackend() {
  if (std::string url = RemoteServiceUrl(); !url.empty()) {
    platform::RemoteGameService::Options o;
    o.url = url;
    // The remote and local backends use different folders, so switching between them does not mix
    // their files.
    o.folder = Application::persistentDataPath() + "/remote_service";
    o.syncFolder = [] { Application::SyncDataFolder(); };
    o.log = ServiceLog;
    return std::make_unique<platform::RemoteGameService>(std::move(o));
  }
  std::string kind = BuildConfig::GetString("game_service.backend", "local");
  // The kind can still be "remote" here, when its URL was empty or refused. That is a known kind,
  // so it gets no warning about not being built in.
  if (kind != "local" && kind != "remote")
    Log::Warning("GameService: backend \"" + kind + "\" is not built in; using the local one");
  platform::LocalGameService::Options o;
  o.folder = Application::persistentDataPath() + "/game_service";
  o.syncFolder = [] { Application::SyncDataFolder(); };
  o.log = ServiceLog;
  return std::make_unique<platform::LocalGameService>(std::move(o));
}

PlatformGameService::PlatformGameService(std::unique_ptr<platform::GameServiceBackend> backend)
    : backend_(std::move(backend)) {}

// The social platform is cleared only while it is still this backend; if a successor has already
// registered its own, that one stays. Members are destroyed in reverse order, so alive_ goes
// before backend_, and a callback fired during the backend's destruction already finds the mark
// expired.
PlatformGameService::~PlatformGameService() {
  *alive_ = false;
  if (backend_ && GameServiceCommon::Social() == backend_.get()) GameServiceCommon::SetSocial(nullptr);
}

void PlatformGameService::Initialize(EServiceFlag serviceFlag) {
  // Without a backend nothing is registered, and the active social platform stays as it was.
  if (!backend_) return;
  backend_->Initialize(HasFlag(serviceFlag, EServiceFlag::CloudSave));
  // The listener captures nothing, so it does not depend on this object's lifetime.
  backend_->SetAchievementUnlockedListener([](const std::string& id) { GameServiceScreens::ShowUnlockBanner(id); });
  // Only a plain pointer is handed over; backend_ keeps the ownership, which is why the destructor
  // has to withdraw it.
  GameServiceCommon::SetSocial(backend_.get());
  GameServiceCommon::MakeGameServiceObject();
  Log::Info(std::string("GameService: ") + backend_->Name() + " game service is the active social platform");
}

void PlatformGameService::Logout() {
  // Read once before signing out, so the log line and the decision below use the same state.
  bool login = IsLogin();
  Log::Info(Format("Logout : IsLogin {0}", login));
  if (!login || !backend_) return;
  backend_->SignOut();
  Log::Info("Sign out from the game service succeeded");
}

void PlatformGameService::ShowLeaderBoard(const std::string& id, std::function<void()> onLogin) {
  // The callback holds copies of its values and no pointer to this object, so it needs no alive
  // check even if sign-in finishes late.
  DoAfterLogin(
      [id, onLogin](EResult r) {
        // onLogin runs whatever the sign-in result was; only the leaderboard screen depends on
        // success.
        GameServiceCommon::SafeInvoke(onLogin);
        if (r != EResult::Success) return;
        // One board: the screen of all boards is the screen of that one.
        GameServiceScreens::ShowLeaderboardUI(id);
      },
      true);
}

void PlatformGameService::UnlockAchievement(const std::string& achievementID, float progress,
                                            std::function<void(EResult)> onFinish) {
  Log::Info(Format("Unlock achievement : {0} ({1})", achievementID, progress));
  // A weak pointer lets the callback notice the object's destruction without prolonging its life.
  std::weak_ptr<bool> alive = Alive();
  DoAfterLogin(
      [this, alive, achievementID, progress, onFinish](EResult r) {
        // The order matters: backend_ may be read only after the alive test, since it is a member
        // of an object that may be gone.
        if (r != EResult::Success || alive.expired()) {
          // A failed sign-in passes its own result on. If sign-in succeeded but this object is
          // gone, Success would be false news, so it becomes Fail.
          GameServiceCommon::SafeInvoke(onFinish, r == EResult::Success ? EResult::Fail : r);
          return;
        }
        // The backend answers with a plain bool, so a refused report reaches the caller as Fail
        // without a reason.
        backend_->ReportProgress(achievementID, progress, [onFinish](bool ok) {
          GameServiceCommon::SafeInvoke(onFinish, ok ? EResult::Success : EResult::Fail);
        });
      },
      false);
}

// ---- the saved game -------------------------------------------------------------------------

void PlatformGameService::SaveToCloud(const std::string& dataToSave, const std::string& filename,
                                      std::function<void(EResult)> onFinish) {
  Log::Info(Format("SaveToCloud : {0}", dataToSave));
  std::weak_ptr<bool> alive = Alive();
  DoAfterLogin(
      [this, alive, dataToSave, filename, onFinish](EResult r) {
        Log::Info(Format("SaveToCloud result:{0}", EResultName(r)));
        // The same rule as for achievements: the sign-in's own failure is kept, and a vanished
        // object turns Success into Fail.
        if (r != EResult::Success || alive.expired()) {
          GameServiceCommon::SafeInvoke(onFinish, r == EResult::Success ? EResult::Fail : r);
          return;
        }
        // Taken while this object is known to exist; the later steps use this pointer and no
        // longer go through the object's members.
        platform::GameServiceBackend* backend = backend_.get();
        // Saving takes two steps: the entry received from opening is the one the data is committed
        // to.
        backend->OpenSavedGame(filename, [backend, alive, dataToSave, onFinish](ServiceStatus status,
                                                                                 SavedGameEntry entry) {
          // Stops before the commit, so nothing is written without an opened entry. The exact
          // status appears only in the log; the caller sees Fail.
          if (status != ServiceStatus::Success) {
            Log::Warning(std::string("Error opening Saved Game") + ServiceStatusName(status));
            GameServiceCommon::SafeInvoke(onFinish, EResult::Fail);
            return;
          }
          // The answer comes from the backend's own Update, so the backend is alive here.
          backend->CommitSavedGame(entry, dataToSave, [onFinish](ServiceStatus commit, SavedGameEntry) {
            // Success is reported only after the commit, not after the opening.
            if (commit == ServiceStatus::Success) {
              Log::Info(std::string("Success Saving") + ServiceStatusName(commit));
              GameServiceCommon::SafeInvoke(onFinish, EResult::Success);
            } else {
              Log::Warning(std::string("Error Saving") + ServiceStatusName(commit));
              GameServiceCommon::SafeInvoke(onFinish, EResult::Fail);
            }
          });
        });
      },
      true);
}

void PlatformGameService::LoadFromCloud(const std::string& filename,
                                        std::function<void(EResult, std::string)> onFinish) {
  std::weak_ptr<bool> alive = Alive();
  DoAfterLogin(
      [this, alive, filename, onFinish](EResult r) {
        if (r != EResult::Success || alive.expired()) {
          GameServiceCommon::SafeInvoke(onFinish, r == EResult::Success ? EResult::Fail : r, std::string());
          return;
        }
        // The list is fetched first so that a save that does not exist can be told apart from a
        // service error: NotExistFile for the former, Fail for the latter.
        backend_->FetchAllSavedGames([this, filename, onFinish](ServiceStatus status,
                                                                std::vector<SavedGameEntry> list) {
          if (status != ServiceStatus::Success) {
            Log::Warning(std::string("Error FetchAllSavedGames : ") + ServiceStatusName(status));
            GameServiceCommon::SafeInvoke(onFinish, EResult::Fail, std::string());
            return;
          }
          bool found = false;
          // Once true, found stays true for the rest of the list. An empty list leaves it false,
          // and names must match exactly.
          for (const SavedGameEntry& e : list) found = found || e.filename == filename;
          if (!found) {
            Log::Warning("Can't find saved game file from FetchAllSavedGames().");
            GameServiceCommon::SafeInvoke(onFinish, EResult::NotExistFile, std::string());
            return;
          }
          Log::Info(Format("Found file : {0}, Start to load data.", filename));
          LoadData(filename, onFinish);
        });
      },
      true);
}

// Called only after sign-in has succeeded and the file was found in the list, so it goes straight
// to the backend and repeats neither check.
void PlatformGameService::LoadData(const std::string& filename, std::function<void(EResult, std::string)> onFinish) {
  platform::GameServiceBackend* backend = backend_.get();
  backend->OpenSavedGame(filename, [backend, onFinish](ServiceStatus status, SavedGameEntry entry) {
    if (status != ServiceStatus::Success) {
      Log::Warning(std::string("Error opening Saved Game: ") + ServiceStatusName(status));
      GameServiceCommon::SafeInvoke(onFinish, EResult::Fail, std::string());
      return;
    }
    // Reading needs the entry from the completed opening, so it is started inside that callback.
    backend->ReadSavedGame(entry, [onFinish](ServiceStatus read, std::string bytes) {
      if (read != ServiceStatus::Success) {
        Log::Warning(std::string("Error Loading") + ServiceStatusName(read));
        // Failures hand over an empty string, so callers must judge by the result and not by
        // whether the text is empty.
        GameServiceCommon::SafeInvoke(onFinish, EResult::Fail, std::string());
        return;
      }
      Log::Info(std::string("Success Loading") + ServiceStatusName(read));
      Log::Info(Format("LoadFromCloud : {0}", bytes));
      GameServiceCommon::SafeInvoke(onFinish, EResult::Success, bytes);
    });
  });
}

}  // namespace sg
