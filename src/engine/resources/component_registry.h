// Component types by name, and the reader that fills a component's fields
// from its prefab entry. A component declares its fields once:
//
//   class Spinner : public Component {
//    public:
//     float speed = 90;
//     Ref<GameObject> target;
//     void ReadFields(FieldReader& r) override {
//       r.Field("speed", speed);
//       r.Field("target", target);   // {"ref": "relative/path"}
//     }
//   };
//   SG_REGISTER_COMPONENT(Spinner);
//
// An unknown field warns with the resource path; an unknown type is an error.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/math/math.h"
#include "engine/scene/game_object.h"

namespace sg {

class Prefab;

// Per-instantiation state: where fields came from and the references to
// resolve once the whole tree exists.
struct PrefabContext {
  std::string resourcePath;
  GameObject* root = nullptr;
  std::vector<std::function<void()>> deferred;
  // Resolves a reference path: relative to the instance root ("" = the root),
  // or from the scene roots when it starts with "/".
  GameObject* ResolvePath(std::string_view path) const;
};

class FieldReader {
 public:
  FieldReader(const nlohmann::json& fields, PrefabContext& ctx, Component* owner)
      : fields_(fields), ctx_(ctx), owner_(owner) {}

  void Field(const char* name, bool& v) { Read(name, [&](const nlohmann::json& j) { v = j.get<bool>(); }); }
  void Field(const char* name, int& v) { Read(name, [&](const nlohmann::json& j) { v = j.get<int>(); }); }
  void Field(const char* name, long long& v) { Read(name, [&](const nlohmann::json& j) { v = j.get<long long>(); }); }
  void Field(const char* name, float& v) { Read(name, [&](const nlohmann::json& j) { v = j.get<float>(); }); }
  void Field(const char* name, double& v) { Read(name, [&](const nlohmann::json& j) { v = j.get<double>(); }); }
  void Field(const char* name, std::string& v) { Read(name, [&](const nlohmann::json& j) { v = j.get<std::string>(); }); }
  void Field(const char* name, Vector2& v) { Read(name, [&](const nlohmann::json& j) { v = ToVector2(j); }); }
  void Field(const char* name, Vector3& v) { Read(name, [&](const nlohmann::json& j) { v = ToVector3(j); }); }
  void Field(const char* name, Vector4& v) { Read(name, [&](const nlohmann::json& j) { v = ToVector4(j); }); }
  void Field(const char* name, Quaternion& v) { Read(name, [&](const nlohmann::json& j) { v = ToRotation(j); }); }
  void Field(const char* name, Color& v) { Read(name, [&](const nlohmann::json& j) { v = ToColor(j); }); }
  void Field(const char* name, std::vector<std::string>& v) {
    Read(name, [&](const nlohmann::json& j) { v = j.get<std::vector<std::string>>(); });
  }
  void Field(const char* name, std::vector<int>& v) { Read(name, [&](const nlohmann::json& j) { v = j.get<std::vector<int>>(); }); }
  void Field(const char* name, std::vector<float>& v) {
    Read(name, [&](const nlohmann::json& j) { v = j.get<std::vector<float>>(); });
  }

  // Enumerations by name or number.
  template <class E, class = std::enable_if_t<std::is_enum_v<E>>>
  void Field(const char* name, E& v, std::initializer_list<std::pair<const char*, E>> names) {
    Read(name, [&](const nlohmann::json& j) {
      if (j.is_number_integer()) {
        v = static_cast<E>(j.get<int>());
        return;
      }
      std::string s = j.get<std::string>();
      for (auto& [n, e] : names)
        if (s == n) {
          v = e;
          return;
        }
      UnknownEnumValue(name, s);
    });
  }

