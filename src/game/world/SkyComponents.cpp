/*
 * Writes the sky's look into materials and the scene-wide RenderSettings each frame, and moves the
 * sky objects along with the main camera so that it never gets nearer to them. SkyBoxController
 * settles in Awake which material it owns and then only feeds it values. SkyController keeps a day
 * clock from 0 to 1, from which UpdateSky derives scroll, light and fog colour. NoFog switches the
 * shared fog flag around one camera's drawing.
 */
#include "game/world/SkyComponents.h"

#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/time/time.h"

namespace sg {

SG_REGISTER_COMPONENT(SkyBoxController);
SG_REGISTER_COMPONENT(SkyController);
SG_REGISTER_COMPONENT(NoFog);

void SkyBoxController::ReadFields(FieldReader& r) {
  r.Field("m_SkyMat", m_SkyMat);
  r.Field("m_RotationSpeed", m_RotationSpeed);
  r.Field("m_Blend", m_Blend);
  r.Field("m_Color", m_Color);
  r.Field("_RotationX", _RotationX);
}

void SkyBoxController::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const SkyBoxController&>(other);
  m_SkyMat = o.m_SkyMat;
  m_RotationSpeed = o.m_RotationSpeed;
  m_Blend = o.m_Blend;
  m_Color = o.m_Color;
  _RotationX = o._RotationX;
}

void SkyBoxController::Awake() {
  if (Renderer* r = gameObject()->GetComponent<Renderer>()) {
    // The aliasing constructor points m_SkyMat at m but counts references on the pointer
    // sharedMaterial() returns, so no second owner deletes m.
    if (Material* m = r->material()) m_SkyMat = std::shared_ptr<Material>(r->sharedMaterial(), m);
    return;
  }
  // Our renderer draws the scene's sky box behind everything: this controller
  // gets its own copy, so the blend never writes into the shared asset.
  std::shared_ptr<Material> source = m_SkyMat ? m_SkyMat : RenderSettings::skybox;
  m_SkyMat = source ? std::make_shared<Material>(*source) : std::make_shared<Material>(*Shader::Find("Skybox/CubeBlend"));
  RenderSettings::skybox = m_SkyMat;
}

void SkyBoxController::Update() {
  if (m_SkyMat) {
    // The angle comes from the total time, not from steps added up: at 10 seconds, changing the
    // speed from 2 to 3 turns the sky from 20 to 30 degrees at once.
    Quaternion q = Quaternion::Euler(_RotationX, Time::time() * m_RotationSpeed, 0);
    m_SkyMat->SetMatrix("_Rotation", Matrix4x4::TRS(Vector3{}, q, Vector3{1, 1, 1}));
    m_SkyMat->SetFloat("_Blend", m_Blend);
    m_SkyMat->SetColor("_Color", m_Color);
  }
  if (Camera* cam = Camera::main()) transform()->SetPosition(cam->transform()->position());
}

void SkyController::ReadFields(FieldReader& r) {
  r.Field("m_UpperSkyMat", m_UpperSkyMat);
  r.Field("m_LowerSkyMat", m_LowerSkyMat);
  r.Field("m_Time", m_Time);
  r.Field("m_TimeSpeed", m_TimeSpeed);
  r.Field("m_LightIntensity", m_LightIntensity);
  r.Field("m_Light", m_Light);
  r.Field("m_FogTex", m_FogTex);
  r.Field("skyDomeU", skyDomeU);
}

void SkyController::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const SkyController&>(other);
  m_UpperSkyMat = o.m_UpperSkyMat;
  m_LowerSkyMat = o.m_LowerSkyMat;
  m_Time = o.m_Time;
  m_TimeSpeed = o.m_TimeSpeed;
  m_LightIntensity = o.m_LightIntensity;
  m_Light = o.m_Light;
  m_FogTex = o.m_FogTex;
  skyDomeU = o.skyDomeU;
}

void SkyController::Awake() { UpdateSky(); }

void SkyController::Update() {
  m_Time += Time::deltaTime() * m_TimeSpeed;
  // Keeps the fraction only, in both directions: 1.005 becomes 0.005, and -0.01 becomes 0.99 when
  // the speed is negative.
  m_Time -= std::floor(m_Time);
  UpdateSky();
}

// Texel centres lie at half steps, hence the -0.5: at u 0 and width 4, x is -0.5, which mixes
// texels -1 and 0 equally, and wrap turns -1 into 3. A texture without pixels gives white.
Color SkyController::SampleBilinear(const Texture2D& tex, float u, float v) {
  int w = tex.width(), h = tex.height();
  if (w <= 0 || h <= 0) return Color::white();
  auto wrap = [](int i, int n) { return ((i % n) + n) % n; };
  float x = u * w - 0.5f, y = v * h - 0.5f;
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - x0, fy = y - y0;
  auto px = [&](int xi, int yi) { return tex.GetPixel(wrap(xi, w), wrap(yi, h)).ToColor(); };
  auto mix = [](Color a, Color b, float t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  };
  return mix(mix(px(x0, y0), px(x0 + 1, y0), fx), mix(px(x0, y0 + 1), px(x0 + 1, y0 + 1), fx), fy);
}

void SkyController::UpdateSky() {
  for (auto* m : {m_UpperSkyMat.get(), m_LowerSkyMat.get()})
    if (m) m->SetTextureOffset("_MainTex", Vector2{m_Time, 0});
  if (Light* l = m_Light.get()) {
    // The light takes last frame's value, as the dome always has.
    l->intensity = m_LightIntensity;
    // Full at time 0, half at 0.25 and dark at 0.5, then rising again.
    m_LightIntensity = std::abs(m_Time - 0.5f) * 2;
  }
  // The sum can pass 1 and relies on the sampler's wrapping.
  if (m_FogTex) RenderSettings::fogColor = SampleBilinear(*m_FogTex, m_Time + skyDomeU, 0);
  transform()->Rotate(Vector3{0, m_TimeSpeed, 0});
  if (Camera* cam = Camera::main()) transform()->SetPosition(cam->transform()->position());
}

// Read once here, so OnPostRender puts this value back, whatever the flag was set to since.
void NoFog::Awake() { doWeHaveFogInScene = RenderSettings::fog; }
void NoFog::OnPreRender() { RenderSettings::fog = false; }
void NoFog::OnPostRender() { RenderSettings::fog = doWeHaveFogInScene; }

}  // namespace sg
