#include "game/services/GameServiceScreens.h"

namespace sg {
void GameServiceScreens::ShowAchievementsUI() {}
void GameServiceScreens::ShowLeaderboardUI(const std::string&) {}
void GameServiceScreens::ShowUnlockBanner(const std::string&) {}
bool GameServiceScreens::IsScreenOpen() { return false; }
void GameServiceScreens::CloseAll() {}
}  // namespace sg
