/*
 * Works out world poses from local ones through the parent chain, and keeps child lists in order
 * as objects change parents. Pose writes bump poseVersion_, which World() checks together with the
 * parent's stamp before reusing its kept matrix. Root objects have no parent list, so their order
 * is kept by the Scene.
 */
#include "engine/scene/transform.h"

#include <algorithm>

#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace sg {

Transform::Transform() = default;

Vector3 Transform::position() const {
  return parent_ ? parent_->localToWorldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 p) {
  localPosition_ = parent_ ? parent_->worldToLocalMatrix().MultiplyPoint3x4(p) : p;
  ++poseVersion_;
}

Quaternion Transform::rotation() const {
  Quaternion q = localRotation_;
  // Each step up multiplies on the left, giving root * ... * parent * local.
  for (Transform* t = parent_; t; t = t->parent_) q = t->localRotation_ * q;
  return q;
}

void Transform::SetRotation(Quaternion q) {
  localRotation_ = parent_ ? (Quaternion::Inverse(parent_->rotation()) * q).normalized() : q.normalized();
  ++poseVersion_;
}

Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (Transform* t = parent_; t; t = t->parent_) s = Vector3::Scale(s, t->localScale_);
  return s;
}

Matrix4x4 Transform::localToWorldMatrix() const { return World(); }

const Matrix4x4& Transform::World() const {
  static std::uint64_t stamps = 0;
  // Must come before the parent's stamp is read, because this call refreshes the ancestors. If the
  // parent moves and its stamp goes from 5 to 9, a child that kept 5 sees the mismatch and
  // multiplies again.
  const Matrix4x4* parentWorld = parent_ ? &parent_->World() : nullptr;
  const std::uint64_t parentStamp = parent_ ? parent_->worldStamp_ : 0;
  if (worldStamp_ != 0 && worldPose_ == poseVersion_ && worldParent_ == parent_ && worldParentStamp_ == parentStamp)
    return world_;
  const Matrix4x4 m = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  world_ = parentWorld ? *parentWorld * m : m;
  worldStamp_ = ++stamps;
  worldParentStamp_ = parentStamp;
  worldParent_ = parent_;
  worldPose_ = poseVersion_;
  return world_;
}

void Transform::LookAt(Vector3 worldTarget, Vector3 up) {
  Vector3 d = worldTarget - position();
  // Within about 1e-6 units there is no usable direction, so the rotation stays.
  if (d.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(d, up));
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  return index >= 0 && index < childCount() ? children_[index] : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  size_t start = 0;
  while (cur && start <= path.size()) {
    size_t end = path.find('/', start);
    // "a/b" gives "a" (start 0, end 1), then "b" (start 2, end npos). There is no backtracking: of
    // two live children named "a", only the first is searched for "b".
    std::string_view seg = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (!c->gameObject()->dying() && c->gameObject()->name() == seg) {
        next = c;
        break;
      }
    cur = next;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return const_cast<Transform*>(cur == this ? nullptr : cur);
}

int Transform::GetSiblingIndex() const {
  if (parent_) {
    auto& k = parent_->children_;
    return static_cast<int>(std::find(k.begin(), k.end(), this) - k.begin());
  }
  Scene* s = gameObject() ? gameObject()->scene() : nullptr;
  return s ? s->RootIndex(gameObject()) : 0;
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) {
    if (Scene* s = gameObject()->scene()) s->SetRootIndex(gameObject(), index);
    return;
  }
  auto& k = parent_->children_;
  k.erase(std::find(k.begin(), k.end(), this));
  // Clamped after the erase, so the index is the final position: moving A to 2 in [A, B, C] leaves
  // [B, C] and gives [B, C, A].
  index = std::clamp(index, 0, static_cast<int>(k.size()));
  k.insert(k.begin() + index, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// A transform counts as its own child, so SetParent also refuses to parent it to itself.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  Vector3 wp{};
  Quaternion wr{};
  Vector3 ws{};
  // Read while the old parent is still linked; after the relink these would give the new world
  // pose.
  if (worldPositionStays) {
    wp = position();
    wr = rotation();
    ws = lossyScale();
  }
  GameObject* go = gameObject();
  Scene* scene = go->scene();
  if (parent_) {
    auto& k = parent_->children_;
    k.erase(std::remove(k.begin(), k.end(), this), k.end());
  } else if (scene) {
    scene->MoveRoot(go, false);
  }
  parent_ = parent;
  ++poseVersion_;
  if (parent_) {
    parent_->children_.push_back(this);
  } else if (scene) {
    scene->MoveRoot(go, true);
  }
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
    // World scale 6 under a parent scale of 2 gives local 3; a zero parent axis keeps the world
    // value instead of dividing.
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    ++poseVersion_;
  }
  if (scene && !go->dying()) scene->UpdateActive(go);
}

}  // namespace sg
