/*
 * Walks one constant list of tables to fill or clear them through their static functions, taking
 * each file's text from a loader the caller passes in. ResourceLoader supplies such a loader, and
 * SplitString cuts one line of table text into cells.
 */
#include "game/data/GameDataGenerator.h"

#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "game/data/DataTables.h"

namespace sg {

namespace {

struct TableEntry {
  const char* name;
  bool (*load)(const LoadTextDel&);
  void (*unload)();
};

// Start-up order; a missing file stops the load here.
constexpr TableEntry kTables[] = {
    {LT_AvatarUnlockTable::TableName, &LT_AvatarUnlockTable::LoadFile, &LT_AvatarUnlockTable::UnloadFile},
    {LT_PlatformUpgradeTable::TableName, &LT_PlatformUpgradeTable::LoadFile, &LT_PlatformUpgradeTable::UnloadFile},
    {LT_CharacterTable::TableName, &LT_CharacterTable::LoadFile, &LT_CharacterTable::UnloadFile},
    {LT_GameText::TableName, &LT_GameText::LoadFile, &LT_GameText::UnloadFile},
    {LT_UpgradeTable::TableName, &LT_UpgradeTable::LoadFile, &LT_UpgradeTable::UnloadFile},
    {CrossPromotionTable::TableName, &CrossPromotionTable::LoadFile, &CrossPromotionTable::UnloadFile},
};

}  // namespace

bool GameDataGenerator::Initialize(const LoadTextDel& loadTextDel) {
  for (const TableEntry& t : kTables) {
    // Tables loaded before the failing one stay filled. Unload still walks the whole list, so
    // after a failure it also reaches tables that were never loaded.
    if (!t.load(loadTextDel)) {
      Log::Error(std::string(t.name) + " Load Fail");
      return false;
    }
  }
  return true;
}

void GameDataGenerator::Unload() {
  for (const TableEntry& t : kTables) t.unload();
}

LoadTextDel GameDataGenerator::ResourceLoader() {
  return [](const std::string& tableName) -> std::optional<std::string> {
    auto asset = Resources::Load<TextAsset>("DataTable/" + tableName);
    if (!asset) return std::nullopt;
    return asset->text();
  };
}

std::vector<std::string> GameDataGenerator::SplitString(std::string_view strSrc) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (char c : strSrc) {
    if (c == '"') {
      // The line a,"b,c",d with a closing carriage return gives the cells a, then b,c and then d.
      // A carriage return ends the cell even inside quotes and clears the mode, so an unclosed
      // quote cannot swallow the text after it.
      quoted = !quoted;
    } else if (c == '\r' || (c == ',' && !quoted)) {
      cells.push_back(std::move(cell));
      cell.clear();
      quoted = false;
    } else {
      cell += c;
    }
  }
  // An unterminated last cell is dropped on purpose: the data files end every line with CR LF.
  return cells;
}

}  // namespace sg
