// Colliders: the shapes the physics world simulates and reports contacts for.
// A collider on an object with a Rigidbody is that body's shape; a collider on
// an object without one is static and follows its transform (moved each
// physics step in which the transform changed). Contacts and trigger volumes
// reach the components of the collider's object through OnCollisionEnter/Stay/
// Exit and OnTriggerEnter/Exit (see physics.h for the order).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/reactive.h"
#include "engine/math/math.h"
#include "engine/scene/component.h"

namespace sg {

class Rigidbody;

// How two materials' values meet; the higher of the two modes wins
// (Maximum > Multiply > Minimum > Average).
enum class PhysicMaterialCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

struct PhysicMaterial {
  float bounciness = 0.0f;  // 0: no bounce, 1: keeps the full speed along the normal
  float friction = 0.6f;
  PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;
  PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
};

enum class ColliderKind { Sphere, Box, Mesh };

struct ContactPoint {
  Vector3 point;
  Vector3 normal;        // from the other collider toward this body
  float separation = 0;  // negative while overlapping
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// One contact report, seen from the component that receives it. The other
// side's pointers are null when it was destroyed (only its exit is reported).
struct Collision {
  static constexpr int kMaxContacts = 4;
  Collider* collider = nullptr;      // the other collider
  GameObject* gameObject = nullptr;  // the other collider's object
  Rigidbody* rigidbody = nullptr;    // the other collider's body, if it has one
  Transform* transform = nullptr;
  // The other body's velocity minus this one's, both taken before the step.
  Vector3 relativeVelocity;
  ContactPoint contacts[kMaxContacts];
  int contactCount = 0;  // 0 in exit reports
  const ContactPoint& GetContact(int i) const { return contacts[i]; }
};

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  virtual ColliderKind kind() const = 0;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool on);
  // Offset of the shape from the object's origin, in its local space.
  Vector3 center() const { return center_; }
  void SetCenter(Vector3 c);
  // Read live at every contact: changing a field takes effect at the next step.
  PhysicMaterial& material() { return material_; }
  const PhysicMaterial& material() const { return material_; }
  void SetMaterial(const PhysicMaterial& m) { material_ = m; }
  // The rigidbody on this object or its nearest ancestor, if any.
  Rigidbody* attachedRigidbody() const;

  // Every contact begin of this collider, for listeners on other objects;
  // raised after the OnCollisionEnter hooks of its own object.
  Event<const Collision&> collisionEntered;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

  // Internal: the physics world's record of this collider.
  void* physicsLink = nullptr;
  int registryIndex = -1;
  uint32_t shapeVersion() const { return shapeVersion_; }

 protected:
  // Shape parameters changed: the world rebuilds the shape before its next step.
  void ShapeChanged() { ++shapeVersion_; }

 private:
  bool isTrigger_ = false;
  Vector3 center_{};
  PhysicMaterial material_;
  uint32_t shapeVersion_ = 1;
};

class SphereCollider final : public Collider {
 public:
  ColliderKind kind() const override { return ColliderKind::Sphere; }
  float radius() const { return radius_; }
  void SetRadius(float r);
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  float radius_ = 0.5f;
};

class BoxCollider final : public Collider {
 public:
  ColliderKind kind() const override { return ColliderKind::Box; }
  Vector3 size() const { return size_; }
  void SetSize(Vector3 s);
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  Vector3 size_ = Vector3::one();
};

class Mesh;

// The triangles a mesh collider simulates, shared between copies.
class CollisionMesh {
 public:
  // From a drawable mesh's positions and indices; null (with the reason) for a broken one.
  static std::shared_ptr<CollisionMesh> FromMesh(const Mesh& mesh, std::string& error);
  // False (with the reason) for an odd index count, an index out of range or a non-finite vertex.
  bool Set(std::vector<Vector3> vertices, std::vector<int> indices, std::string& error);
  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  int triangleCount() const { return static_cast<int>(indices_.size() / 3); }

 private:
  std::vector<Vector3> vertices_;
  std::vector<int> indices_;
};

// Static or kinematic: the triangles themselves. On a moving (non-kinematic)
// rigidbody the convex hull of the vertices is simulated instead.
class MeshCollider final : public Collider {
 public:
  ColliderKind kind() const override { return ColliderKind::Mesh; }
  const std::shared_ptr<CollisionMesh>& mesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<CollisionMesh> m);
  // Fields: "mesh" (a mesh resource path such as "Meshes/Ramp", or a primitive
  // name such as "Cube"), or "vertices" and "indices" inline. With neither,
  // the object's MeshFilter mesh is taken when the collider is enabled.
  void ReadFields(FieldReader& r) override;
  void OnEnable() override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  std::shared_ptr<CollisionMesh> mesh_;
};

}  // namespace sg
