// Loads the six data tables at start-up and holds the line rule every table
// file is cut with. Tables are filled once and then only read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sg {

// Returns the text of the named table ("LT_GameText"), or nothing when the
// table has no file.
using LoadTextDel = std::function<std::optional<std::string>(const std::string& tableName)>;

class GameDataGenerator {
 public:
  // Lines 0..3 of every table file describe the columns for the editors.
  static constexpr int columnInfoMax = 4;

  // Loads the tables in their fixed order and stops at the first missing file
  // ("<name> Load Fail"); true when all six were found. A data error inside a
  // table stops that table only (logged with table, line and cell).
  static bool Initialize(const LoadTextDel& loadTextDel);
  static void Unload();

  // The loader the start-up uses: the text resource "DataTable/<name>".
  static LoadTextDel ResourceLoader();

  // Cells of one line. Quotes only toggle a mode and never reach a cell; a
  // cell ends at a comma outside quotes or at a carriage return; whatever
  // follows the last terminator is dropped.
  static std::vector<std::string> SplitString(std::string_view strSrc);
};

}  // namespace sg
