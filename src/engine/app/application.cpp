/*
 * Keeps the process-wide application and screen state in one record and answers the static
 * Application and Screen calls from it. Engine::Init calls Bind to attach a backend, data folder
 * and language list; until then the calls work on defaults, and those that need the platform do
 * nothing or return a fallback. Focus and pause setters store the new value, then notify
 * subscribers. Language tags are reduced to a SystemLanguage by parsing the first preferred tag.
 * Nothing here takes a lock around the shared record.
 */
#include "engine/app/application.h"

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"
#include "platform/platform.h"

namespace sg {

namespace {
// The backend pointer is borrowed: Engine owns the object. Because focused starts true and paused
// false, a first SetFocused(true) or SetPaused(false) raises no event.
struct AppState {
  platform::Backend* backend = nullptr;
  std::string dataPath = ".";
  std::vector<std::string> languages{"en-US"};
  bool languagesOverridden = false;
  bool quitting = false;
  bool focused = true;
  bool paused = false;
  Event<bool> focusChanged, pauseChanged;
  int width = 540, height = 960;
  ScreenOrientation orientation = ScreenOrientation::Portrait;
  bool multiTouch = true;
};
// Built on first call, so code that runs during static initialisation can use it whatever the link
// order.
AppState& st() {
  static AppState s;
  return s;
}
// The cast to unsigned char matters: std::tolower is undefined for negative char values other than
// EOF. Underscores become hyphens, so "zh_TW" turns into "zh-tw".
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::replace(s.begin(), s.end(), '_', '-');
  return s;
}
}  // namespace

// Trailing slashes are trimmed because callers append "/name" to the path; a lone "/" is kept.
void Application::Bind(platform::Backend* backend, std::string dataPath) {
  AppState& s = st();
  s.backend = backend;
  while (dataPath.size() > 1 && dataPath.back() == '/') dataPath.pop_back();
  s.dataPath = std::move(dataPath);
  // An override made earlier wins over the platform's list, and an empty list from the platform
  // leaves the previous one in place.
  if (backend && !s.languagesOverridden) {
    auto langs = backend->PreferredLanguages();
    if (!langs.empty()) s.languages = std::move(langs);
  }
  // Without this a quit left over from an earlier run would stop the next engine before its first
  // frame.
  s.quitting = false;
}

void Application::OverrideLanguages(std::vector<std::string> tags) {
  st().languages = std::move(tags);
  st().languagesOverridden = true;
}

const std::string& Application::persistentDataPath() { return st().dataPath; }

RuntimePlatform Application::platform() {
  if (!st().backend) return RuntimePlatform::LinuxPlayer;
  switch (st().backend->Id()) {
    case platform::PlatformId::Linux: return RuntimePlatform::LinuxPlayer;
    case platform::PlatformId::Windows: return RuntimePlatform::WindowsPlayer;
    case platform::PlatformId::MacOS: return RuntimePlatform::OSXPlayer;
    case platform::PlatformId::Web: return RuntimePlatform::WebGLPlayer;
    case platform::PlatformId::Android: return RuntimePlatform::Android;
    case platform::PlatformId::IOS: return RuntimePlatform::IPhonePlayer;
  }
  return RuntimePlatform::LinuxPlayer;
}

bool Application::isMobilePlatform() {
  auto p = platform();
  return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}

const std::vector<std::string>& Application::preferredLanguages() { return st().languages; }

