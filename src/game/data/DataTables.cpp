/*
 * Turns the text of each data table into rows of a map keyed by TID. A LoadFile pairs a column
 * list with its map, LoadTable hides the row type behind callbacks, and LoadRows splits the text,
 * reads the cells and stores the rows. Cells are matched to columns by position, so a column list
 * must follow the order in the file; the heading lines are skipped, not compared. Loading adds to
 * what the map holds, so loading the same table again without UnloadFile stops at the first
 * repeated TID. LoadLanguageColumn instead merges one language into the game text already there.
 */
#include "game/data/DataTables.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/core/log.h"

namespace sg {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Accepts a cell only if all of it is one integer that fits an int: " +12 " gives 12, while "12a",
// "1.5" and a blank cell fail. On failure out is left as it was. The plus sign is dropped by hand
// because from_chars does not take one.
bool ParseInt(std::string_view cell, int& out) {
  std::string_view s = TrimBlanks(cell);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  out = v;
  return true;
}

// Decimal numbers with a point only: no "nan", "inf", hex or the locale's comma.
bool ParseFloat(std::string_view cell, float& out) {
  std::string_view s = TrimBlanks(cell);
  if (s.empty()) return false;
  // The character filter alone would let "." or "e" through, so at least one digit is required as
  // well.
  bool digit = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != '.' && c != '+' && c != '-' && c != 'e' && c != 'E') {
      return false;
    }
  }
  if (!digit) return false;
  std::string text(s);
  // strtod follows LC_NUMERIC; the tables always use a point.
  const char* point = std::localeconv()->decimal_point;
  // Only a one-byte decimal point can be swapped in character for character. The change is made in
  // the copy, so the cell stays intact for the error line.
  if (point && point[0] != '.' && point[0] != '\0' && point[1] == '\0') {
    for (char& c : text)
      if (c == '.') c = point[0];
  }
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  // The filter checks characters, not their order. "1-2" passes it, but strtod stops after the 1,
  // so the cell is refused here.
  if (end != text.c_str() + text.size()) return false;
  float f = static_cast<float>(v);
  // Both widths are checked because a value such as 1e39 is finite as a double but too large for a
  // float.
  if (!std::isfinite(v) || !std::isfinite(f)) return false;
  out = f;
  return true;
}

// A column reads its cell into a row of its table's type (behind the void*): one loader for
// every table, not one copy per row type.
struct Column {
  const char* name;
  const char* kind;  // what the cell must hold, for the error line
  bool (*read)(void* row, const std::string& cell);
};

// The member is a template argument, so each column gets a plain function of the one signature
// that Column::read holds. The row pointer must really point at a Row, as nothing checks the cast.
template <class Row, int Row::*M>
bool IntCell(void* row, const std::string& cell) {
  return ParseInt(cell, static_cast<Row*>(row)->*M);
}
template <class Row, float Row::*M>
bool FloatCell(void* row, const std::string& cell) {
  return ParseFloat(cell, static_cast<Row*>(row)->*M);
}
// Text is stored as it stands, blanks included, and cannot fail. That is why SG_TEXT leaves the
// kind empty: no error line ever prints it.
template <class Row, std::string Row::*M>
bool TextCell(void* row, const std::string& cell) {
  static_cast<Row*>(row)->*M = cell;
  return true;
}

