// The sky: the blended cube-map sky box, the scrolling sky dome, and a
// camera that draws without fog.
#pragma once

#include <memory>

#include "engine/math/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace sg {

class Material;
class Light;
class Texture2D;

// Drives the sky material ("Skybox/CubeBlend"): "_Cube" mixed with
// "_CubeNext" by "_Blend", turned by "_Rotation", tinted by "_Color". The
// material is this object's renderer's own copy, or, without a renderer, a
// copy of the scene's sky box that then becomes the scene's sky box.
class SkyBoxController : public Component {
 public:
  std::shared_ptr<Material> m_SkyMat;
  float m_RotationSpeed = 0;  // degrees per second about y
  float m_Blend = 0;
  Color m_Color = Color::white();
  float _RotationX = 0;  // a fixed tilt, degrees about x

  void Awake() override;
  void Update() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

// A sky dome whose two materials scroll with the time of day; the light and
// (with a fog texture) the fog follow it.
class SkyController : public Component {
 public:
  std::shared_ptr<Material> m_UpperSkyMat, m_LowerSkyMat;
  float m_Time = 0;
  float m_TimeSpeed = 0.01f;
  float m_LightIntensity = 0.5f;
  Ref<Light> m_Light;
  std::shared_ptr<Texture2D> m_FogTex;
  float skyDomeU = 0.5f;

  void Awake() override;
  void Update() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

  // The texture's colour at (u, v) in 0..1, bilinear, wrapping.
  static Color SampleBilinear(const Texture2D& tex, float u, float v);

 private:
  void UpdateSky();
};

// On a camera: that camera draws with the fog off.
class NoFog : public Component {
 public:
  bool doWeHaveFogInScene = false;

  void Awake() override;
  void OnPreRender() override;
  void OnPostRender() override;
};

}  // namespace sg
