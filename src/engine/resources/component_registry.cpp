/*
 * Creates components by type name and reads their fields from prefab JSON. Register fills a name
 * table that Create searches. FieldReader remembers each field it is asked for, so ReportUnknown
 * can warn about the leftovers and must run after the reads. References to other objects are
 * queued in the PrefabContext and resolved by path when the queue is run, since a target may not
 * exist while fields are read. A bad value read through Read becomes a warning instead of ending
 * the load.
 */
#include "engine/resources/component_registry.h"

#include <algorithm>
#include <map>

#include "engine/core/log.h"
#include "engine/scene/scene.h"

namespace sg {

using nlohmann::json;

namespace {
// Being local to the function, the map is built at the first call, so registrations made during
// static initialisation find it ready whatever order files initialise in. std::less<> lets find
// take a string_view without building a string.
std::map<std::string, ComponentRegistry::Factory, std::less<>>& factories() {
  static std::map<std::string, ComponentRegistry::Factory, std::less<>> f;
  return f;
}
ComponentRegistry::RectFactory& rectFactory() {
  static ComponentRegistry::RectFactory f;
  return f;
}

// Missing trailing elements take the default, so [1, 2] read as a Vector3 gives (1, 2, 0).
float Num(const json& j, size_t i, float def) { return i < j.size() ? j[i].get<float>() : def; }
}  // namespace

bool ComponentRegistry::Register(std::string name, Factory f) {
  factories()[std::move(name)] = std::move(f);
  // The constant result lets a registration serve as the initialiser of a static variable.
  // Registering a name again replaces its factory.
  return true;
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) {
  auto& f = factories();
  auto it = f.find(name);
  if (it == f.end()) return nullptr;
  auto c = it->second();
  // The factory does not receive the name it was registered under, so the component is told its
  // type name here. An unknown name has already returned null.
  c->typeName_ = std::string(name);
  return c;
}

bool ComponentRegistry::Has(std::string_view name) { return factories().count(name) != 0; }
void ComponentRegistry::SetRectTransformFactory(RectFactory f) { rectFactory() = std::move(f); }

namespace {
ComponentRegistry::RectOverride& rectOverrideSlot() {
  static ComponentRegistry::RectOverride f;
  return f;
}
}  // namespace
void ComponentRegistry::SetRectOverride(RectOverride f) { rectOverrideSlot() = std::move(f); }
// Holds an empty function until SetRectOverride is called, so test it before calling it.
const ComponentRegistry::RectOverride& ComponentRegistry::rectOverride() { return rectOverrideSlot(); }
const ComponentRegistry::RectFactory& ComponentRegistry::rectTransformFactory() { return rectFactory(); }

// Finds an object by path, from the scene roots if it starts with a slash and otherwise from the
// prefab's root. For "/UI/Panel" the root named UI is found first and Panel is then looked up
// below it. Returns null when there is no current scene, no root or no match.
GameObject* PrefabContext::ResolvePath(std::string_view path) const {
  if (!path.empty() && path[0] == '/') {
    // From the scene roots.
    Scene* s = Scene::Current();
    if (!s) return nullptr;
    path.remove_prefix(1);
    size_t slash = path.find('/');
    // Without a slash the position is npos and substr takes the whole remaining path.
    std::string_view first = path.substr(0, slash);
    for (GameObject* r : s->roots())
      if (!r->dying() && r->name() == first) {
        // The first living root with the name decides; if the rest of the path is not below it,
        // later roots of the same name are not tried.
        if (slash == std::string_view::npos) return r;
        Transform* t = r->transform()->Find(path.substr(slash + 1));
        return t ? t->gameObject() : nullptr;
      }
    return nullptr;
  }
  if (!root) return nullptr;
  if (path.empty() || path == ".") return root;
  Transform* t = root->transform()->Find(path);
  return t ? t->gameObject() : nullptr;
}

void FieldReader::Warn(const std::string& what) const {
  Log::Warning("Prefab " + ctx_.resourcePath + ": " + (owner_ ? owner_->typeName() + " on " + owner_->name() + ": " : "") + what);
}

void FieldReader::MissingComponent(const std::string& resourcePath, const char* field, GameObject* go) {
  Log::Warning("Prefab " + resourcePath + ": field " + field + ": no such component on " + go->name());
}

void FieldReader::Read(const char* name, const std::function<void(const json&)>& read) {
  auto it = fields_.find(name);
  // An absent field is no error: the target keeps the value it had.
  if (it == fields_.end()) return;
  if (used_.empty()) used_.reserve(fields_.size());
  // Marked before reading, so a field with a bad value is not reported as unknown as well. The
  // address identifies the entry, so fields_ must not change while the reader is in use.
  used_.push_back(&*it);
  try {
    read(*it);
  } catch (const std::exception& e) {
    Warn(std::string("field ") + name + " has a bad value (" + e.what() + "); default kept");
  }
}

void FieldReader::ReportUnknown(std::string_view typeName) const {
  for (auto it = fields_.begin(); it != fields_.end(); ++it) {
    const std::string& key = it.key();
    if (key == "type" || key == "enabled" || std::find(used_.begin(), used_.end(), &*it) != used_.end()) continue;
    Log::Warning("Prefab " + ctx_.resourcePath + ": unknown field '" + key + "' of " + std::string(typeName));
  }
}

void FieldReader::UnknownEnumValue(const char* name, const std::string& value) {
  // Thrown rather than logged, so that inside a Read callback it ends the assignment and becomes
  // that field's warning.
  throw std::runtime_error(std::string("unknown value '") + value + "' for " + name);
}

void FieldReader::DeferRef(const char* name, const json& j, std::function<void(GameObject*)> set) {
  if (j.is_null()) {
    set(nullptr);
    // An explicit null needs no lookup, so it is applied at once and not queued.
    return;
  }
  if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string())
    throw std::runtime_error("a reference is written {\"ref\": \"path\"}");
  std::string path = j["ref"].get<std::string>();
  std::string field = name;
  PrefabContext* ctx = &ctx_;
  std::string resPath = ctx_.resourcePath;
  // The closure runs later, so it owns copies of the strings and does not touch this reader. It
  // does keep the context's address, so the context must outlive its queue. If the object is
  // missing, set still runs, with null, after the warning.
  ctx_.deferred.push_back([ctx, path, field, resPath, set = std::move(set)] {
    GameObject* go = ctx->ResolvePath(path);
    if (!go) Log::Warning("Prefab " + resPath + ": field " + field + " refers to a missing object '" + path + "'");
    set(go);
  });
}

