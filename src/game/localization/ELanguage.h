// The sixteen game languages, numbered as the text table's columns and as the
// stored "game_language" preference; None means "not chosen yet".
#pragma once

namespace sg {

enum class ELanguage {
  Korean = 0,
  Japanese = 1,
  English = 2,
  French = 3,
  Italian = 4,
  German = 5,
  Spanish = 6,
  ChineseSimplified = 7,
  ChineseTraditional = 8,
  Indonesian = 9,
  Portuguese = 10,
  Russian = 11,
  Thai = 12,
  Turkish = 13,
  Arabic = 14,
  Vietnamese = 15,
  None = 16,
};

inline constexpr int kLanguageCount = 16;

}  // namespace sg
