// The directional light and the scene-wide render settings (fog, ambient
// colour, sky box). `RenderSettingsSource` lets a scene or prefab set them.
#pragma once

#include <memory>

#include "engine/math/math.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"

namespace sg {

enum class ELightType { Directional };

class Light : public Component {
 public:
  ELightType type = ELightType::Directional;
  Color color = Color::white();
  float intensity = 1.0f;

  // Where the light travels: the transform's forward.
  Vector3 direction() const;
  // The brightest enabled directional light, or null.
  static Light* Main();

  void OnEnable() override;
  void OnDisable() override;
  ~Light() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  bool listed_ = false;
};

enum class EFogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

struct RenderSettings {
  static inline bool fog = false;
  static inline Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  static inline EFogMode fogMode = EFogMode::ExponentialSquared;
  static inline float fogDensity = 0.01f;
  static inline float fogStartDistance = 0.0f;
  static inline float fogEndDistance = 300.0f;
  static inline Color ambientLight{0.21f, 0.23f, 0.26f, 1.0f};
  static inline std::shared_ptr<Material> skybox;
  // An opaque screen over the whole view (a loading screen): while it is shown the scene
  // under it is not drawn at all, only cleared.
  static inline Ref<GameObject> screenCover;
  static bool SceneCovered();
  // Back to the defaults above (scene loads and tests).
  static void Reset();
  // How much of the fog colour a point at `distance` takes, 0..1.
  static float FogFactor(float distance);
};

// Applies its fields to RenderSettings when enabled (a scene's lighting set-up).
class RenderSettingsSource : public Component {
 public:
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  EFogMode fogMode = EFogMode::ExponentialSquared;
  float fogDensity = 0.01f;
  float fogStartDistance = 0.0f;
  float fogEndDistance = 300.0f;
  Color ambientLight{0.21f, 0.23f, 0.26f, 1.0f};
  std::shared_ptr<Material> skybox;

  void Apply() const;
  void Awake() override { Apply(); }
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

}  // namespace sg
