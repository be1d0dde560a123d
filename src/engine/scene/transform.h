// Position, rotation and scale of a game object, relative to its parent, and
// the ordered hierarchy of children.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/scene/component.h"

namespace sg {

class Transform : public Component {
 public:
  Transform();

  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    ++poseVersion_;
  }
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) {
    localRotation_ = q.normalized();
    ++poseVersion_;
  }
  Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) {
    localRotation_ = Quaternion::Euler(e);
    ++poseVersion_;
  }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) {
    localScale_ = s;
    ++poseVersion_;
  }

  Vector3 position() const;
  void SetPosition(Vector3 p);
  Quaternion rotation() const;
  void SetRotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  Vector3 lossyScale() const;
  void SetPositionAndRotation(Vector3 p, Quaternion q) { SetPosition(p); SetRotation(q); }

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
  Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
  Vector3 InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }

  void Translate(Vector3 worldDelta) { SetPosition(position() + worldDelta); }
  void Rotate(Vector3 eulerDegrees) {
    localRotation_ = (localRotation_ * Quaternion::Euler(eulerDegrees)).normalized();
    ++poseVersion_;
  }
  void LookAt(Vector3 worldTarget, Vector3 up = Vector3::up());

  Transform* parent() const { return parent_; }
  // worldPositionStays keeps the world position, rotation and (approximately) scale.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  // Room for `n` children: objects parented here in a frame later do not grow the list.
  void ReserveChildren(size_t n) { children_.reserve(n); }
  // Direct path below this transform ("a/b"), exact names, first match per segment.
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform* ancestor) const;
  // Goes up on every write of the local pose or the parent (equal values included): a
  // reader that saw the same number saw the same local pose.
  std::uint32_t poseVersion() const { return poseVersion_; }

 private:
  friend class Scene;
  friend class GameObject;
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_ = Vector3::one();
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  std::uint32_t poseVersion_ = 0;
  // The last world matrix worked out, kept while the local pose, the parent and the parent's
  // own kept matrix stay as they were: most objects stand still or move one link of a chain.
  const Matrix4x4& World() const;
  mutable Matrix4x4 world_{};
  mutable std::uint64_t worldStamp_ = 0;        // 0: nothing kept; else unique per working-out
  mutable std::uint64_t worldParentStamp_ = 0;  // the parent's stamp it was worked out from
  mutable const Transform* worldParent_ = nullptr;
  mutable std::uint32_t worldPose_ = 0;
};

}  // namespace sg
