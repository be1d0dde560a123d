/*
 * Keeps a material as a pointer into a fixed shader table plus a map of typed, named properties,
 * and builds one from JSON. Property setters go through Slot, which raises the revision; typed
 * getters go through Get, which treats a value of another type as unset. The revision tells
 * drawState when its cached copy of the common mesh properties is stale. Loading runs from
 * LoadFile to FromJsonText, which may leave a texture to be filled in later when resources are
 * still streaming.
 */
#include "engine/render/material.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"

namespace sg {

namespace {
// Standard has to stay first, because Shader::Standard returns entry 0. Materials keep plain
// pointers into this table, which works because it lives as long as the program.
const Shader kShaders[] = {
    {"Standard", EShaderKind::Standard, 2000},
    {"Unlit/Color", EShaderKind::UnlitColor, 2000},
    {"Skybox/CubeBlend", EShaderKind::SkyboxCubeBlend, 1000},
    {"UI/Default", EShaderKind::UIDefault, 3000},
    {"Particles/Additive", EShaderKind::ParticlesAdditive, 3000},
    // Avatar wings: drawn like Standard, but in the transparent queue so their
    // colour's alpha shows; the silhouette look leaves materials of this name alone.
    {"Shader Forge/Wing", EShaderKind::Standard, 3000},
};
}  // namespace

const Shader* Shader::Find(std::string_view name) {
  for (auto& s : kShaders)
    if (s.name == name) return &s;
  return nullptr;
}

const Shader& Shader::Standard() { return kShaders[0]; }

const Shader& Shader::FindOrStandard(std::string_view name, std::string_view where) {
  if (const Shader* s = Find(name)) return *s;
  Log::Warning("Render: unknown shader \"" + std::string(name) + "\" in " + std::string(where) + "; using Standard");
  return Standard();
}

bool Shader::IsCubeProperty(std::string_view p) { return p == "_Cube" || p == "_CubeNext" || p == "_Tex"; }

Material::Material() : shader_(&Shader::Standard()) {}
Material::Material(const Shader& shader) : shader_(&shader) {}

// The revision goes up even when the same value is written again. Changing a property's type
// leaves the old type's member in place, but Get checks the type and so no longer returns it.
Material::Property& Material::Slot(std::string_view name, Property::Type t) {
  ++revision_;
  // The map's std::less<> allows lookup by string_view, so a std::string is built only when a new
  // property is inserted.
  auto it = props_.find(name);
  if (it == props_.end()) it = props_.emplace(std::string(name), Property{}).first;
  it->second.type = t;
  return it->second;
}

// A type mismatch reads as missing: after SetFloat on "_Color", GetColor falls back to white
// although HasProperty still says true.
const Material::Property* Material::Get(std::string_view name, Property::Type t) const {
  auto it = props_.find(name);
  return it != props_.end() && it->second.type == t ? &it->second : nullptr;
}

bool Material::HasProperty(std::string_view name) const { return props_.find(name) != props_.end(); }

// Colours share the Vector type, so GetVector can read what SetColor wrote, and the other way
// round.
void Material::SetColor(std::string_view name, Color c) { Slot(name, Property::Type::Vector).v = {c.r, c.g, c.b, c.a}; }
Color Material::GetColor(std::string_view name) const {
  const Property* p = Get(name, Property::Type::Vector);
  return p ? Color{p->v.x, p->v.y, p->v.z, p->v.w} : Color::white();
}
void Material::SetFloat(std::string_view name, float v) { Slot(name, Property::Type::Float).f = v; }
float Material::GetFloat(std::string_view name) const {
  const Property* p = Get(name, Property::Type::Float);
  return p ? p->f : 0.0f;
}
void Material::SetVector(std::string_view name, Vector4 v) { Slot(name, Property::Type::Vector).v = v; }
Vector4 Material::GetVector(std::string_view name) const {
  const Property* p = Get(name, Property::Type::Vector);
  return p ? p->v : Vector4{};
}
void Material::SetMatrix(std::string_view name, const Matrix4x4& m) { Slot(name, Property::Type::Matrix).m = m; }
Matrix4x4 Material::GetMatrix(std::string_view name) const {
  const Property* p = Get(name, Property::Type::Matrix);
  return p ? p->m : Matrix4x4::identity();
}
bool Material::HasMatrix(std::string_view name) const { return Get(name, Property::Type::Matrix) != nullptr; }
void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> t) {
  Slot(name, Property::Type::Texture).tex = std::move(t);
}
std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
  const Property* p = Get(name, Property::Type::Texture);
  return p ? p->tex : nullptr;
}

