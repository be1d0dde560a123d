// Application services: data folder, platform identity, system language,
// screen, links, quitting, and the focus/background notifications.
#pragma once

#include <string>
#include <vector>

#include "engine/core/reactive.h"

namespace sg {

namespace platform {
class Backend;
}

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, WebGLPlayer, Android, IPhonePlayer };

enum class SystemLanguage {
  Afrikaans, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, Czech, Danish, Dutch, English, Estonian,
  Faroese, Finnish, French, German, Greek, Hebrew, Hungarian, Icelandic, Indonesian, Italian, Japanese, Korean,
  Latvian, Lithuanian, Norwegian, Polish, Portuguese, Romanian, Russian, SerboCroatian, Slovak, Slovenian, Spanish,
  Swedish, Thai, Turkish, Ukrainian, Vietnamese, ChineseSimplified, ChineseTraditional, Unknown
};

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

class Application {
 public:
  static const std::string& persistentDataPath();  // ends without "/"
  static RuntimePlatform platform();
  static bool isMobilePlatform();
  static bool isEditor() { return false; }
  // The first device language as a SystemLanguage (Chinese split by script/region:
  // "zh-Hans"/"zh-CN"/"zh-SG" simplified, "zh-Hant"/"zh-TW"/"zh-HK"/"zh-MO" traditional, plain "zh" Chinese).
  static SystemLanguage systemLanguage();
  static SystemLanguage LanguageFromTag(const std::string& bcp47);
  static const std::vector<std::string>& preferredLanguages();
  // http/https only; anything else is refused and logged.
  static bool OpenURL(const std::string& url);
  static void Quit();
  static bool isQuitting();
  static bool isFocused();
  static bool isPaused();
  static void SyncDataFolder();
  static const std::string& version();

  // Notifications besides the component hooks.
  static Event<bool>& focusChanged();
  static Event<bool>& pauseChanged();
  // Every link the platform opened (tests and the play scripts watch it).
  static Event<const std::string&>& urlOpened();

  // Engine wiring.
  static void Bind(platform::Backend* backend, std::string dataPath);
  static void OverrideLanguages(std::vector<std::string> tags);
  static void SetFocused(bool f);
  static void SetPaused(bool p);
  static void ResetQuit();
};

class Screen {
 public:
  static int width();
  static int height();
  static float dpi();
  static ScreenOrientation orientation();
  static void SetOrientation(ScreenOrientation o);
  static bool multiTouchEnabled();
  static void SetMultiTouchEnabled(bool on);
  // Engine wiring.
  static void SetSize(int w, int h);
};

}  // namespace sg
