/*
 * Tracks the enabled lights in one shared list and holds fog, ambient and sky box settings as
 * static state. Lights add and remove themselves through OnEnable and OnDisable, and Main scans
 * the list for the brightest. RenderSettingsSource reads its own fields from scene data, and Apply
 * then copies them into the static RenderSettings that FogFactor reads.
 */
#include "engine/render/lighting.h"

#include <algorithm>
#include <vector>

#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"

namespace sg {

namespace {
// The pointers do not own the lights, so a light has to leave the list before its memory goes. The
// local static is built on first use.
std::vector<Light*>& LightRegistry() {
  static std::vector<Light*> all;
  return all;
}
const std::initializer_list<std::pair<const char*, EFogMode>> kFogModes = {
    {"Linear", EFogMode::Linear},
    {"Exponential", EFogMode::Exponential},
    {"ExponentialSquared", EFogMode::ExponentialSquared}};
}  // namespace

Vector3 Light::direction() const { return transform()->forward(); }

Light* Light::Main() {
  Light* best = nullptr;
  // The strict comparison keeps the earliest listed light on a tie, and an empty list gives null.
  for (Light* l : LightRegistry())
    if (!best || l->intensity > best->intensity) best = l;
  return best;
}

// A light destroyed while still enabled would otherwise leave a dangling pointer for Main to read;
// after an earlier OnDisable this does nothing.
Light::~Light() { OnDisable(); }
void Light::OnEnable() {
  if (!listed_) LightRegistry().push_back(this);
  listed_ = true;
}
void Light::OnDisable() {
  if (!listed_) return;
  auto& all = LightRegistry();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  listed_ = false;
}

void Light::ReadFields(FieldReader& r) {
  r.Field("lightType", type, {{"Directional", ELightType::Directional}});  // "type" names the component
  r.Field("color", color);
  r.Field("intensity", intensity);
}

void Light::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const Light&>(other);
  type = o.type;
  color = o.color;
  intensity = o.intensity;
}

void RenderSettings::Reset() {
  fog = false;
  fogColor = {0.5f, 0.5f, 0.5f, 1.0f};
  fogMode = EFogMode::ExponentialSquared;
  fogDensity = 0.01f;
  fogStartDistance = 0.0f;
  fogEndDistance = 300.0f;
  ambientLight = {0.21f, 0.23f, 0.26f, 1.0f};
  skybox.reset();
  screenCover = {};
}

bool RenderSettings::SceneCovered() {
  GameObject* cover = screenCover.get();
  return cover && cover->activeInHierarchy();
}

// With start 0 and end 300, linear fog at 75 gives 0.25. With density 0.01, squared fog at 100
// gives 1 - e^-1, about 0.63.
float RenderSettings::FogFactor(float d) {
  if (!fog) return 0.0f;
  switch (fogMode) {
    case EFogMode::Linear:
      // An empty or reversed range becomes a hard step at the end distance, which avoids dividing
      // by zero.
      return fogEndDistance <= fogStartDistance
                 ? (d >= fogEndDistance ? 1.0f : 0.0f)
                 : Mathf::Clamp01((d - fogStartDistance) / (fogEndDistance - fogStartDistance));
    case EFogMode::Exponential:
      return 1.0f - std::exp(-fogDensity * d);
    case EFogMode::ExponentialSquared:
      return 1.0f - std::exp(-(fogDensity * d) * (fogDensity * d));
  }
  return 0.0f;
}

// screenCover is not among the copied settings, so a cover already set stays in place.
void RenderSettingsSource::Apply() const {
  RenderSettings::fog = fog;
  RenderSettings::fogColor = fogColor;
  RenderSettings::fogMode = fogMode;
  RenderSettings::fogDensity = fogDensity;
  RenderSettings::fogStartDistance = fogStartDistance;
  RenderSettings::fogEndDistance = fogEndDistance;
  RenderSettings::ambientLight = ambientLight;
  RenderSettings::skybox = skybox;
}

void RenderSettingsSource::ReadFields(FieldReader& r) {
  r.Field("fog", fog);
  r.Field("fogColor", fogColor);
  r.Field("fogMode", fogMode, kFogModes);
  r.Field("fogDensity", fogDensity);
  r.Field("fogStartDistance", fogStartDistance);
  r.Field("fogEndDistance", fogEndDistance);
  r.Field("ambientLight", ambientLight);
  r.Field("skybox", skybox);
}

void RenderSettingsSource::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const RenderSettingsSource&>(other);
  fog = o.fog;
  fogColor = o.fogColor;
  fogMode = o.fogMode;
  fogDensity = o.fogDensity;
  fogStartDistance = o.fogStartDistance;
  fogEndDistance = o.fogEndDistance;
  ambientLight = o.ambientLight;
  skybox = o.skybox;
}

SG_REGISTER_COMPONENT(Light);
SG_REGISTER_COMPONENT(RenderSettingsSource);

}  // namespace sg
