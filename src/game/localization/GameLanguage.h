// The current game language and text lookup by key.
//
// The language is chosen once at start-up: the stored choice ("game_language")
// when there is one, else the device language, which is then stored as if the
// player had picked it. Every text the player reads goes through GetText.
#pragma once

#include <string>
#include <string_view>

#include "engine/app/application.h"
#include "engine/core/reactive.h"
#include "game/localization/ELanguage.h"
#include "game/util/Format.h"

namespace sg {

class GameLanguage {
 public:
  static constexpr const char* PrefKey = "game_language";

  // None until InitGameLanguage; afterwards one of the sixteen languages.
  static ObservableValue<ELanguage> language;

  static void InitGameLanguage();
  // Device language to game language; English for anything we do not ship.
  static void ChangeLanguage(SystemLanguage deviceLanguage);
  // The player's choice: stored and made current. None does nothing.
  static void ChangeLanguage(ELanguage newLanguage);
  static ELanguage FromSystemLanguage(SystemLanguage deviceLanguage);
  // True while the web page is fetching a chosen language's texts (they show in English
  // until then) or the letters of its font beyond the first frame's; the start-up waits for them.
  static bool TextsOnTheirWay();
  // The number culture of a language ("de-DE"); English for None.
  static const char* CultureName(ELanguage lang);

  // Text of a key in the current language; the key is trimmed and "\n" in the
  // cell becomes a line break.
  static std::string GetText(std::string_view tid);
  // Same in the given language, with the key taken as it is.
  static std::string GetText(std::string_view tid, ELanguage inLanguage);

  template <class... Args>
  static std::string GetTextFormat(std::string_view tid, const Args&... args) {
    return Format(GetText(tid), args...);
  }

  // The raw table cell. A key missing from the table comes back as the key
  // itself (warned once per key); a language without a column gives "".
  static std::string GetLanguageText(ELanguage inLanguage, std::string_view tid);
};

}  // namespace sg
