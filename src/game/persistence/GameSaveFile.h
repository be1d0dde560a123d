// The player's persistent record. One current record lives for the whole
// process (Data()); the game changes its fields directly and calls Save()
// after a change that must survive. Stored as "game.dat": the record's JSON
// (members in field order, no white space), encrypted (PublicMethod), in the
// SaveFile stream layout.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "game/persistence/CheckedInt.h"
#include "game/services/GameServiceManager.h"

namespace sg {

struct AvatarShopSaveData {
  int tid = 0;
  bool puchaseCompleteByGem = false;  // spelled as the stored records spell it
  float missionValue = 0;
  float missionValue2 = 0;
  float missionValue3 = 0;

  bool operator==(const AvatarShopSaveData&) const = default;
};

class GameSaveFile {
 public:
  static constexpr const char* FILENAME = "game.dat";
  // How many unreadable saves are kept aside, the newest ones.
  static constexpr size_t kKeptUnreadableCopies = 3;

  bool isReadTutorial = false;
  int boosterCount = 0;
  int boosterTotalCount = 0;
  bool purchasedBooster = false;
  bool boosterMode = false;
  CheckedInt bestScore = 0;
  CheckedInt playCount = 0;
  CheckedInt randomRewardPlayCount = 0;
  int64_t facebookRewardUtcTick = 0;
  int currentAvatarUnlockTID = 1;
  float currentAvatarUnlockMissionValue = 0;
  float currentAvatarUnlockMissionValue2 = 0;
  float currentAvatarUnlockMissionValue3 = 0;
  int currentAvatarTID = 1;
  int currentDifficulty = 1;
  int gemCount = 0;
  int64_t totalPlaytimeSecond = 0;
  int totalPlaytimeHour = 0;
  int countLaunchApp = 0;
  int crossPromotionRewardCount = 0;
  int64_t crossPromotionDateTicks = 0;
  int64_t crossPromotionRewardUtcTicks = 0;
  int64_t interstitialADImpressionDateTick = 0;
  int64_t rewardADImpressionDateTick = 0;
  int interstitialADImpressionDateCount = 0;
  int rewardADImpressionDateCount = 0;
  // A deque so that entries handed out by GetAvatarShopData stay valid when more are added.
  std::deque<AvatarShopSaveData> avatarShopList;

  // The current record. ResetGameData replaces it: fetch it here each time.
  static GameSaveFile& Data();

  static void Save();
  // Takes the values of "game.dat" when there is one. A file that cannot be
  // read, decrypted or parsed is kept aside under another name (logged) and
  // the current values stay.
  static void Load();
  // Cloud restore: takes over `file` and stores it; nullptr does nothing.
  static void Load(const GameSaveFile* file);
  static void ResetGameData();

  // The cloud copy of the current record (the argument is not used).
  static void SaveToCloud(const GameSaveFile& gameSaveFile, std::function<void(EResult)> onResult);
  // Loads the cloud copy as a separate record; the current record is untouched.
  static void LoadToCloud(std::function<void(EResult, std::shared_ptr<GameSaveFile>)> onFinish);

  // The avatar whose unlock mission is under way.
  int CurrentAvatarUnlockMissionTID() const { return currentAvatarUnlockTID + 1; }
  // The shop entry of `tid`, appended (and so saved later) when there is none yet.
  AvatarShopSaveData& GetAvatarShopData(int tid);

  std::string ToJson() const;
  // Overwrites the members found in `json`; missing members keep their values
  // and unknown ones are ignored. False (nothing changed) when the text is
  // not a JSON object.
  bool FromJson(std::string_view json, std::string* error = nullptr);
};

}  // namespace sg
