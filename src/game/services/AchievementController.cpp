/*
 * Turns game events into achievement unlocks on the platform's game service. An avatar counter is
 * matched against the rows of Table, a run distance against limits written in OnRunDistance, and
 * both end in Unlock. Unlock looks up the platform's id through Id and passes it to the service if
 * a player is signed in. No state is kept between calls, so an event that arrives while signed out
 * is simply dropped.
 */
#include "game/services/AchievementController.h"

#include "engine/core/log.h"
#include "game/services/GameServiceManager.h"
#include "game/util/BuildConfig.h"

namespace sg {

const std::vector<AchievementController::Entry>& AchievementController::Table() {
  // A zero marks the column a row does not use. Only avatarUnlock is read in this code; the
  // distances are repeated as limits in OnRunDistance, so change both together.
  static const std::vector<Entry> table = {
      {"AvatarUnlock2", 2, 0},   {"AvatarUnlock9", 9, 0},   {"AvatarUnlock17", 17, 0},
      {"AvatarUnlock25", 25, 0}, {"AvatarUnlock33", 33, 0}, {"AvatarUnlock41", 41, 0},
      {"AvatarUnlock49", 49, 0}, {"Distance1000m", 0, 1000}, {"Distance18000m", 0, 18000},
  };
  return table;
}

std::string AchievementController::Id(const std::string& name) {
  const char* platform = GameServiceManager::IsServiceIOS() ? "ios" : "android";
  return BuildConfig::GetString(std::string("achievements.") + platform + "." + name, "");
}

void AchievementController::Unlock(const char* name) {
  GameServiceImpl* service = GameServiceManager::Instance().Service();
  if (!service || !service->IsLogin()) return;
  std::string id = Id(name);
  // An id absent from the settings costs a warning, not a failed call to the service.
  if (id.empty()) {
    Log::Warning(std::string("AchievementController: no id for ") + name + " in the build settings");
    return;
  }
  service->UnlockAchievement(id, 100.0f, [](EResult) {});
}

void AchievementController::AvatarUnlock2() { Unlock("AvatarUnlock2"); }
void AchievementController::AvatarUnlock9() { Unlock("AvatarUnlock9"); }
void AchievementController::AvatarUnlock17() { Unlock("AvatarUnlock17"); }
void AchievementController::AvatarUnlock25() { Unlock("AvatarUnlock25"); }
void AchievementController::AvatarUnlock33() { Unlock("AvatarUnlock33"); }
void AchievementController::AvatarUnlock41() { Unlock("AvatarUnlock41"); }
void AchievementController::AvatarUnlock49() { Unlock("AvatarUnlock49"); }
void AchievementController::Distance1000m() { Unlock("Distance1000m"); }
void AchievementController::Distance18000m() { Unlock("Distance18000m"); }
void AchievementController::Clear() {
  GameServiceImpl* service = GameServiceManager::Instance().Service();
  if (!service) {
    Log::Warning("AchievementController: no game service; nothing to clear");
    return;
  }
  service->ResetAchievements(nullptr);
}

void AchievementController::OnAvatarUnlockCounter(int tid) {
  // The match is exact: 9 unlocks AvatarUnlock9 and 10 unlocks nothing. Without the test for 0, a
  // counter of 0 would match both distance rows.
  for (const Entry& e : Table())
    if (e.avatarUnlock != 0 && e.avatarUnlock == tid) Unlock(e.name);
}

void AchievementController::OnRunDistance(int distance) {
  if (distance > 17999)
    Distance18000m();
  else if (distance > 999)
    Distance1000m();
}

}  // namespace sg