// "zh_Hant_TW" becomes "zh-hant-tw", giving primary "zh" and rest "hant-tw". A tag with no
// separator is all primary, with an empty rest.
SystemLanguage Application::LanguageFromTag(const std::string& tag) {
  std::string t = Lower(tag);
  std::string primary = t.substr(0, t.find('-'));
  std::string rest = t.size() > primary.size() ? t.substr(primary.size() + 1) : std::string();
  auto has = [&](const char* part) {
    // whole subtags only: "zh-hant-tw" has "hant" and "tw"
    size_t pos = 0;
    // Hyphens on both ends make the search match whole subtags: "-hant-tw-" contains "-tw-", while
    // "mo" is not found inside "-mong-".
    std::string r = "-" + rest + "-";
    std::string p = std::string("-") + part + "-";
    return r.find(p, pos) != std::string::npos;
  };
  if (primary == "zh") {
    if (has("hant") || has("tw") || has("hk") || has("mo")) return SystemLanguage::ChineseTraditional;
    if (has("hans") || has("cn") || has("sg")) return SystemLanguage::ChineseSimplified;
    return SystemLanguage::Chinese;
  }
  // Codes must be lower case, as the tag was lowered first. Several codes may share a language:
  // "iw" and "in" are the older codes for Hebrew and Indonesian.
  static const std::pair<const char*, SystemLanguage> table[] = {
      {"af", SystemLanguage::Afrikaans}, {"ar", SystemLanguage::Arabic},     {"eu", SystemLanguage::Basque},
      {"be", SystemLanguage::Belarusian}, {"bg", SystemLanguage::Bulgarian}, {"ca", SystemLanguage::Catalan},
      {"cs", SystemLanguage::Czech},     {"da", SystemLanguage::Danish},     {"nl", SystemLanguage::Dutch},
      {"en", SystemLanguage::English},   {"et", SystemLanguage::Estonian},   {"fo", SystemLanguage::Faroese},
      {"fi", SystemLanguage::Finnish},   {"fr", SystemLanguage::French},     {"de", SystemLanguage::German},
      {"el", SystemLanguage::Greek},     {"he", SystemLanguage::Hebrew},     {"iw", SystemLanguage::Hebrew},
      {"hu", SystemLanguage::Hungarian}, {"is", SystemLanguage::Icelandic},  {"id", SystemLanguage::Indonesian},
      {"in", SystemLanguage::Indonesian}, {"it", SystemLanguage::Italian},   {"ja", SystemLanguage::Japanese},
      {"ko", SystemLanguage::Korean},    {"lv", SystemLanguage::Latvian},    {"lt", SystemLanguage::Lithuanian},
      {"no", SystemLanguage::Norwegian}, {"nb", SystemLanguage::Norwegian},  {"nn", SystemLanguage::Norwegian},
      {"pl", SystemLanguage::Polish},    {"pt", SystemLanguage::Portuguese}, {"ro", SystemLanguage::Romanian},
      {"ru", SystemLanguage::Russian},   {"sh", SystemLanguage::SerboCroatian}, {"sr", SystemLanguage::SerboCroatian},
      {"hr", SystemLanguage::SerboCroatian}, {"sk", SystemLanguage::Slovak}, {"sl", SystemLanguage::Slovenian},
      {"es", SystemLanguage::Spanish},   {"sv", SystemLanguage::Swedish},    {"th", SystemLanguage::Thai},
      {"tr", SystemLanguage::Turkish},   {"uk", SystemLanguage::Ukrainian},  {"vi", SystemLanguage::Vietnamese},
  };
  // Compares the entire primary subtag, so "fil" does not match "fi" and ends as Unknown.
  for (auto& [code, lang] : table)
    if (primary == code) return lang;
  return SystemLanguage::Unknown;
}

SystemLanguage Application::systemLanguage() {
  auto& l = st().languages;
  return l.empty() ? SystemLanguage::Unknown : LanguageFromTag(l.front());
}

// The link check comes before the backend check, so a refused link is logged even with no backend
// bound. Subscribers hear only of links the backend reported as opened.
bool Application::OpenURL(const std::string& url) {
  if (!platform::IsWebLink(url)) {
    Log::Warning("OpenURL refused (only http and https links open): " + url);
    return false;
  }
  if (!st().backend) return false;
  bool ok = st().backend->OpenUrl(url);
  if (!ok) Log::Warning("OpenURL failed: " + url);
  else urlOpened().Invoke(url);
  return ok;
}

Event<const std::string&>& Application::urlOpened() {
  static Event<const std::string&> e;
  return e;
}

// Only raises a flag; Engine::ShouldStop reads it between frames, so the current frame still
// finishes.
void Application::Quit() { st().quitting = true; }
bool Application::isQuitting() { return st().quitting; }
void Application::ResetQuit() { st().quitting = false; }
bool Application::isFocused() { return st().focused; }
bool Application::isPaused() { return st().paused; }
// The value is stored before the event fires, so a subscriber that asks isFocused() already gets
// the new state.
void Application::SetFocused(bool f) {
  if (st().focused == f) return;
  st().focused = f;
  st().focusChanged.Invoke(f);
}
void Application::SetPaused(bool p) {
  if (st().paused == p) return;
  st().paused = p;
  st().pauseChanged.Invoke(p);
}
Event<bool>& Application::focusChanged() { return st().focusChanged; }
Event<bool>& Application::pauseChanged() { return st().pauseChanged; }

void Application::SyncDataFolder() {
  if (st().backend) st().backend->SyncDataDir();
}

const std::string& Application::version() {
  static const std::string v = "0.1.0";
  return v;
}

int Screen::width() { return st().width; }
int Screen::height() { return st().height; }
float Screen::dpi() { return 160.0f; }
ScreenOrientation Screen::orientation() { return st().orientation; }
// The backend receives a single bit, true for Portrait alone; the full value stays here for
// orientation().
void Screen::SetOrientation(ScreenOrientation o) {
  st().orientation = o;
  if (st().backend) st().backend->SetOrientationPortrait(o == ScreenOrientation::Portrait);
}
bool Screen::multiTouchEnabled() { return st().multiTouch; }
void Screen::SetMultiTouchEnabled(bool on) { st().multiTouch = on; }
// Records the size the engine reports and does not resize the window.
void Screen::SetSize(int w, int h) {
  st().width = w;
  st().height = h;
}

}  // namespace sg
