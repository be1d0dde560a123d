/*
 * Holds the build settings as one parsed JSON tree and answers typed lookups by dotted key. The
 * tree and its loaded flag sit in a single static state that Load, LoadFromText and Reset replace
 * as a whole. Lookups go through Find, which loads the file first if nothing has been loaded yet.
 * The typed getters then check the JSON type and do not convert between text, numbers and
 * booleans.
 */
#include "game/util/BuildConfig.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/resources/resources.h"

namespace sg {

namespace {

struct ConfigState {
  nlohmann::json root = nlohmann::json::object();
  bool loaded = false;
};

ConfigState& st() {
  static ConfigState s;
  return s;
}

// The flag is also set by failed loads, so a missing file is tried and logged once, not on every
// lookup. Calling LoadFromText first keeps the file from being read at all.
void EnsureLoaded() {
  if (!st().loaded) BuildConfig::Load();
}

// Walks one object level per key part. For "save.key" it finds "save" in the root, then "key"
// inside that, and returns it because no dot is left. Null means a part is absent or its parent is
// not an object. The pointer leads into the shared tree, so it must not be kept across a load or
// Reset.
const nlohmann::json* Find(std::string_view key) {
  EnsureLoaded();
  const nlohmann::json* node = &st().root;
  while (true) {
    size_t dot = key.find('.');
    std::string part(key.substr(0, dot));
    if (!node->is_object()) return nullptr;
    auto it = node->find(part);
    if (it == node->end()) return nullptr;
    node = &*it;
    if (dot == std::string_view::npos) return node;
    key.remove_prefix(dot + 1);
  }
}

}  // namespace

bool BuildConfig::Load() {
  std::string file = Resources::Locate("Config/build", {".json"});
  if (file.empty()) {
    st() = ConfigState{};
    st().loaded = true;
    Log::Error("BuildConfig: Config/build.json not found under " + Resources::Root() + "; build settings are empty");
    return false;
  }
  std::string error;
  std::optional<std::string> text = Resources::ReadWholeFile(file, error);
  if (!text) {
    st() = ConfigState{};
    st().loaded = true;
    Log::Error("BuildConfig: cannot read " + file + ": " + error);
    return false;
  }
  return LoadFromText(*text, file);
}

bool BuildConfig::LoadFromText(std::string_view json, std::string_view source) {
  ConfigState& s = st();
  // The old settings go before parsing, so a failed load leaves none of them behind.
  s = ConfigState{};
  s.loaded = true;
  // The last argument turns exceptions off; bad text comes back as a discarded value, tested
  // below.
  nlohmann::json parsed = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    Log::Error("BuildConfig: " + std::string(source) + " is not a JSON object; build settings are empty");
    return false;
  }
  s.root = std::move(parsed);
  return true;
}

bool BuildConfig::IsLoaded() { return st().loaded; }

void BuildConfig::Reset() { st() = ConfigState{}; }

// True for a JSON null as well, and no promise that a getter of a given type will succeed.
bool BuildConfig::Has(std::string_view key) { return Find(key) != nullptr; }

std::optional<std::string> BuildConfig::GetString(std::string_view key) {
  const nlohmann::json* v = Find(key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

// The default also stands in for a value of the wrong type; a stored empty text is returned as it
// is.
std::string BuildConfig::GetString(std::string_view key, std::string_view defaultValue) {
  auto v = GetString(key);
  return v ? *v : std::string(defaultValue);
}

std::optional<long long> BuildConfig::GetInt(std::string_view key) {
  const nlohmann::json* v = Find(key);
  // A number written with a fraction, such as 3.0, is not an integer here; GetNumber takes both
  // kinds.
  if (!v || !v->is_number_integer()) return std::nullopt;
  return v->get<long long>();
}

long long BuildConfig::GetInt(std::string_view key, long long defaultValue) {
  auto v = GetInt(key);
  return v ? *v : defaultValue;
}

std::optional<double> BuildConfig::GetNumber(std::string_view key) {
  const nlohmann::json* v = Find(key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<bool> BuildConfig::GetBool(std::string_view key) {
  const nlohmann::json* v = Find(key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

bool BuildConfig::GetBool(std::string_view key, bool defaultValue) {
  auto v = GetBool(key);
  return v ? *v : defaultValue;
}

std::string BuildConfig::GetJson(std::string_view key) {
  const nlohmann::json* v = Find(key);
  // A text setting comes back with its JSON quotes.
  return v ? v->dump() : std::string();
}

}  // namespace sg
