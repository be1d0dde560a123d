// Materials: a shader name plus named properties (colours, floats, vectors,
// matrices, textures with tiling and offset). Loaded from JSON:
//   {"shader": "Standard", "renderQueue": 2000,
//    "properties": {"_Color": [1, 0.5, 0, 1], "_MainTex": "Textures/Deck", "_MainTex_ST": [2, 2, 0, 0]}}
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/texture.h"
#include "engine/resources/resources.h"

namespace sg {

enum class EShaderKind { Standard, UnlitColor, SkyboxCubeBlend, UIDefault, ParticlesAdditive };

// The built-in shaders by name; an unknown name warns and falls back to Standard.
struct Shader {
  std::string name;
  EShaderKind kind = EShaderKind::Standard;
  int renderQueue = 2000;                            // 1000 background, 2000 opaque, 3000 transparent
  static const Shader* Find(std::string_view name);  // null when unknown
  static const Shader& Standard();
  // Find, or Standard with a warning naming `where`.
  static const Shader& FindOrStandard(std::string_view name, std::string_view where);
  // Properties whose texture is a cube map (all others take 2D textures).
  static bool IsCubeProperty(std::string_view property);
};

class Material : public Asset {
 public:
  static std::vector<std::string> Extensions() { return {".json"}; }
  static std::shared_ptr<Material> LoadFile(const std::string& file, std::string& error);
  static std::shared_ptr<Material> FromJsonText(const std::string& text, const std::string& where, std::string& error);

  Material();
  explicit Material(const Shader& shader);
  Material(const Material&) = default;
  Material& operator=(const Material&) = default;

  const Shader& shader() const { return *shader_; }
  void SetShader(const Shader& s) { shader_ = &s; }
  int renderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : shader_->renderQueue; }
  void SetRenderQueue(int q) { renderQueue_ = q; }

  bool HasProperty(std::string_view name) const;
  void SetColor(std::string_view name, Color c);
  Color GetColor(std::string_view name) const;  // white when unset, like an unset colour property
  void SetFloat(std::string_view name, float v);
  float GetFloat(std::string_view name) const;  // 0 when unset
  void SetVector(std::string_view name, Vector4 v);
  Vector4 GetVector(std::string_view name) const;
  void SetMatrix(std::string_view name, const Matrix4x4& m);
  Matrix4x4 GetMatrix(std::string_view name) const;  // identity when unset
  bool HasMatrix(std::string_view name) const;
  void SetTexture(std::string_view name, std::shared_ptr<Texture> t);
  std::shared_ptr<Texture> GetTexture(std::string_view name) const;
  // Tiling and offset live in "<name>_ST" as (sx, sy, ox, oy).
  void SetTextureScale(std::string_view name, Vector2 s);
  Vector2 GetTextureScale(std::string_view name) const;
  void SetTextureOffset(std::string_view name, Vector2 o);
  Vector2 GetTextureOffset(std::string_view name) const;

  // Shorthands for _Color and _MainTex.
  Color color() const { return GetColor("_Color"); }
  void SetColor(Color c) { SetColor("_Color", c); }
  std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }

  // Changes whenever a property changes (the renderer re-binds only when needed).
  uint64_t revision() const { return revision_; }

  // What a mesh draw reads of the material, looked up by name once per change instead of
  // once per draw: _Color, _EmissionColor (black when unset), _MainTex_ST, a 2D _MainTex.
  struct DrawState {
    Color color, emission;
    Vector4 st{1, 1, 0, 0};
    std::shared_ptr<Texture> mainTex;  // null when unset or not a 2D texture
  };
  const DrawState& drawState() const;

 private:
  struct Property {
    enum class Type { Float, Vector, Matrix, Texture } type = Type::Float;
    float f = 0;
    Vector4 v;
    Matrix4x4 m;
    std::shared_ptr<Texture> tex;
  };
  Property& Slot(std::string_view name, Property::Type t);
  const Property* Get(std::string_view name, Property::Type t) const;

  const Shader* shader_;
  int renderQueue_ = -1;
  std::map<std::string, Property, std::less<>> props_;
  uint64_t revision_ = 1;
  // Copied with the properties, so a copy's cache matches its revision.
  mutable DrawState drawState_;
  mutable uint64_t drawStateRevision_ = 0;
};

}  // namespace sg
