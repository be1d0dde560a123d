// Cameras look along their transform's +z (left-handed). Viewport space runs
// (0,0) bottom left to (1,1) top right; its z is the distance in front of the
// camera. Screen space is in pixels, also from the bottom left.
#pragma once

#include <vector>

#include "engine/math/math.h"
#include "engine/scene/component.h"

namespace sg {

struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class ECameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  ECameraClearFlags clearFlags = ECameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  float depth = 0;       // lower draws first
  int cullingMask = -1;  // layers drawn (bit per layer)
  // Normalised viewport rectangle within the screen.
  Rect rect{0, 0, 1, 1};

  // The first enabled camera tagged "MainCamera", or null.
  static Camera* main();
  // Enabled cameras on active objects, sorted by depth (stable).
  static std::vector<Camera*> AllCameras();
  // Same, into a reused list (the renderer calls it every frame).
  static void AllCameras(std::vector<Camera*>& out);

  // Pixel size of what this camera draws (the window, or the null screen when headless).
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;
  // Fixes the aspect (width / height); 0 follows the screen.
  void SetAspect(float a) { aspectOverride_ = a; }

  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 projectionMatrix() const;

  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Ray ViewportPointToRay(Vector3 viewport) const;
  Ray ScreenPointToRay(Vector3 screen) const;

  void OnEnable() override;
  void OnDisable() override;
  ~Camera() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

  // Calls OnPreRender / OnPostRender on every enabled component of this camera's object.
  void SendPreRender();
  void SendPostRender();

 private:
  float aspectOverride_ = 0;
  bool listed_ = false;
};

}  // namespace sg