Vector2 FieldReader::ToVector2(const json& j) { return {Num(j, 0, 0), Num(j, 1, 0)}; }
Vector3 FieldReader::ToVector3(const json& j) { return {Num(j, 0, 0), Num(j, 1, 0), Num(j, 2, 0)}; }
Vector4 FieldReader::ToVector4(const json& j) { return {Num(j, 0, 0), Num(j, 1, 0), Num(j, 2, 0), Num(j, 3, 0)}; }

Quaternion FieldReader::ToRotation(const json& j) {
  // An object is read as quaternion parts, with missing ones taken from the identity, and
  // normalised so hand-written numbers need not have unit length. Other values are read as Euler
  // angles.
  if (j.is_object()) return Quaternion{j.value("x", 0.0f), j.value("y", 0.0f), j.value("z", 0.0f), j.value("w", 1.0f)}.normalized();
  return Quaternion::Euler(ToVector3(j));
}

Color FieldReader::ToColor(const json& j) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() != 6 && s.size() != 8) throw std::runtime_error("colour text must be #RRGGBB or #RRGGBBAA");
    // Reads two hex digits as a fraction of 255: in "FF8000" byte(2) takes "80", which is 128 /
    // 255, about 0.502. std::stoi throws if there is no hex digit to read.
    auto byte = [&](size_t i) { return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f; };
    return {byte(0), byte(2), byte(4), s.size() == 8 ? byte(6) : 1.0f};
  }
  // Array components are used as they stand, without dividing by 255. A missing alpha becomes 1,
  // so a three-element colour is opaque.
  return {Num(j, 0, 0), Num(j, 1, 0), Num(j, 2, 0), Num(j, 3, 1)};
}

}  // namespace sg
