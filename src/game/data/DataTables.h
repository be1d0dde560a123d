// The six read-only data tables. Each class keeps its rows in the class-wide
// map `dicTable` (key: TID) and offers Get, LoadFile and UnloadFile; the rest
// of the game only reads rows. Get returns nullptr for a missing row, which
// callers treat as "no effect". Row pointers stay valid until UnloadFile.
#pragma once

#include <map>
#include <string>
#include <unordered_map>

#include "game/data/GameDataGenerator.h"

namespace sg {

class LT_AvatarUnlockTable {
 public:
  static constexpr const char* TableName = "LT_AvatarUnlockTable";

  int TID = 0;
  std::string CharacterNameKey;
  std::string Category;  // an AvatarUnlockType name: "score_once" ... "ad"
  float RequestValue1 = 0;
  float RequestValue2 = 0;
  float RequestValue3 = 0;
  std::string UnlockAvatarSkill;
  float MagneticPower = 0;
  float BoosterPower = 0;
  int BoosterCost = 0;
  std::string BoosterString;
  int TextForm_TitleTID = 0;
  int TextForm_DescTID = 0;
  std::string IconFileName;

  // Ordered: avatars unlock one after another in ascending TID.
  static std::map<int, LT_AvatarUnlockTable> dicTable;
  static const LT_AvatarUnlockTable* Get(int tid);
  static bool LoadFile(const LoadTextDel& loadTextDel);
  static void UnloadFile() { dicTable.clear(); }
};
inline std::map<int, LT_AvatarUnlockTable> LT_AvatarUnlockTable::dicTable;

class LT_PlatformUpgradeTable {
 public:
  static constexpr const char* TableName = "LT_PlatformUpgradeTable";

  int TID = 0;
  int UpgradeStep = 0;
  int Cost = 0;
  float Power_Thrust = 0;
  float Power_Jump = 0;

  static std::map<int, LT_PlatformUpgradeTable> dicTable;
  static const LT_PlatformUpgradeTable* Get(int tid);
  static bool LoadFile(const LoadTextDel& loadTextDel);
  static void UnloadFile() { dicTable.clear(); }
};
inline std::map<int, LT_PlatformUpgradeTable> LT_PlatformUpgradeTable::dicTable;

class LT_CharacterTable {
 public:
  static constexpr const char* TableName = "LT_CharacterTable";

  int TID = 0;
  std::string CharacterNameKey;
  int IsLocked = 0;
  float Character_LowSpeed = 0;
  float Character_HighSpeed = 0;
  std::string Character_speed_textKey;

  static std::map<int, LT_CharacterTable> dicTable;
  static const LT_CharacterTable* Get(int tid);
  static bool LoadFile(const LoadTextDel& loadTextDel);
  static void UnloadFile() { dicTable.clear(); }
};
inline std::map<int, LT_CharacterTable> LT_CharacterTable::dicTable;

class LT_GameText {
 public:
  static constexpr const char* TableName = "LT_GameText";
  // Language columns, in ELanguage order (Korean = 0 ... Vietnamese = 15).
  static constexpr int LanguageCount = 16;

  std::string TID;
  std::string Kor;
  std::string Jpn;
  std::string Eng;
  std::string Fra;
  std::string Ity;
  std::string Ger;
  std::string Spn;
  std::string Chn_Ga;
  std::string Chn_Bu;
  std::string Ind;
  std::string Por;
  std::string Rus;
  std::string Thi;
  std::string Tur;
  std::string Ara;
  std::string Vnm;

  // The column of a language by its ELanguage number; nullptr outside 0..15.
  const std::string* Text(int languageIndex) const;

  static std::unordered_map<std::string, LT_GameText> dicTable;
  static const LT_GameText* Get(const std::string& tid);
  static bool LoadFile(const LoadTextDel& loadTextDel);
  static void UnloadFile() { dicTable.clear(); }

  // The web page's first download carries the table with the English column (and the row of
  // every language's own name); another language's column comes as a file of its own, named
  // by ColumnName ("LT_GameText.Jpn.csv": the four heading lines, then "TID,text" rows).
  // Fills that column in; false when the language is out of range. Rows it names that the
  // table lacks are added.
  static const char* ColumnName(int languageIndex);
  static bool LoadLanguageColumn(int languageIndex, std::string_view text);
};
inline std::unordered_map<std::string, LT_GameText> LT_GameText::dicTable;

class LT_UpgradeTable {
 public:
  static constexpr const char* TableName = "LT_UpgradeTable";

  int TID = 0;
  int UpgradeStep = 0;
  int CharacterTID = 0;
  int Cost_UpgradePoint = 0;  // 0: the character's base model; above 0: an upgrade step
  int Cost_CharacterBuy_Point = 0;
  float Cost_CharacterBuy_Dollar_Android = 0;
  float Cost_CharacterBuy_Dollar_IOS = 0;
  float comboBonus = 0;
  float gemBonus = 0;
  float gemGenPercent = 0;
  float addFlyScore = 0;
  float addNormalScore = 0;
  float genSpecialBlockDistance = 0;
  float comboBSuccessPercent = 0;
  std::string PrefabName;  // model under "Character/Cha/"

  static std::map<int, LT_UpgradeTable> dicTable;
  static const LT_UpgradeTable* Get(int tid);
  static bool LoadFile(const LoadTextDel& loadTextDel);
  static void UnloadFile() { dicTable.clear(); }
};
inline std::map<int, LT_UpgradeTable> LT_UpgradeTable::dicTable;

class CrossPromotionTable {
 public:
  static constexpr const char* TableName = "CrossPromotionTable";

  int TID = 0;
  std::string Name_String_TID;
  int Promotion_Type = 0;
  std::string Promotion_Icon;
  std::string Promotion_ScreenShot_1;
  std::string Promotion_ScreenShot_2;
  std::string Promotion_ScreenShot_3;
  std::string Promotion_ScreenShot_4;
  std::string Promotion_ScreenShot_5;
  std::string Promotion_ScreenShot_6;
  int Reward_StarCoin1 = 0;
  int Reward_StarCoin2 = 0;
  int Reward_StarCoin3 = 0;
  std::string AOS_GameURL;
  std::string IOS_GameURL;
  std::string Reward_Desc_TID;

  static std::map<int, CrossPromotionTable> dicTable;
  static const CrossPromotionTable* Get(int tid);
  static bool LoadFile(const LoadTextDel& loadTextDel);
  static void UnloadFile() { dicTable.clear(); }
};
inline std::map<int, CrossPromotionTable> CrossPromotionTable::dicTable;

}  // namespace sg
