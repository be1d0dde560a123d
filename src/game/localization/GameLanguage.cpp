#include "game/localization/GameLanguage.h"

#include <set>

#include "engine/app/prefs.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "engine/text/fonts.h"
#include "engine/text/text_layout.h"
#include "game/data/DataTables.h"
#include "game/localization/LocalizedText.h"
#include "game/util/Extension.h"
#include "platform/fetch.h"
#include "platform/files.h"

namespace sg {

ObservableValue<ELanguage> GameLanguage::language{ELanguage::None};

namespace {

std::string_view Trim(std::string_view s) {
  // The same blanks a C# Trim() removes for the keys we meet: ASCII white space.
  constexpr std::string_view blanks = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

// Keys already reported as missing, so a label asked every frame warns once.
std::set<std::string, std::less<>>& ReportedMissing() {
  static std::set<std::string, std::less<>> keys;
  return keys;
}

// Languages whose texts were asked for, and how many are still on their way.
struct TextDownloads {
  bool asked[kLanguageCount] = {};
  int pending = 0;
};
TextDownloads& Downloads() {
  static TextDownloads d;
  return d;
}

// The web page starts with the English texts; another language's column is fetched the first
// time it is chosen (web/packages.txt). Natively the table has every column: nothing to fetch.
void FetchLanguageText(ELanguage lang) {
  int n = static_cast<int>(lang);
  TextDownloads& d = Downloads();
  if (lang == ELanguage::English || n < 0 || n >= kLanguageCount || d.asked[n]) return;
  d.asked[n] = true;
  const std::string file = std::string("DataTable/") + LT_GameText::TableName + "." + LT_GameText::ColumnName(n) + ".csv";
  const std::string dest = Resources::Root() + "/" + file;
  auto done = [n, lang, dest, file](bool ok, const std::string& error) {
    TextDownloads& dl = Downloads();
    --dl.pending;
    std::optional<std::string> text = ok ? platform::ReadFile(dest) : std::nullopt;
    if (!text) {
      Log::Error("GameLanguage: texts of " + std::string(GameLanguage::CultureName(lang)) + " did not come (" +
                 (ok ? "cannot read " + dest : error) + "); they show in English");
      dl.asked[n] = false;  // asked again when the language is chosen again
      return;
    }
    LT_GameText::LoadLanguageColumn(n, *text);
    // Every label reads its text again: the ones that watch the language and the rest.
    if (GameLanguage::language.Value() == lang) {
      GameLanguage::language.SetValueAndForceNotify(lang);
      LocalizedText::SubscribeAll();
    }
  };
  ++d.pending;
  if (!platform::FetchFileAsync("late/" + file, dest, done)) --d.pending;
}

}  // namespace

bool GameLanguage::TextsOnTheirWay() {
  if (Downloads().pending > 0) return true;
  int n = static_cast<int>(language.Value());
  return n >= 0 && n < kLanguageCount && text::Fonts::LettersOnTheirWay(static_cast<TextLanguage>(n));
}

void GameLanguage::InitGameLanguage() {
  // The table was (re)loaded from its file: a language's column fetched before is asked again.
  for (bool& asked : Downloads().asked) asked = false;
  int stored = PlayerPrefs::GetInt(PrefKey, -1);
  if (stored == -1) {
    ChangeLanguage(Application::systemLanguage());
    return;
  }
  // Taken as stored: a number outside the table gives empty texts, not a guess.
  ChangeLanguage(static_cast<ELanguage>(stored));
}

const char* GameLanguage::CultureName(ELanguage lang) {
  static constexpr const char* kNames[kLanguageCount] = {"ko-KR", "ja-JP", "en-US", "fr-FR", "it-IT", "de-DE",
                                                          "es-ES", "zh-CN", "zh-TW", "id-ID", "pt-BR", "ru-RU",
                                                          "th-TH", "tr-TR", "ar-SA", "vi-VN"};
  int n = static_cast<int>(lang);
  return n >= 0 && n < kLanguageCount ? kNames[n] : "en-US";
}

ELanguage GameLanguage::FromSystemLanguage(SystemLanguage deviceLanguage) {
  switch (deviceLanguage) {
    case SystemLanguage::Korean:
      return ELanguage::Korean;
    case SystemLanguage::Japanese:
      return ELanguage::Japanese;
    case SystemLanguage::French:
      return ELanguage::French;
    case SystemLanguage::Italian:
      return ELanguage::Italian;
    case SystemLanguage::German:
      return ELanguage::German;
    case SystemLanguage::Spanish:
      return ELanguage::Spanish;
    case SystemLanguage::ChineseSimplified:
      return ELanguage::ChineseSimplified;
    case SystemLanguage::ChineseTraditional:
      return ELanguage::ChineseTraditional;
    case SystemLanguage::Indonesian:
      return ELanguage::Indonesian;
    case SystemLanguage::Portuguese:
      return ELanguage::Portuguese;
    case SystemLanguage::Russian:
      return ELanguage::Russian;
    case SystemLanguage::Thai:
      return ELanguage::Thai;
    case SystemLanguage::Turkish:
      return ELanguage::Turkish;
    case SystemLanguage::Arabic:
      return ELanguage::Arabic;
    case SystemLanguage::Vietnamese:
      return ELanguage::Vietnamese;
    // Plain Chinese carries no script, and we do not guess one.
    default:
      return ELanguage::English;
  }
}

void GameLanguage::ChangeLanguage(SystemLanguage deviceLanguage) { ChangeLanguage(FromSystemLanguage(deviceLanguage)); }

static_assert(static_cast<int>(TextLanguage::Korean) == static_cast<int>(ELanguage::Korean) &&
                  static_cast<int>(TextLanguage::Japanese) == static_cast<int>(ELanguage::Japanese) &&
                  static_cast<int>(TextLanguage::ChineseTraditional) == static_cast<int>(ELanguage::ChineseTraditional) &&
                  static_cast<int>(TextLanguage::Vietnamese) == static_cast<int>(ELanguage::Vietnamese),
              "the text system's languages follow the game's numbering");

void GameLanguage::ChangeLanguage(ELanguage newLanguage) {
  if (newLanguage == ELanguage::None) return;
  PlayerPrefs::SetInt(PrefKey, static_cast<int>(newLanguage));
  // The text system picks the regional CJK face (and fetches fonts) by the game's language.
  int n = static_cast<int>(newLanguage);
  if (n >= 0 && n < kLanguageCount) TextSettings::SetLanguage(static_cast<TextLanguage>(n));
  // Numbers read the way the player's language writes them ("1.234.567" in German).
  SetCultureName(CultureName(newLanguage));
  FetchLanguageText(newLanguage);
  language.SetValue(newLanguage);
}

std::string GameLanguage::GetText(std::string_view tid) {
  std::string_view key = Trim(tid);
  if (key.empty()) return {};
  return SceneExtension::ToRichTextFormat(GetLanguageText(language.Value(), key));
}

std::string GameLanguage::GetText(std::string_view tid, ELanguage inLanguage) {
  if (tid.empty()) return {};
  return SceneExtension::ToRichTextFormat(GetLanguageText(inLanguage, tid));
}

std::string GameLanguage::GetLanguageText(ELanguage inLanguage, std::string_view tid) {
  int index = static_cast<int>(inLanguage);
  if (index < 0 || index >= kLanguageCount) return {};
  const LT_GameText* row = LT_GameText::Get(std::string(tid));
  if (!row) {
    auto& reported = ReportedMissing();
    if (reported.find(tid) == reported.end()) {
      reported.emplace(tid);
      Log::Warning(Format("GameLanguage: no text for key '{0}' in LT_GameText", tid));
    }
    return std::string(tid);
  }
  const std::string* cell = row->Text(index);
  return cell ? *cell : std::string();
}

}  // namespace sg
