/*
 * Keeps a shared list of enabled cameras and converts points between world, viewport and screen
 * space. OnEnable and OnDisable maintain the list that main() and AllCameras() read. World points
 * pass through the view and projection matrices to the viewport and then through rect to pixels;
 * the way back uses the field of view and aspect directly, with no inverse projection. Without an
 * Engine instance, pixel sizes assume a 540 by 960 screen.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include "engine/app/engine.h"
#include "engine/core/with_room.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"

namespace sg {

namespace {
std::vector<Camera*>& Registry() {
  // A camera switched on in a run (the landing shake's) does not grow the list.
  static std::vector<Camera*> all = WithRoom<Camera*>(16);
  return all;
}
}  // namespace

// Takes the pointer off the list before the object dies; listed_ makes this a no-op for a camera
// already disabled.
Camera::~Camera() { OnDisable(); }

void Camera::OnEnable() {
  if (listed_) return;
  Registry().push_back(this);
  listed_ = true;
}

void Camera::OnDisable() {
  if (!listed_) return;
  auto& all = Registry();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  listed_ = false;
}

Camera* Camera::main() {
  // Searches in the order of enabling, not by depth: of two tagged cameras, the one enabled
  // earlier wins.
  for (Camera* c : Registry())
    if (c->gameObject() && c->gameObject()->CompareTag("MainCamera")) return c;
  return nullptr;
}

std::vector<Camera*> Camera::AllCameras() {
  std::vector<Camera*> out;
  AllCameras(out);
  return out;
}

void Camera::AllCameras(std::vector<Camera*>& out) {
  // Sorting this copy leaves the registry in enabling order, which main() relies on, and assign
  // reuses the capacity out already has.
  out.assign(Registry().begin(), Registry().end());
  // Insertion sort: stable, allocation-free, and there are only a few cameras.
  for (size_t i = 1; i < out.size(); ++i)
    for (size_t j = i; j > 0 && out[j]->depth < out[j - 1]->depth; --j) std::swap(out[j], out[j - 1]);
}

int Camera::pixelWidth() const {
  int w = 540, h = 960;
  if (Engine* e = Engine::Instance()) e->backend().DrawableSize(w, h);
  // At least 1 pixel, so that aspect() cannot divide by zero when rect or the drawable is empty.
  return std::max(1, static_cast<int>(w * rect.width));
}

int Camera::pixelHeight() const {
  int w = 540, h = 960;
  if (Engine* e = Engine::Instance()) e->backend().DrawableSize(w, h);
  return std::max(1, static_cast<int>(h * rect.height));
}

float Camera::aspect() const {
  if (aspectOverride_ > 0) return aspectOverride_;
  return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  // Scale is ignored: a scaled camera object must not distort the view.
  return Matrix4x4::TRS(transform()->position(), transform()->rotation(), Vector3::one()).inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
  return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
  Vector4 clip = projectionMatrix() * Vector4{view.x, view.y, view.z, 1.0f};
  // A point level with the camera can give w = 0; the tiny substitute keeps the division defined.
  // The returned z is the view distance, negative behind the camera, so callers can reject such
  // points.
  float w = std::fabs(clip.w) < 1e-12f ? 1e-12f : clip.w;
  return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, view.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 v = WorldToViewportPoint(world);
  int w = 540, h = 960;
  if (Engine* e = Engine::Instance()) e->backend().DrawableSize(w, h);
  // With rect {0.5, 0, 0.5, 1} on a 540 pixel wide screen, viewport x 0.5 lands at (0.5 + 0.25) *
  // 540 = 405. ScreenToViewportPoint undoes exactly this.
  return {(rect.x + v.x * rect.width) * w, (rect.y + v.y * rect.height) * h, v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
  int w = 540, h = 960;
  if (Engine* e = Engine::Instance()) e->backend().DrawableSize(w, h);
  return {(s.x / w - rect.x) / rect.width, (s.y / h - rect.y) / rect.height, s.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
  // A point at distance v.z in front of the camera, through the viewport point.
  float halfH = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
  // At 60 degrees halfH is about 0.577, so viewport y 1 at distance 10 lies 5.77 units above the
  // axis, and y 0.5 lies on it.
  Vector3 local{(v.x * 2.0f - 1.0f) * halfH * aspect() * v.z, (v.y * 2.0f - 1.0f) * halfH * v.z, v.z};
  return transform()->position() + transform()->rotation() * local;
}

Ray Camera::ViewportPointToRay(Vector3 v) const {
  // The ray starts on the near plane, not at the camera, so distances along it count from there.
  // nearClipPlane must be non-zero or the direction has no length.
  Vector3 nearPoint = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
  Vector3 dir = (nearPoint - transform()->position()).normalized();
  return {nearPoint, dir};
}

Ray Camera::ScreenPointToRay(Vector3 s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

void Camera::SendPreRender() {
  for (auto& c : gameObject()->components())
    if (c.get() != this && c->isActiveAndEnabled()) c->OnPreRender();
}

void Camera::SendPostRender() {
  for (auto& c : gameObject()->components())
    if (c.get() != this && c->isActiveAndEnabled()) c->OnPostRender();
}

void Camera::ReadFields(FieldReader& r) {
  r.Field("fieldOfView", fieldOfView);
  r.Field("nearClipPlane", nearClipPlane);
  r.Field("farClipPlane", farClipPlane);
  r.Field("clearFlags", clearFlags,
          {{"Skybox", ECameraClearFlags::Skybox},
           {"SolidColor", ECameraClearFlags::SolidColor},
           {"Depth", ECameraClearFlags::Depth},
           {"Nothing", ECameraClearFlags::Nothing}});
  r.Field("backgroundColor", backgroundColor);
  r.Field("depth", depth);
  r.Field("cullingMask", cullingMask);
  // Packs the rect as x, y, width, height, starting from the current values so they remain if the
  // read leaves rc untouched.
  Vector4 rc{rect.x, rect.y, rect.width, rect.height};
  r.Field("rect", rc);
  rect = {rc.x, rc.y, rc.z, rc.w};
}

void Camera::CopyFieldsFrom(const Component& other) {
  // The cast is unchecked, so other must be a Camera. listed_ is deliberately not copied below: it
  // records whether this very object is in the registry.
  auto& o = static_cast<const Camera&>(other);
  fieldOfView = o.fieldOfView;
  nearClipPlane = o.nearClipPlane;
  farClipPlane = o.farClipPlane;
  clearFlags = o.clearFlags;
  backgroundColor = o.backgroundColor;
  depth = o.depth;
  cullingMask = o.cullingMask;
  rect = o.rect;
  aspectOverride_ = o.aspectOverride_;
}

SG_REGISTER_COMPONENT(Camera);

}  // namespace sg
