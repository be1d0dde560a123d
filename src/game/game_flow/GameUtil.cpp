/*
 * Answers ownership questions by joining the upgrade table with the save's shop entries. Nothing
 * is cached, so each answer reflects the current save.
 */
#include "game/game_flow/GameUtil.h"

#include "game/data/DataTables.h"
#include "game/persistence/GameSaveFile.h"

namespace sg {

bool GameUtil::IsCharacter(int upgradeTID) {
  const LT_UpgradeTable* row = LT_UpgradeTable::Get(upgradeTID);
  // A missing row gives false rather than counting as cost 0.
  return row && row->Cost_UpgradePoint == 0;
}

int GameUtil::GetCharacterTID(int avatarTID) {
  const LT_UpgradeTable* row = LT_UpgradeTable::Get(avatarTID);
  return row ? row->CharacterTID : 0;
}

bool GameUtil::IsPurchasedAvatar(int upgradeTID) {
  if (upgradeTID <= 0) return false;
  if (upgradeTID == 1) return true;
  return GameSaveFile::Data().GetAvatarShopData(upgradeTID).puchaseCompleteByGem;
}

bool GameUtil::IsPurchasedAllAvatarsInCharacter(int characterTID) {
  // Scans the whole table and stops at the first model of the character not owned.
  for (const auto& [tid, row] : LT_UpgradeTable::dicTable)
    if (row.CharacterTID == characterTID && !IsPurchasedAvatar(tid)) return false;
  return true;
}

}  // namespace sg