  // References to objects or components of the same prefab: {"ref": "path"}.
  void Field(const char* name, Ref<GameObject>& v) {
    Read(name, [&](const nlohmann::json& j) { DeferRef(name, j, [&v](GameObject* go) { v = go; }); });
  }
  template <class T, class = std::enable_if_t<std::is_base_of_v<Component, T>>>
  void Field(const char* name, Ref<T>& v) {
    Read(name, [&](const nlohmann::json& j) {
      DeferRef(name, j, [res = ctx_.resourcePath, &v, name](GameObject* go) {
        T* c = go ? go->GetComponent<T>() : nullptr;
        if (go && !c) MissingComponent(res, name, go);
        v = c;
      });
    });
  }
  template <class T>
  void Field(const char* name, std::vector<Ref<T>>& v) {
    Read(name, [&](const nlohmann::json& j) {
      if (!j.is_array()) throw std::runtime_error("expected a list");
      v.assign(j.size(), Ref<T>{});
      for (size_t i = 0; i < j.size(); ++i) {
        DeferRef(name, j[i], [res = ctx_.resourcePath, &v, i, name](GameObject* go) {
          if constexpr (std::is_same_v<T, GameObject>) {
            (void)res;
            (void)name;
            v[i] = go;
          } else {
            T* c = go ? go->GetComponent<T>() : nullptr;
            if (go && !c) MissingComponent(res, name, go);
            v[i] = c;
          }
        });
      }
    });
  }
  // Assets by resource path; loaded through Resources.
  template <class T>
  void Field(const char* name, std::shared_ptr<T>& v);

  // Anything else: the raw JSON, for components with their own formats.
  void Raw(const char* name, const std::function<void(const nlohmann::json&)>& read) { Read(name, read); }

  bool Has(const char* name) const { return fields_.contains(name); }
  const std::string& resourcePath() const { return ctx_.resourcePath; }
  PrefabContext& context() { return ctx_; }
  void Warn(const std::string& what) const;
  // Warns about every field the component did not declare.
  void ReportUnknown(std::string_view typeName) const;

  static void MissingComponent(const std::string& resourcePath, const char* field, GameObject* go);
  static Vector2 ToVector2(const nlohmann::json& j);
  static Vector3 ToVector3(const nlohmann::json& j);
  static Vector4 ToVector4(const nlohmann::json& j);
  static Quaternion ToRotation(const nlohmann::json& j);  // [x,y,z] Euler degrees or {"x","y","z","w"}
  static Color ToColor(const nlohmann::json& j);          // [r,g,b(,a)] in 0..1 or "#RRGGBB(AA)"

 private:
  void Read(const char* name, const std::function<void(const nlohmann::json&)>& read);
  [[noreturn]] static void UnknownEnumValue(const char* name, const std::string& value);
  void DeferRef(const char* name, const nlohmann::json& j, std::function<void(GameObject*)> set);

  const nlohmann::json& fields_;
  PrefabContext& ctx_;
  Component* owner_;
  // The entries a declared field took (by address: no name is copied per field).
  std::vector<const nlohmann::json*> used_;
};

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  static bool Register(std::string name, Factory f);
  static std::unique_ptr<Component> Create(std::string_view name);
  static bool Has(std::string_view name);
  // The transform for objects with a "rect" entry (UI); plain Transform when unset.
  using RectFactory = std::function<std::unique_ptr<Transform>(const nlohmann::json& rect, PrefabContext&)>;
  static void SetRectTransformFactory(RectFactory f);
  static const RectFactory& rectTransformFactory();
  // Places a nested prefab instance by its "rect" override (UI objects only).
  using RectOverride = std::function<void(Transform* target, const nlohmann::json& rect, PrefabContext&)>;
  static void SetRectOverride(RectOverride f);
  static const RectOverride& rectOverride();
};

#define SG_REGISTER_COMPONENT(Type)                                                            \
  static const bool sg_registered_##Type = ::sg::ComponentRegistry::Register(#Type, [] {       \
    return std::unique_ptr<::sg::Component>(std::make_unique<Type>());                          \
  })

}  // namespace sg

#include "engine/resources/resources.h"

template <class T>
void sg::FieldReader::Field(const char* name, std::shared_ptr<T>& v) {
  Read(name, [&](const nlohmann::json& j) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    std::string path = j.get<std::string>();
    v = Resources::Load<T>(path);
    if (!v) Warn(std::string(name) + ": resource not found: " + path);
  });
}
