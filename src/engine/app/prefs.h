// Stored preferences: integers, floats and texts by key, kept in
// "prefs.json" in the data folder. Changes are written at the end of the
// frame they happen in (and by Save), then the data folder is synced.
#pragma once

#include <string>
#include <string_view>

namespace sg {

class PlayerPrefs {
 public:
  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Writes pending changes now.
  static void Save();

  // Engine: reads the file (a broken file is kept aside and the values start empty).
  static void Load(const std::string& file);
  static void FlushIfDirty();
  static const std::string& file();
};

}  // namespace sg
