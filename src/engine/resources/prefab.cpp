/*
 * Turns JSON object trees into live GameObjects and copies live ones from the node they were built
 * from. Prefab bodies are parsed at load, or at the first json() call for deferred ones. Build
 * then walks a node recursively, making inactive objects, filling components and queuing
 * references in a PrefabContext. The queue runs once the tree stands, and only then is the tree
 * woken. A nested prefab gets a context of its own, so its paths resolve against its own root.
 */
#include "engine/resources/prefab.h"

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"

namespace sg {

using nlohmann::json;

// Parses without exceptions: bad syntax gives a discarded value, and a top-level array or number
// is refused too. `out` is overwritten even on failure.
bool Prefab::Parse(const std::string& file, nlohmann::json& out, std::string& error) {
  auto text = Resources::ReadWholeFile(file, error);
  if (!text) return false;
  out = nlohmann::json::parse(*text, nullptr, false);
  if (out.is_discarded() || !out.is_object()) {
    error = "not a JSON object: " + file;
    return false;
  }
  return true;
}

std::shared_ptr<Prefab> Prefab::LoadFile(const std::string& file, std::string& error) {
  auto p = std::make_shared<Prefab>();
  if (!Parse(file, p->json_, error)) return nullptr;
  return p;
}

// Shares the cache key of Load<Prefab>, so both return the same object. A non-empty file_ marks
// the body as still unread; a file that later proves bad stays cached with bad_ set.
std::shared_ptr<Prefab> Prefab::LoadDeferred(std::string_view path) {
  if (auto c = Resources::detail::Cached(typeid(Prefab), path)) return std::static_pointer_cast<Prefab>(c);
  std::string file = Resources::Locate(path, Extensions());
  if (file.empty()) return nullptr;
  auto p = std::make_shared<Prefab>();
  p->file_ = std::move(file);
  p->SetPath(std::string(path));
  Resources::detail::Store(typeid(Prefab), path, p);
  return p;
}

// file_ is emptied before parsing, so json() tries the file once, even when it fails. A failure
// leaves an empty object in place of the discarded value, so callers of json() still get an
// object.
void Prefab::ReadBody() const {
  std::string file = std::move(file_);
  file_.clear();
  std::string error;
  if (Parse(file, json_, error)) return;
  Resources::detail::ReportMissing(path(), error);
  json_ = nlohmann::json::object();
  bad_ = true;
}

// file_ stays empty, so json() never goes to disk. The result is not put in the cache.
std::shared_ptr<Prefab> Prefab::FromJson(nlohmann::json j, std::string path) {
  auto p = std::make_shared<Prefab>();
  p->json_ = std::move(j);
  p->SetPath(std::move(path));
  return p;
}

namespace {

void Warn(const PrefabContext& ctx, const std::string& what) { Log::Warning("Prefab " + ctx.resourcePath + ": " + what); }

// A number is taken as it is, without a range check. An unknown name warns and gives layer 0; any
// other JSON type gives 0 silently.
int ReadLayer(const json& j, const PrefabContext& ctx) {
  if (j.is_number_integer()) return j.get<int>();
  if (j.is_string()) {
    int l = Layers::NameToLayer(j.get<std::string>());
    if (l >= 0) return l;
    Warn(ctx, "unknown layer " + j.get<std::string>());
  }
  return 0;
}

// Entries apply in order until one throws: a bad rotation keeps the position already set and
// leaves the scale unread. A plain number scales evenly, so 2 becomes (2, 2, 2).
void ApplyTransform(Transform* t, const json& tj, const PrefabContext& ctx) {
  try {
    if (tj.contains("position")) t->SetLocalPosition(FieldReader::ToVector3(tj["position"]));
    if (tj.contains("rotation")) t->SetLocalRotation(FieldReader::ToRotation(tj["rotation"]));
    if (tj.contains("scale")) {
      const json& s = tj["scale"];
      t->SetLocalScale(s.is_number() ? Vector3::one() * s.get<float>() : FieldReader::ToVector3(s));
    }
  } catch (const std::exception& e) {
    Warn(ctx, std::string("bad transform: ") + e.what());
  }
}

// Touches only what the node mentions, which lets the same function fill a new object and lay
// overrides over a nested instance.
void ApplyObjectFields(GameObject* go, const json& node, const PrefabContext& ctx) {
  if (node.contains("name") && node["name"].is_string()) go->SetName(node["name"].get<std::string>());
  if (node.contains("tag") && node["tag"].is_string()) go->SetTag(node["tag"].get<std::string>());
  if (node.contains("layer")) go->SetLayer(ReadLayer(node["layer"], ctx));
  if (node.contains("active") && node["active"].is_boolean()) go->SetActive(node["active"].get<bool>());
  if (node.contains("transform")) ApplyTransform(go->transform(), node["transform"], ctx);
}

GameObject* Build(const json& node, Transform* parent, PrefabContext& ctx, const std::shared_ptr<const Prefab>& src);

void AddComponents(GameObject* go, const json& node, PrefabContext& ctx) {
  if (!node.contains("components")) return;
  const json& list = node["components"];
  if (!list.is_array()) {
    Warn(ctx, "\"components\" of " + go->name() + " is not a list");
    return;
  }
  for (const json& cj : list) {
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
      Log::Error("Prefab " + ctx.resourcePath + ": a component of " + go->name() + " has no type");
      continue;
    }
    std::string type = cj["type"].get<std::string>();
    Component* c = go->AddComponentByName(type);
    if (!c) {
      Log::Error("Prefab " + ctx.resourcePath + ": unknown component type '" + type + "' on " + go->name());
      continue;
    }
    if (cj.contains("enabled") && cj["enabled"].is_boolean()) c->SetEnabled(cj["enabled"].get<bool>());
    FieldReader reader(cj, ctx, c);
    c->ReadFields(reader);
    // Must follow ReadFields, since the reader learns which entries are declared only as the
    // component asks for them.
    reader.ReportUnknown(type);
  }
}

void AddChildren(GameObject* go, const json& node, PrefabContext& ctx, const std::shared_ptr<const Prefab>& src) {
  if (!node.contains("children")) return;
  const json& kids = node["children"];
  if (!kids.is_array()) {
    Warn(ctx, "\"children\" of " + go->name() + " is not a list");
    return;
  }
  for (const json& k : kids) {
    if (!k.is_object()) {
      Warn(ctx, "a child of " + go->name() + " is not an object");
      continue;
    }
    Build(k, go->transform(), ctx, src);
  }
}

// The loop walks the vector itself, so a resolver that pushed another would invalidate the
// iteration.
void ResolveDeferred(PrefabContext& ctx) {
  // A resolver may not add more; run them once.
  for (auto& f : ctx.deferred) f();
  ctx.deferred.clear();
}

GameObject* Build(const json& node, Transform* parent, PrefabContext& ctx, const std::shared_ptr<const Prefab>& src) {
  Scene* scene = Scene::Current();
  if (node.contains("prefab") && node["prefab"].is_string()) {
    // A nested prefab instance with overrides.
    std::string path = node["prefab"].get<std::string>();
    std::string err;
    auto nested = Resources::Load<Prefab>(path, &err);
    GameObject* go = nullptr;
    if (!nested) {
      Log::Error("Prefab " + ctx.resourcePath + ": nested prefab '" + path + "' " + err);
      go = nullptr;
    } else {
      PrefabContext sub;
      sub.resourcePath = path;
      // The nested tree is built and its references resolved before the overrides below, which
      // therefore win. Components and children added here use the outer ctx, so their paths start
      // at the outer root.
      go = Build(nested->json(), parent, sub, nested);
      sub.root = go;
      ResolveDeferred(sub);
    }
    if (!go) {
      // Keep the slot so paths below still resolve.
      go = GameObject::CreateDetached(node.value("name", path), std::make_unique<Transform>(), parent, scene);
    }
    ApplyObjectFields(go, node, ctx);
    // The instance may be placed anew where it is used.
    if (node.contains("rect"))
      if (auto& place = ComponentRegistry::rectOverride()) place(go->transform(), node["rect"], ctx);
    AddComponents(go, node, ctx);
    AddChildren(go, node, ctx, src);
    return go;
  }

  std::unique_ptr<Transform> t;
  if (node.contains("rect")) {
    if (auto& f = ComponentRegistry::rectTransformFactory()) t = f(node["rect"], ctx);
    else Warn(ctx, "rect transforms are not available; using a plain transform");
  }
  // Also covers a factory that returned null.
  if (!t) t = std::make_unique<Transform>();
  std::string name = node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>() : "GameObject";
  // Built inactive in the hierarchy; the caller wakes the whole tree at once.
  GameObject* go = GameObject::CreateDetached(std::move(name), std::move(t), parent, scene);
  go->sourceAsset = src;
  // A raw pointer into the JSON owned by src; sourceAsset keeps that tree alive as long as the
  // object needs it.
  go->sourceNode = &node;
  if (!ctx.root) ctx.root = go;
  ApplyObjectFields(go, node, ctx);
  AddComponents(go, node, ctx);
  AddChildren(go, node, ctx, src);
  return go;
}

GameObject* InstantiateNode(const json& node, const std::shared_ptr<const Prefab>& src, const std::string& path,
                            Transform* parent) {
  Scene* scene = Scene::Current();
  if (!scene) {
    Log::Error("Instantiate without a scene: " + path);
    return nullptr;
  }
  PrefabContext ctx;
  ctx.resourcePath = path;
  GameObject* go = Build(node, parent, ctx, src);
  // Build records the first plain object as root. When the top node is itself a nested prefab,
  // that could be one of its added children, so the real root is set before paths resolve.
  ctx.root = go;
  ResolveDeferred(ctx);
  // Waking comes last, so components start with their references already set.
  scene->UpdateActive(go);
  return go;
}

}  // namespace

