// The gem economy: paying for a "buy" avatar and the one-run booster bought
// on the title (and given back until it is used).
#include "engine/core/log.h"
#include "game/data/DataTables.h"
#include "game/game_flow/GameController.h"
#include "game/localization/GameLanguage.h"
#include "game/persistence/GameSaveFile.h"
#include "game/ui/GamePopup.h"
#include "game/util/Format.h"

namespace sg {

namespace {
// The booster's price and label belong to the highest unlocked avatar, not the one worn.
const LT_AvatarUnlockTable* BoosterRow() { return LT_AvatarUnlockTable::Get(GameSaveFile::Data().currentAvatarUnlockTID); }
}  // namespace

bool GameController::PurchaseCharacter(int avatarUnlockTID, bool applyPopup) {
  const LT_AvatarUnlockTable* row = LT_AvatarUnlockTable::Get(avatarUnlockTID);
  if (!row) return false;
  // Truncated toward zero: a price of 120.9 costs 120.
  const int price = static_cast<int>(row->RequestValue1);
  GameSaveFile& data = GameSaveFile::Data();
  if (data.gemCount >= price) {
    // Not saved here: the caller completes the mission and unlocks, which saves.
    data.gemCount -= price;
    return true;
  }
  if (applyPopup)
    if (GamePopup* p = GamePopup::Popup_OneButton()) p->SetText(GameLanguage::GetText("NotEnoughGem"))->Open(0);
  return false;
}

bool GameController::PurchaseBooster() {
  const LT_AvatarUnlockTable* row = BoosterRow();
  if (!row) return false;
  GameSaveFile& data = GameSaveFile::Data();
  if (data.gemCount < row->BoosterCost) return false;
  data.gemCount -= row->BoosterCost;
  data.boosterCount = 1;
  data.boosterTotalCount += 1;
  GameSaveFile::Save();
  Log::Info(Format("부스터 구매를 완료하였습니다. 비용:{0}", row->BoosterCost));
  return true;
}

bool GameController::RestoreBooster() {
  const LT_AvatarUnlockTable* row = BoosterRow();
  if (!row) return false;
  GameSaveFile& data = GameSaveFile::Data();
  data.gemCount += row->BoosterCost;
  data.boosterCount = 0;
  data.boosterTotalCount -= 1;
  GameSaveFile::Save();
  Log::Info(Format("부스터 구매를 취소하였습니다. 비용:{0}", row->BoosterCost));
  return true;
}

}  // namespace sg
