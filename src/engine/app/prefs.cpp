/*
 * Keeps typed preference values in one in-memory map and mirrors it to a JSON file. Load picks the
 * file and fills the map; the getters read the map alone, while the setters and deletions change
 * it and raise a dirty flag. FlushIfDirty turns that flag into a Save, and Written raises it again
 * when a write fails, so the next flush retries. Load has to come first, since it empties the map
 * and names the file that Save needs.
 */
#include "engine/app/prefs.h"

#include <map>
#include <nlohmann/json.hpp>
#include <variant>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "platform/files.h"

namespace sg {

namespace {
using PrefValue = std::variant<int, float, std::string>;
struct PrefsState {
  std::map<std::string, PrefValue, std::less<>> values;
  std::string file;
  bool dirty = false;
};
PrefsState& prefsState() {
  static PrefsState s;
  return s;
}
// Gives null both for a missing key and for a key holding another type, so the getters fall back
// to their default: after SetInt("a", 3), GetFloat("a", 0.5f) gives 0.5, not 3.
template <class T>
const T* Get(std::string_view key) {
  auto& v = prefsState().values;
  auto it = v.find(key);
  return it == v.end() ? nullptr : std::get_if<T>(&it->second);
}
// An unchanged value leaves dirty alone and costs no write. The type counts in the comparison: a
// float 3 over an int 3 is a change and replaces the entry.
void Set(std::string_view key, PrefValue v) {
  auto& m = prefsState().values;
  auto it = m.find(key);
  if (it != m.end() && it->second == v) return;
  m[std::string(key)] = std::move(v);
  prefsState().dirty = true;
}
void Written(void*, const platform::WriteResult& r) {
  if (r.ok) return;
  Log::Error("PlayerPrefs: " + r.error);
  // A failure for a file that Load has since replaced is only logged, because the map no longer
  // holds what that write carried.
  if (r.path == prefsState().file) prefsState().dirty = true;
}
}  // namespace

int PlayerPrefs::GetInt(std::string_view key, int def) {
  const int* v = Get<int>(key);
  return v ? *v : def;
}
float PlayerPrefs::GetFloat(std::string_view key, float def) {
  const float* v = Get<float>(key);
  return v ? *v : def;
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view def) {
  const std::string* v = Get<std::string>(key);
  return v ? *v : std::string(def);
}
void PlayerPrefs::SetInt(std::string_view key, int value) { Set(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Set(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }
bool PlayerPrefs::HasKey(std::string_view key) { return prefsState().values.find(key) != prefsState().values.end(); }
void PlayerPrefs::DeleteKey(std::string_view key) {
  auto& m = prefsState().values;
  auto it = m.find(key);
  if (it == m.end()) return;
  m.erase(it);
  prefsState().dirty = true;
}
void PlayerPrefs::DeleteAll() {
  prefsState().values.clear();
  prefsState().dirty = true;
}

const std::string& PlayerPrefs::file() { return prefsState().file; }

void PlayerPrefs::Load(const std::string& file) {
  PrefsState& s = prefsState();
  s.values.clear();
  s.dirty = false;
  // Set before the read, so that a first run without a file still knows where Save should write.
  s.file = file;
  auto text = platform::ReadFile(file);
  if (!text) return;  // first run
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    std::string aside = file + ".broken";
    platform::RenameFile(file, aside);
    Log::Warning("PlayerPrefs: " + file + " cannot be read; kept as " + aside + " and starting empty");
    return;
  }
  auto section = [&](const char* name, auto read) {
    if (!j.contains(name) || !j[name].is_object()) return;
    for (auto it = j[name].begin(); it != j[name].end(); ++it) read(it.key(), it.value());
  };
  // A key has one entry in the map, so if a file lists it in several sections, the last valid one
  // wins: string over float over int.
  section("int", [&](const std::string& k, const nlohmann::json& v) {
    if (v.is_number_integer()) s.values[k] = v.get<int>();
  });
  section("float", [&](const std::string& k, const nlohmann::json& v) {
    if (v.is_number()) s.values[k] = v.get<float>();
  });
  section("string", [&](const std::string& k, const nlohmann::json& v) {
    if (v.is_string()) s.values[k] = v.get<std::string>();
  });
}

void PlayerPrefs::Save() {
  PrefsState& s = prefsState();
  // With no file named, the values stay in memory and dirty stays as it was.
  if (s.file.empty()) return;
  nlohmann::json j = {{"int", nlohmann::json::object()}, {"float", nlohmann::json::object()}, {"string", nlohmann::json::object()}};
  for (auto& [k, v] : s.values) {
    if (auto* i = std::get_if<int>(&v)) j["int"][k] = *i;
    else if (auto* f = std::get_if<float>(&v)) j["float"][k] = *f;
    else j["string"][k] = std::get<std::string>(v);
  }
  // Natively the write leaves the frame; a failure (the old file kept) marks the values to
  // be written again.
  s.dirty = false;
  // dirty is already cleared at this point, so a failure that Written reports, however early, is
  // not wiped out afterwards.
  if (!platform::WriteFileAtomicLater(s.file, j.dump(1), &Written, nullptr)) return;
  Application::SyncDataFolder();
}

void PlayerPrefs::FlushIfDirty() {
  if (prefsState().dirty) Save();
}

}  // namespace sg