// revision_ starts at 1 and drawStateRevision_ at 0, so the first call always fills the cache. The
// returned reference is to that cache, and a later call after a property change overwrites what it
// shows.
const Material::DrawState& Material::drawState() const {
  if (drawStateRevision_ == revision_) return drawState_;
  drawState_.color = GetColor("_Color");
  // GetColor alone would give white for an unset property, which would make every plain material
  // glow, so the presence check comes first.
  drawState_.emission = HasProperty("_EmissionColor") ? GetColor("_EmissionColor") : Color::black();
  drawState_.st = HasProperty("_MainTex_ST") ? GetVector("_MainTex_ST") : Vector4{1, 1, 0, 0};
  auto tex = GetTexture("_MainTex");
  // A cube map stored under _MainTex fails the cast and is left out, as DrawState promises a 2D
  // texture or null.
  drawState_.mainTex = tex && dynamic_cast<const Texture2D*>(tex.get()) ? std::move(tex) : nullptr;
  drawStateRevision_ = revision_;
  return drawState_;
}

namespace {
// name + "_ST", the tiling and offset property, built on the stack: placing a block sets it on
// every deck, and a short-string buffer (10 characters in the browser's library) would not hold it.
class StKey {
 public:
  // Names of up to 60 characters fit, since 60 + 3 is below 64; longer ones use the heap string.
  // "_MainTex" gives the 11 characters "_MainTex_ST". The view points into this object, so it must
  // not be used after the key is gone.
  explicit StKey(std::string_view name) {
    if (name.size() + 3 < sizeof buf_) {
      std::memcpy(buf_, name.data(), name.size());
      std::memcpy(buf_ + name.size(), "_ST", 3);
      view_ = std::string_view(buf_, name.size() + 3);
    } else {
      long_ = std::string(name) + "_ST";
      view_ = long_;
    }
  }
  std::string_view view() const { return view_; }

 private:
  char buf_[64];
  std::string long_;
  std::string_view view_;
};
}  // namespace

// Only the first two components change. With (1, 1, 0.5, 0) stored, a scale of (2, 2) writes (2,
// 2, 0.5, 0), so scale and offset can be set in either order.
void Material::SetTextureScale(std::string_view name, Vector2 s) {
  StKey key(name);
  Vector4 st = HasProperty(key.view()) ? GetVector(key.view()) : Vector4{1, 1, 0, 0};
  SetVector(key.view(), {s.x, s.y, st.z, st.w});
}
Vector2 Material::GetTextureScale(std::string_view name) const {
  StKey key(name);
  if (!HasProperty(key.view())) return {1, 1};
  Vector4 st = GetVector(key.view());
  return {st.x, st.y};
}
void Material::SetTextureOffset(std::string_view name, Vector2 o) {
  StKey key(name);
  Vector4 st = HasProperty(key.view()) ? GetVector(key.view()) : Vector4{1, 1, 0, 0};
  SetVector(key.view(), {st.x, st.y, o.x, o.y});
}
Vector2 Material::GetTextureOffset(std::string_view name) const {
  StKey key(name);
  if (!HasProperty(key.view())) return {0, 0};
  Vector4 st = GetVector(key.view());
  return {st.z, st.w};
}

