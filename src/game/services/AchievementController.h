// Which game events unlock which achievement. The ids of each platform come
// from the build settings ("achievements.android.<Name>", "achievements.ios.<Name>").
// Nothing is reported while signed out and nothing is kept for later.
#pragma once

#include <string>
#include <vector>

namespace sg {

class AchievementController {
 public:
  // One row of the table: the operation's name (also the id's settings key), the
  // avatar unlock counter or the run distance that unlocks it, and its texts.
  struct Entry {
    const char* name;
    int avatarUnlock;  // the counter value, or 0
    int distance;      // the lowest run distance, or 0
  };
  static const std::vector<Entry>& Table();

  static void AvatarUnlock2();
  static void AvatarUnlock9();
  static void AvatarUnlock17();
  static void AvatarUnlock25();
  static void AvatarUnlock33();
  static void AvatarUnlock41();
  static void AvatarUnlock49();
  static void Distance1000m();
  static void Distance18000m();
  // Locks every achievement of the signed-in player again (the developer panel's reset
  // of the game data); while signed out it only logs that they stay.
  static void Clear();

  // The avatar unlock counter just became `tid`: the matching unlock, if any.
  static void OnAvatarUnlockCounter(int tid);
  // A run ended at `distance`: the 18000 m one from 18000 on, else the 1000 m one from 1000.
  static void OnRunDistance(int distance);

  // The id of achievement `name` on the game service's platform ("" when not configured).
  static std::string Id(const std::string& name);
  // Text keys of the name and the description shown in the achievement list.
  static std::string NameKey(const std::string& name) { return "Achievement_Name_" + name; }
  static std::string DescriptionKey(const std::string& name) { return "Achievement_Desc_" + name; }

 private:
  static void Unlock(const char* name);
};

}  // namespace sg