// The field name serves both as the member and, turned into text, as the column's name, so the two
// cannot drift apart.
#define SG_INT(R, f) \
  Column { #f, "an integer", &IntCell < R, &R::f> }
#define SG_FLOAT(R, f) \
  Column { #f, "a number", &FloatCell < R, &R::f> }
#define SG_TEXT(R, f) \
  Column { #f, "", &TextCell < R, &R::f> }

std::string Quote(std::string_view cell) {
  std::string q = "\"";
  q.append(cell);
  q += '"';
  return q;
}

// Where a table's rows go: `row` is filled cell by cell, then `keep` moves it into the table
// (false when its TID is there already) and `clear` readies it for the next line.
struct RowSink {
  void* row;
  void* table;
  bool (*keep)(void* table, void* row);
  void (*clear)(void* row);
};

// Fills a table from its file. A data error stops this table at the offending row; rows
// before it stay loaded.
bool LoadRows(const LoadTextDel& loadTextDel, const char* table, const Column* columns, size_t n,
              const RowSink& sink) {
  // False means only that there was no loader or no text. The data errors further down are logged
  // and return true, so a caller cannot tell a partly loaded table from a full one by the result.
  if (!loadTextDel) return false;
  std::optional<std::string> text = loadTextDel(table);
  if (!text) return false;

  std::string_view all(*text);
  size_t lineIndex = 0;
  size_t pos = 0;
  while (true) {
    size_t nl = all.find('\n', pos);
    std::string_view line = all.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (lineIndex >= static_cast<size_t>(GameDataGenerator::columnInfoMax) && !line.empty()) {
      std::string where = std::string(table) + " line " + std::to_string(lineIndex + 1);
      std::vector<std::string> cells = GameDataGenerator::SplitString(line);
      // Too few cells stop the load; cells beyond the last column are ignored.
      if (cells.size() < n) {
        Log::Error(where + ": " + std::to_string(cells.size()) + " cells, " + std::to_string(n) +
                   " needed; table load stopped");
        return true;
      }
      // One row object serves the whole file. Its strings may have been moved into the table by
      // the line before, so it is reset before it is filled again.
      sink.clear(sink.row);
      for (size_t i = 0; i < n; ++i) {
        const Column& col = columns[i];
        const std::string& cell = cells[i];
        if (!col.read(sink.row, cell)) {
          Log::Error(where + ", cell " + std::to_string(i) + " (" + col.name + "): " + Quote(cell) + " is not " +
                     col.kind + "; table load stopped");
          return true;
        }
      }
      if (!sink.keep(sink.table, sink.row)) {
        Log::Error(where + ", cell 0 (TID): " + Quote(cells[0]) + " is already in the table; table load stopped");
        return true;
      }
    }
    // The check comes after the line is handled, so a last line without a newline is still loaded.
    // A newline at the end only yields one more empty line, which is skipped.
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
    ++lineIndex;
  }
  return true;
}

template <class Row, class Map, size_t N>
bool LoadTable(const LoadTextDel& loadTextDel, const Column (&columns)[N], Map& dicTable) {
  Row row{};
  RowSink sink{&row, &dicTable,
               [](void* table, void* r) {
                 Row& row = *static_cast<Row*>(r);
                 // On a repeated TID try_emplace stores nothing and reports false, so the first
                 // row wins. For a new one the key is copied before the row is moved, which
                 // matters where the TID is itself a string inside that row.
                 return static_cast<Map*>(table)->try_emplace(row.TID, std::move(row)).second;
               },
               [](void* r) { *static_cast<Row*>(r) = Row{}; }};
  return LoadRows(loadTextDel, Row::TableName, columns, N, sink);
}

template <class Map, class Key>
auto Find(const Map& map, const Key& key) -> const typename Map::mapped_type* {
  // Looks up with find, not with the subscript operator, so asking for an unknown TID does not add
  // an empty row. Both map types keep their elements in place as they grow, so the pointer
  // outlives later inserts.
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

using AU = LT_AvatarUnlockTable;
const Column kAvatarUnlockColumns[] = {
    SG_INT(AU, TID),
    SG_TEXT(AU, CharacterNameKey),
    SG_TEXT(AU, Category),
    SG_FLOAT(AU, RequestValue1),
    SG_FLOAT(AU, RequestValue2),
    SG_FLOAT(AU, RequestValue3),
    SG_TEXT(AU, UnlockAvatarSkill),
    SG_FLOAT(AU, MagneticPower),
    SG_FLOAT(AU, BoosterPower),
    SG_INT(AU, BoosterCost),
    SG_TEXT(AU, BoosterString),
    SG_INT(AU, TextForm_TitleTID),
    SG_INT(AU, TextForm_DescTID),
    SG_TEXT(AU, IconFileName),
};

using PU = LT_PlatformUpgradeTable;
const Column kPlatformUpgradeColumns[] = {
    SG_INT(PU, TID), SG_INT(PU, UpgradeStep), SG_INT(PU, Cost), SG_FLOAT(PU, Power_Thrust), SG_FLOAT(PU, Power_Jump),
};

using CH = LT_CharacterTable;
const Column kCharacterColumns[] = {
    SG_INT(CH, TID),
    SG_TEXT(CH, CharacterNameKey),
    SG_INT(CH, IsLocked),
    SG_FLOAT(CH, Character_LowSpeed),
    SG_FLOAT(CH, Character_HighSpeed),
    SG_TEXT(CH, Character_speed_textKey),
};

using GT = LT_GameText;
// Language columns in ELanguage order.
const Column kGameTextColumns[] = {
    SG_TEXT(GT, TID), SG_TEXT(GT, Kor), SG_TEXT(GT, Jpn),    SG_TEXT(GT, Eng),    SG_TEXT(GT, Fra), SG_TEXT(GT, Ity),
    SG_TEXT(GT, Ger), SG_TEXT(GT, Spn), SG_TEXT(GT, Chn_Ga), SG_TEXT(GT, Chn_Bu), SG_TEXT(GT, Ind), SG_TEXT(GT, Por),
    SG_TEXT(GT, Rus), SG_TEXT(GT, Thi), SG_TEXT(GT, Tur),    SG_TEXT(GT, Ara),    SG_TEXT(GT, Vnm),
};

using UP = LT_UpgradeTable;
const Column kUpgradeColumns[] = {
    SG_INT(UP, TID),
    SG_INT(UP, UpgradeStep),
    SG_INT(UP, CharacterTID),
    SG_INT(UP, Cost_UpgradePoint),
    SG_INT(UP, Cost_CharacterBuy_Point),
    SG_FLOAT(UP, Cost_CharacterBuy_Dollar_Android),
    SG_FLOAT(UP, Cost_CharacterBuy_Dollar_IOS),
    SG_FLOAT(UP, comboBonus),
    SG_FLOAT(UP, gemBonus),
    SG_FLOAT(UP, gemGenPercent),
    SG_FLOAT(UP, addFlyScore),
    SG_FLOAT(UP, addNormalScore),
    SG_FLOAT(UP, genSpecialBlockDistance),
    SG_FLOAT(UP, comboBSuccessPercent),
    SG_TEXT(UP, PrefabName),
};

using CP = CrossPromotionTable;
// The integer columns cannot be left blank: a row without a reward needs 0 in its Reward_StarCoin
// cells, or the load stops there. Blank text cells are accepted.
const Column kCrossPromotionColumns[] = {
    SG_INT(CP, TID),
    SG_TEXT(CP, Name_String_TID),
    SG_INT(CP, Promotion_Type),
    SG_TEXT(CP, Promotion_Icon),
    SG_TEXT(CP, Promotion_ScreenShot_1),
    SG_TEXT(CP, Promotion_ScreenShot_2),
    SG_TEXT(CP, Promotion_ScreenShot_3),
    SG_TEXT(CP, Promotion_ScreenShot_4),
    SG_TEXT(CP, Promotion_ScreenShot_5),
    SG_TEXT(CP, Promotion_ScreenShot_6),
    SG_INT(CP, Reward_StarCoin1),
    SG_INT(CP, Reward_StarCoin2),
    SG_INT(CP, Reward_StarCoin3),
    SG_TEXT(CP, AOS_GameURL),
    SG_TEXT(CP, IOS_GameURL),
    SG_TEXT(CP, Reward_Desc_TID),
};

}  // namespace

const LT_AvatarUnlockTable* LT_AvatarUnlockTable::Get(int tid) { return Find(dicTable, tid); }
bool LT_AvatarUnlockTable::LoadFile(const LoadTextDel& d) { return LoadTable<AU>(d, kAvatarUnlockColumns, dicTable); }

const LT_PlatformUpgradeTable* LT_PlatformUpgradeTable::Get(int tid) { return Find(dicTable, tid); }
bool LT_PlatformUpgradeTable::LoadFile(const LoadTextDel& d) { return LoadTable<PU>(d, kPlatformUpgradeColumns, dicTable); }

const LT_CharacterTable* LT_CharacterTable::Get(int tid) { return Find(dicTable, tid); }
bool LT_CharacterTable::LoadFile(const LoadTextDel& d) { return LoadTable<CH>(d, kCharacterColumns, dicTable); }

const LT_GameText* LT_GameText::Get(const std::string& tid) { return Find(dicTable, tid); }
bool LT_GameText::LoadFile(const LoadTextDel& d) { return LoadTable<GT>(d, kGameTextColumns, dicTable); }

namespace {
// Must keep the order of kGameTextColumns without its leading TID. Text and LoadLanguageColumn go
// by this list and ColumnName by the other, so a mismatch would put one language's text under
// another's name.
constexpr std::string LT_GameText::*kLanguageColumns[LT_GameText::LanguageCount] = {
    &GT::Kor,    &GT::Jpn, &GT::Eng, &GT::Fra, &GT::Ity, &GT::Ger, &GT::Spn, &GT::Chn_Ga,
    &GT::Chn_Bu, &GT::Ind, &GT::Por, &GT::Rus, &GT::Thi, &GT::Tur, &GT::Ara, &GT::Vnm};
}  // namespace

const std::string* LT_GameText::Text(int languageIndex) const {
  if (languageIndex < 0 || languageIndex >= LanguageCount) return nullptr;
  // Points into the row itself, so it is valid only as long as the row is. A language without text
  // gives an empty string, not null.
  return &(this->*kLanguageColumns[languageIndex]);
}

const char* LT_GameText::ColumnName(int languageIndex) {
  if (languageIndex < 0 || languageIndex >= LanguageCount) return nullptr;
  // The added 1 steps over the TID column: language 1 is entry 2, "Jpn".
  return kGameTextColumns[languageIndex + 1].name;
}

// More lenient than LoadRows: a line with fewer than two cells or an empty TID is passed over and
// the rest still loads. A repeated TID is no error either; its later text replaces the earlier
// one. Empty input changes nothing and returns true.
bool LT_GameText::LoadLanguageColumn(int languageIndex, std::string_view all) {
  if (languageIndex < 0 || languageIndex >= LanguageCount) return false;
  size_t lineIndex = 0, pos = 0;
  while (pos < all.size()) {
    size_t nl = all.find('\n', pos);
    std::string_view line = all.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (lineIndex >= static_cast<size_t>(GameDataGenerator::columnInfoMax) && !line.empty()) {
      std::vector<std::string> cells = GameDataGenerator::SplitString(line);
      if (cells.size() >= 2 && !cells[0].empty()) {
        // The subscript finds the row or adds one whose other languages are empty. An added row
        // starts without its TID, so the next line sets it; for a row already there, only this
        // language's text changes.
        LT_GameText& row = dicTable[cells[0]];
        row.TID = cells[0];
        row.*kLanguageColumns[languageIndex] = std::move(cells[1]);
      }
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
    ++lineIndex;
  }
  return true;
}

const LT_UpgradeTable* LT_UpgradeTable::Get(int tid) { return Find(dicTable, tid); }
bool LT_UpgradeTable::LoadFile(const LoadTextDel& d) { return LoadTable<UP>(d, kUpgradeColumns, dicTable); }

// Returns a pointer into dicTable. UnloadFile ends the life of every row, including one remembered
// in CrossPromotionController::CurrentPromotionTable.
const CrossPromotionTable* CrossPromotionTable::Get(int tid) { return Find(dicTable, tid); }
bool CrossPromotionTable::LoadFile(const LoadTextDel& d) { return LoadTable<CP>(d, kCrossPromotionColumns, dicTable); }

}  // namespace sg