GameObject* Instantiate(const std::shared_ptr<Prefab>& prefab, Transform* parent, bool worldPositionStays) {
  if (!prefab) {
    Log::Error("Instantiate: the prefab is null");
    return nullptr;
  }
  // Forces a deferred read. It must precede isScene(), because a failed body is an empty object
  // that would pass as a prefab and build a bare "GameObject".
  if (!prefab->usable()) {
    Log::Error("Instantiate: " + prefab->path() + " could not be read");
    return nullptr;
  }
  if (prefab->isScene()) {
    Log::Error("Instantiate: " + prefab->path() + " is a scene, not a prefab");
    return nullptr;
  }
  // To keep the world placement, the tree is built unparented and attached afterwards. With a
  // plain parent at x = 10 and a prefab at x = 1, the result is at x = 1 instead of 11.
  GameObject* go = InstantiateNode(prefab->json(), prefab, prefab->path(), worldPositionStays ? nullptr : parent);
  if (go && worldPositionStays && parent) go->transform()->SetParent(parent, true);
  return go;
}

GameObject* Instantiate(const std::shared_ptr<Prefab>& prefab, Vector3 position, Quaternion rotation, Transform* parent) {
  GameObject* go = Instantiate(prefab, parent, false);
  // Runs after waking, so components wake at the prefab's own placement. The prefab's scale is
  // kept.
  if (go) go->transform()->SetPositionAndRotation(position, rotation);
  return go;
}