std::shared_ptr<Material> Material::FromJsonText(const std::string& text, const std::string& where,
                                                 std::string& error) {
  // The last argument turns parse exceptions off, so broken syntax comes back as a discarded value
  // and is tested below.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "not a JSON object";
    return nullptr;
  }
  auto m = std::make_shared<Material>();
  // Values of the wrong JSON type throw inside this block. The catch turns that into an error text
  // and null, so a half-filled material is not returned.
  try {
    if (j.contains("shader")) m->SetShader(Shader::FindOrStandard(j.at("shader").get<std::string>(), where));
    if (j.contains("renderQueue")) m->SetRenderQueue(j.at("renderQueue").get<int>());
    if (j.contains("properties")) {
      for (auto& [name, v] : j.at("properties").items()) {
        // The order of these tests decides the type: numbers are floats, non-empty strings without
        // a leading '#' are texture paths, 16 numbers are a matrix, and remaining strings or
        // arrays of 3 or 4 become colours or _ST vectors.
        if (v.is_number()) {
          m->SetFloat(name, v.get<float>());
        } else if (v.is_string() && !v.get<std::string>().empty() && v.get<std::string>()[0] != '#') {
          std::string path = v.get<std::string>(), err;
          std::shared_ptr<Texture> t;
          if (Shader::IsCubeProperty(name))
            t = Resources::Load<Cubemap>(path, &err);
          else
            t = Resources::Load<Texture2D>(path, &err);
          // A texture missing during streaming is not yet an error, so the warning waits for the
          // second attempt.
          if (!t && Resources::Streaming()) {
            // In the web page's later package: set once it lands.
            std::weak_ptr<Material> weak = m;
            // The callback holds only a weak pointer, so waiting for a texture does not keep an
            // unused material alive. The name and path are copied because the loop's variables are
            // gone by the time it runs.
            Resources::WhenStreamed([weak, name = std::string(name), path, where] {
              auto mat = weak.lock();
              if (!mat) return;
              std::string e;
              std::shared_ptr<Texture> late = Shader::IsCubeProperty(name)
                                                  ? std::shared_ptr<Texture>(Resources::Load<Cubemap>(path, &e))
                                                  : std::shared_ptr<Texture>(Resources::Load<Texture2D>(path, &e));
              if (!late) Log::Warning("Render: " + where + ": " + name + ": cannot load texture " + path + ": " + e);
              // Going through SetTexture raises the revision, so drawState picks up the late
              // texture.
              mat->SetTexture(name, std::move(late));
            });
          } else if (!t) {
            Log::Warning("Render: " + where + ": " + name + ": cannot load texture " + path + ": " + err);
          }
          // A failed load still stores a null texture, so HasProperty is true while GetTexture
          // gives null.
          m->SetTexture(name, std::move(t));
        } else if (v.is_array() && v.size() == 16) {
          Matrix4x4 mat;
          // The first index of m advances every four numbers: element 6 of the array lands in
          // m[1][2].
          for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) mat.m[c][r] = v[c * 4 + r].get<float>();
          m->SetMatrix(name, mat);
        } else if (v.is_string() || (v.is_array() && (v.size() == 3 || v.size() == 4))) {
          // The suffix keeps tiling values out of the colour conversion, so "_MainTex_ST": [2, 2,
          // 0, 0] is stored as a plain vector.
          if (name.size() > 3 && name.compare(name.size() - 3, 3, "_ST") == 0)
            m->SetVector(name, FieldReader::ToVector4(v));
          else
            m->SetColor(name, FieldReader::ToColor(v));
        } else {
          throw std::runtime_error(name + ": expected a number, colour, vector, matrix or texture path");
        }
      }
    }
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
  return m;
}

std::shared_ptr<Material> Material::LoadFile(const std::string& file, std::string& error) {
  auto text = Resources::ReadWholeFile(file, error);
  if (!text) return nullptr;
  auto m = FromJsonText(*text, file, error);
  if (!m) error = file + ": " + error;
  return m;
}

}  // namespace sg
