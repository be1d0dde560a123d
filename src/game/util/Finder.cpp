/*
 * Finds scene objects by a slash-separated path, matching the first segment against the scene
 * roots and each later one against the children of the object just found. The normalised path is
 * also the cache key, and an entry counts only while its Ref still yields an object. The overloads
 * taking a component or root object build a full path and go through the same search and cache.
 */
#include "game/util/Finder.h"

#include <cctype>

#include "engine/core/log.h"
#include "game/util/Format.h"
#include "game/util/SceneExtension.h"

namespace sg {

namespace {
// Cache key: lower case with "/" only, so "A\\B" and "a/b" share one entry.
std::string Key(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
// The second argument must already be lower case, since only the object's name is lowered here.
bool NameIs(const GameObject* go, std::string_view lowered) {
  const std::string& n = go->name();
  if (n.size() != lowered.size()) return false;
  for (size_t i = 0; i < n.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(n[i])) != lowered[i]) return false;
  return true;
}
}  // namespace

std::map<std::string, Ref<GameObject>, std::less<>>& Finder::dicObject() {
  static std::map<std::string, Ref<GameObject>, std::less<>> m;
  return m;
}
std::map<std::string, Ref<Component>, std::less<>>& Finder::dicType() {
  static std::map<std::string, Ref<Component>, std::less<>> m;
  return m;
}

GameObject* Finder::Find(std::string_view path) {
  std::string key = Key(path);
  auto& cache = dicObject();
  auto it = cache.find(key);
  if (it != cache.end())
    if (GameObject* live = it->second.get()) return live;

  GameObject* current = nullptr;
  Scene* scene = Scene::Current();
  if (scene) {
    size_t start = 0;
    bool first = true;
    for (;;) {
      size_t end = key.find('/', start);
      std::string_view seg = std::string_view(key).substr(start, end == std::string::npos ? std::string::npos : end - start);
      GameObject* next = nullptr;
      if (first) {
        // The first living match in order wins and the search never backtracks: if two roots are
        // called "ui", only the children of the first are looked at.
        for (GameObject* r : scene->roots())
          if (!r->dying() && NameIs(r, seg)) {
            next = r;
            break;
          }
      } else {
        // current cannot be null here, because the loop ends as soon as a segment has no match.
        for (Transform* c : current->transform()->children())
          if (!c->gameObject()->dying() && NameIs(c->gameObject(), seg)) {
            next = c->gameObject();
            break;
          }
      }
      current = next;
      first = false;
      if (!current || end == std::string::npos) break;
      start = end + 1;
    }
  }
  // A miss is stored as an empty Ref, which the cache check above treats as no entry, so the next
  // call searches again.
  cache[key] = Ref<GameObject>(current);
  if (!current && Log::IsDebugBuild()) Log::Error(Format("Finder에서 오브젝트를 찾을 수 없습니다. {0}", key));
  return current;
}

GameObject* Finder::Find(const Component* component, std::string_view name) {
  if (!component) return nullptr;
  return Find(component->gameObject(), name);
}

GameObject* Finder::Find(const GameObject* root, std::string_view name) {
  if (!root) return nullptr;
  return Find(SceneExtension::GetHierarchy(root) + "/" + std::string(name));
}

void Finder::ReportMissingType(const std::string& typeName) {
  if (Log::IsDebugBuild()) Log::Error(Format("Finder에서 컴포넌트를 찾을 수 없습니다. {0}", typeName));
}

}  // namespace sg
