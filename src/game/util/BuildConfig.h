// Build settings from content/Config/build.json: the save key, service ids,
// store links and other values that must never be written into code.
// Keys are dotted paths into the JSON object ("save.key"). The file is read
// on first use (or by Load at start-up); a missing or broken file is logged
// and every lookup then falls back to its default.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sg {

class BuildConfig {
 public:
  // Reads "Config/build.json" under the content folder. False (logged) when
  // the file is missing or is not a JSON object; the settings are then empty.
  static bool Load();
  // Replaces the settings with this JSON text; `source` names it in errors.
  static bool LoadFromText(std::string_view json, std::string_view source = "build settings");
  static bool IsLoaded();
  // Forgets the settings; the next lookup reads the file again.
  static void Reset();

  static bool Has(std::string_view key);
  // A text setting; numbers and booleans are not texts.
  static std::optional<std::string> GetString(std::string_view key);
  static std::string GetString(std::string_view key, std::string_view defaultValue);
  static std::optional<long long> GetInt(std::string_view key);
  static long long GetInt(std::string_view key, long long defaultValue);
  static std::optional<double> GetNumber(std::string_view key);
  static std::optional<bool> GetBool(std::string_view key);
  static bool GetBool(std::string_view key, bool defaultValue);
  // The setting as compact JSON text ("" when absent), for lists and objects.
  static std::string GetJson(std::string_view key);
};

}  // namespace sg