// Rebuilds from the source node, so field values changed at run time and children added later are
// not carried over.
GameObject* Instantiate(GameObject* original, Transform* parent, bool worldPositionStays) {
  if (!original || !original->IsAlive()) {
    Log::Error("Instantiate: the original is null or destroyed");
    return nullptr;
  }
  auto src = std::static_pointer_cast<const Prefab>(original->sourceAsset);
  GameObject* go = nullptr;
  if (src && original->sourceNode) {
    go = InstantiateNode(*static_cast<const json*>(original->sourceNode), src, src->path(),
                         worldPositionStays ? nullptr : parent);
  } else {
    Log::Warning("Instantiate: " + original->name() + " was not made from a prefab; copying its object only");
    go = GameObject::Create(original->name(), worldPositionStays ? nullptr : parent);
    go->SetTag(original->tag());
    go->SetLayer(original->layer());
  }
  if (!go) return nullptr;
  go->SetName(original->name() + "(Clone)");
  Transform* ot = original->transform();
  Transform* t = go->transform();
  // Without a parent the copy takes the world pose: an original at local x = 1 under a plain
  // parent at x = 10 is copied to x = 11. With a parent and no worldPositionStays, local x = 1 is
  // kept.
  if (worldPositionStays || !parent) {
    t->SetPositionAndRotation(ot->position(), ot->rotation());
    if (parent) t->SetParent(parent, true);
  } else {
    t->SetLocalPosition(ot->localPosition());
    t->SetLocalRotation(ot->localRotation());
  }
  // Set after any SetParent, so the copy ends with the original's local scale whatever parenting
  // did to it.
  t->SetLocalScale(ot->localScale());
  go->SetActive(original->activeSelf());
  return go;
}

std::vector<GameObject*> InstantiateSceneRoots(const std::shared_ptr<Prefab>& scene) {
  std::vector<GameObject*> out;
  if (!scene || !scene->isScene() || !scene->json()["roots"].is_array()) {
    Log::Error("InstantiateSceneRoots: not a scene file");
    return out;
  }
  // Each root has its own context and is resolved and woken before the next is built. Entries that
  // are not objects are skipped.
  for (const json& node : scene->json()["roots"]) {
    if (!node.is_object()) continue;
    if (GameObject* go = InstantiateNode(node, scene, scene->path(), nullptr)) out.push_back(go);
  }
  return out;
}

}  // namespace sg
