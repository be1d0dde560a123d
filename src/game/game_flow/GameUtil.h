// Ownership queries over the avatar models (rows of LT_UpgradeTable) that the
// shop's tiles use to mark a model owned, worn or recommended.
#pragma once

namespace sg {

class GameUtil {
 public:
  // The model row exists and is a character's base model (upgrade cost 0).
  static bool IsCharacter(int upgradeTID);
  // The row's character, 0 when there is no row.
  static int GetCharacterTID(int avatarTID);
  // Model 1 is always owned; others when their shop entry says bought.
  static bool IsPurchasedAvatar(int upgradeTID);
  // Every model of the character is owned; true for a character with no models.
  static bool IsPurchasedAllAvatarsInCharacter(int characterTID);
};

}  // namespace sg
