// The platform's own screens, drawn over the game as a platform draws them:
// the achievement list, the leaderboard and the small banner of an unlock.
// They live on their own canvas above the game's and close by their button or
// by the back key. Answers that arrive after a screen closed are dropped.
#pragma once

#include <string>

namespace sg {

class GameServiceScreens {
 public:
  static void ShowAchievementsUI();
  // An empty id shows the game's one board.
  static void ShowLeaderboardUI(const std::string& boardId);
  static void ShowUnlockBanner(const std::string& achievementId);
  // Whether one of the two screens is open (the back key belongs to it then).
  static bool IsScreenOpen();
  static void CloseAll();
};

}  // namespace sg
