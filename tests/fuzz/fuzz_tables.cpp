// The cell rule and the six table loaders on arbitrary text: no crash, no
// sanitizer report, and the rule's promises hold (no quote or CR in a cell).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "game/data/DataTables.h"
#include "game/data/GameDataGenerator.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sg::Log::SetEchoToStderr(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view line(text.data() + start, (nl == std::string::npos ? text.size() : nl) - start);
    for (const std::string& cell : sg::GameDataGenerator::SplitString(line))
      if (cell.find('"') != std::string::npos || cell.find('\r') != std::string::npos) std::abort();
    if (nl == std::string::npos) break;
    start = nl + 1;
  }

  // Every table reads the same text; the first byte picks one table to be missing.
  const std::string missing = size > 0 && data[0] % 7 < 6 ? std::to_string(data[0] % 7) : "";
  int index = 0;
  sg::GameDataGenerator::Unload();
  sg::GameDataGenerator::Initialize([&](const std::string&) -> std::optional<std::string> {
    if (std::to_string(index++) == missing) return std::nullopt;
    return text;
  });
  for (const auto& [key, row] : sg::LT_GameText::dicTable)
    if (sg::LT_GameText::Get(key) != &row) std::abort();
  sg::GameDataGenerator::Unload();
  return 0;
}
