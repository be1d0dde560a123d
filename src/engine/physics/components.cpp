// Collider and rigidbody components: fields, prefab reading, registration.
// Nothing here touches the simulation library; the world reads these values.
#include <cmath>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_local.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"

namespace sg {

namespace {

void ReadCombine(FieldReader& r, const char* name, PhysicMaterialCombine& v) {
  r.Field(name, v,
          {{"Average", PhysicMaterialCombine::Average},
           {"Minimum", PhysicMaterialCombine::Minimum},
           {"Multiply", PhysicMaterialCombine::Multiply},
           {"Maximum", PhysicMaterialCombine::Maximum}});
}

// One NaN or infinite component is enough to fail.
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Vertices as [[x,y,z], ...] or a flat [x,y,z, ...].
std::vector<Vector3> ReadVertices(const nlohmann::json& j) {
  if (!j.is_array()) throw std::runtime_error("expected a list of vertices");
  std::vector<Vector3> out;
  // The first element decides the form for the whole list, so a list that mixes both forms throws
  // from the JSON conversion. An empty list takes the other branch and gives no vertices.
  if (!j.empty() && j[0].is_number()) {
    if (j.size() % 3 != 0) throw std::runtime_error("a flat vertex list needs three numbers per vertex");
    for (size_t i = 0; i < j.size(); i += 3)
      out.push_back({j[i].get<float>(), j[i + 1].get<float>(), j[i + 2].get<float>()});
  } else {
    for (const auto& v : j) out.push_back(FieldReader::ToVector3(v));
  }
  return out;
}

}  // namespace

// ---- Collider -----------------------------------------------------------------

Collider::Collider() = default;
// The derived part is already gone here, so nothing reached from this call may use kind(), which
// is pure virtual at this point.
Collider::~Collider() {
  // A collider freed without OnDisable (never enabled) is not registered; one
  // that is must not leave a dangling entry.
  if (registryIndex >= 0 || physicsLink) physics_detail::Unregister(this, true);
}

void Collider::SetIsTrigger(bool on) {
  // Returning early keeps the shape version still, so setting the same value costs no rebuild.
  if (isTrigger_ == on) return;
  isTrigger_ = on;
  ShapeChanged();
  physics_detail::RigidbodiesChanged();  // a trigger cannot be a body's shape
}

void Collider::SetCenter(Vector3 c) {
  if (center_ == c) return;
  center_ = c;
  ShapeChanged();
}

// Searched anew on each call, so it follows reparenting. If the body found is no longer alive the
// answer is null; the search does not go on to one further up.
Rigidbody* Collider::attachedRigidbody() const {
  GameObject* go = gameObject();
  if (!go) return nullptr;
  Rigidbody* rb = go->GetComponentInParent<Rigidbody>();
  return rb && rb->IsAlive() ? rb : nullptr;
}

void Collider::OnEnable() { physics_detail::Register(this); }
void Collider::OnDisable() { physics_detail::Unregister(this); }
void Collider::OnDestroy() { physics_detail::Unregister(this, true); }

void Collider::ReadFields(FieldReader& r) {
  // The trigger flag and center go through locals and the setters, so the shape version moves only
  // on a real change. The material is written directly because it is no part of the shape.
  bool trigger = isTrigger_;
  Vector3 c = center_;
  r.Field("isTrigger", trigger);
  r.Field("center", c);
  r.Field("bounciness", material_.bounciness);
  r.Field("friction", material_.friction);
  ReadCombine(r, "bounceCombine", material_.bounceCombine);
  ReadCombine(r, "frictionCombine", material_.frictionCombine);
  // Read after the flat fields, so the nested object wins: a flat bounciness of 0.2 with 0.8 in
  // here gives 0.8. A key left out keeps the flat value. The combine modes are read only from the
  // flat fields.
  if (r.Has("material")) {
    r.Raw("material", [&](const nlohmann::json& j) {
      if (!j.is_object()) throw std::runtime_error("expected {\"bounciness\", \"friction\"}");
      material_.bounciness = j.value("bounciness", material_.bounciness);
      material_.friction = j.value("friction", material_.friction);
    });
  }
  if (!Finite(c)) {
    r.Warn("center: not a finite vector; kept (0, 0, 0)");
    c = {};
  }
  material_.bounciness = Mathf::Clamp01(material_.bounciness);
  // Written as a negated test so that NaN, like -0.5, becomes 0. There is no upper limit.
  if (!(material_.friction >= 0)) material_.friction = 0;
  SetIsTrigger(trigger);
  SetCenter(c);
}

// The other component must be of the same class, as the casts here and in the overrides are
// unchecked. The registry index, physics link and event listeners are not copied: they belong to
// the original.
void Collider::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const Collider&>(other);
  SetIsTrigger(o.isTrigger_);
  SetCenter(o.center_);
  material_ = o.material_;
}

void SphereCollider::SetRadius(float r) {
  // Catches NaN as well as negative values.
  if (!(r >= 0)) r = 0;
  if (radius_ == r) return;
  radius_ = r;
  ShapeChanged();
}

void SphereCollider::ReadFields(FieldReader& r) {
  Collider::ReadFields(r);
  float radius = radius_;
  r.Field("radius", radius);
  // Tested before SetRadius, which would quietly turn -1 into 0; a bad field leaves the radius as
  // it was.
  if (!(radius >= 0) || !std::isfinite(radius)) {
    r.Warn("radius: must be a finite number of 0 or more; kept " + std::to_string(radius_));
    return;
  }
  SetRadius(radius);
}

void SphereCollider::CopyFieldsFrom(const Component& other) {
  Collider::CopyFieldsFrom(other);
  SetRadius(static_cast<const SphereCollider&>(other).radius_);
}

void BoxCollider::SetSize(Vector3 s) {
  // Taken before the comparison, so (-1, 1, 1) on a unit box counts as no change.
  s = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
  if (size_ == s) return;
  size_ = s;
  ShapeChanged();
}

void BoxCollider::ReadFields(FieldReader& r) {
  Collider::ReadFields(r);
  Vector3 s = size_;
  r.Field("size", s);
  if (!Finite(s)) {
    r.Warn("size: not a finite vector; kept (1, 1, 1)");
    return;
  }
  SetSize(s);
}

void BoxCollider::CopyFieldsFrom(const Component& other) {
  Collider::CopyFieldsFrom(other);
  SetSize(static_cast<const BoxCollider&>(other).size_);
}

// ---- meshes ---------------------------------------------------------------------

bool CollisionMesh::Set(std::vector<Vector3> vertices, std::vector<int> indices, std::string& error) {
  // All checks run before either member is assigned, so a failed call leaves the earlier triangles
  // in place. Zero indices pass and give a mesh without triangles.
  if (indices.size() % 3 != 0) {
    error = "the index count " + std::to_string(indices.size()) + " is not a multiple of 3";
    return false;
  }
  for (int i : indices)
    if (i < 0 || static_cast<size_t>(i) >= vertices.size()) {
      error = "index " + std::to_string(i) + " is outside the " + std::to_string(vertices.size()) + " vertices";
      return false;
    }
  // Vertices that no triangle uses are checked too, because the convex hull is built from all of
  // them.
  for (const Vector3& v : vertices)
    if (!Finite(v)) {
      error = "a vertex is not finite";
      return false;
    }
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  return true;
}

std::shared_ptr<CollisionMesh> CollisionMesh::FromMesh(const Mesh& mesh, std::string& error) {
  std::vector<int> indices;
  indices.reserve(mesh.indices.size());
  for (uint32_t i : mesh.indices) {
    // Beyond this limit the cast to int would go negative: 4294967295 would turn into -1.
    if (i > static_cast<uint32_t>(INT32_MAX)) {
      error = "index " + std::to_string(i) + " is too large";
      return nullptr;
    }
    indices.push_back(static_cast<int>(i));
  }
  auto out = std::make_shared<CollisionMesh>();
  // The positions are copied, so later edits to the drawable mesh do not reach the collider.
  if (!out->Set(mesh.positions, std::move(indices), error)) return nullptr;
  return out;
}

// There is no equality test, so setting the same mesh again still causes a rebuild. After a null,
// the next enable looks to the MeshFilter.
void MeshCollider::SetMesh(std::shared_ptr<CollisionMesh> m) {
  mesh_ = std::move(m);
  ShapeChanged();
}

void MeshCollider::ReadFields(FieldReader& r) {
  Collider::ReadFields(r);
  bool hasInline = r.Has("vertices") || r.Has("indices");
  std::string source;
  r.Field("mesh", source);
  if (!source.empty()) {
    if (hasInline) r.Warn("mesh: given both a mesh and inline triangles; the mesh wins");
    // Primitive names are tried first, so a resource with the same name as a primitive is not
    // reached.
    std::shared_ptr<Mesh> drawn = Mesh::Primitive(source);
    std::string error = "not found";
    if (!drawn) drawn = Resources::Load<Mesh>(source, &error);
    std::shared_ptr<CollisionMesh> m = drawn ? CollisionMesh::FromMesh(*drawn, error) : nullptr;
    if (!m) {
      r.Warn("mesh: " + source + ": " + error + "; the collider has no triangles");
      return;
    }
    SetMesh(std::move(m));
  }
  std::vector<Vector3> vertices;
  std::vector<int> indices;
  r.Raw("vertices", [&](const nlohmann::json& j) { vertices = ReadVertices(j); });
  r.Field("indices", indices);
  // The inline fields are read above even when a mesh was named, and dropped here. With neither
  // source mesh_ stays as it was, which lets OnEnable fall back to the MeshFilter.
  if (!source.empty() || !hasInline) return;
  auto m = std::make_shared<CollisionMesh>();
  std::string error;
  // Vertices without indices pass as a mesh of zero triangles; mesh_ is then not null, so OnEnable
  // does not fall back. Indices without vertices fail the range check.
  if (!m->Set(std::move(vertices), std::move(indices), error)) {
    r.Warn("mesh: " + error + "; the collider has no triangles");
    return;
  }
  SetMesh(std::move(m));
}

void MeshCollider::OnEnable() {
  if (!mesh_) {
    // As drawn: the object's own mesh, when it has one.
    auto* filter = gameObject()->GetComponent<MeshFilter>();
    if (filter && filter->sharedMesh()) {
      std::string error;
      if (auto m = CollisionMesh::FromMesh(*filter->sharedMesh(), error))
        SetMesh(std::move(m));
      else
        Log::Warning("Physics: mesh collider on '" + name() + "': its mesh filter's mesh is broken: " + error);
    }
  }
  // Comes last so that the collider is registered with its triangles already chosen. It registers
  // even when no mesh was found.
  Collider::OnEnable();
}

void MeshCollider::CopyFieldsFrom(const Component& other) {
  Collider::CopyFieldsFrom(other);
  SetMesh(static_cast<const MeshCollider&>(other).mesh_);  // meshes are immutable once set; share them
}

// ---- Rigidbody -------------------------------------------------------------------

void Rigidbody::SetMass(float m) {
  // AddForce and AddTorque divide by the mass, so zero must not get in; the negated test refuses
  // NaN too.
  if (!(m > 1e-7f) || !std::isfinite(m)) {
    Log::Warning("Physics: rigidbody mass must be above 0, not " + std::to_string(m) + "; kept " +
                 std::to_string(mass_));
    return;
  }
  if (mass_ == m) return;
  mass_ = m;
  // Mass, the kinematic flag and the detection mode bump this version when they change; gravity
  // use, constraints and velocities are written without it.
  ++bodyVersion_;
}

void Rigidbody::SetIsKinematic(bool on) {
  if (isKinematic_ == on) return;
  isKinematic_ = on;
  ++bodyVersion_;
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode m) {
  if (detection_ == m) return;
  detection_ = m;
  ++bodyVersion_;
}

Vector3 Rigidbody::position() const { return transform() ? transform()->position() : Vector3{}; }
Quaternion Rigidbody::rotation() const { return transform() ? transform()->rotation() : Quaternion{}; }
// Sets the transform at once with no sweep for obstacles in between; the world picks the pose up
// at its next step.
void Rigidbody::MovePosition(Vector3 p) {
  if (transform()) transform()->SetPosition(p);
}
void Rigidbody::MoveRotation(Quaternion q) {
  if (transform()) transform()->SetRotation(q);
}

// Force and Acceleration gather in pendingForce, while the other two modes change the velocity
// immediately. With mass 2 and f = 10, Acceleration adds 20 to the pending force, Impulse adds 5
// to the velocity and VelocityChange adds 10. The mass at the time of the call counts.
void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force:
      pendingForce += f;
      break;
    case ForceMode::Acceleration:
      pendingForce += f * mass_;
      break;
    case ForceMode::Impulse:
      velocity_ += f / mass_;
      break;
    case ForceMode::VelocityChange:
      velocity_ += f;
      break;
  }
}

void Rigidbody::AddTorque(Vector3 t, ForceMode mode) {
  // Torque modes treat the body as a unit-inertia sphere of its mass; the
  // game turns bodies by code, so this stays simple on purpose.
  switch (mode) {
    case ForceMode::Force:
      pendingTorque += t;
      break;
    case ForceMode::Acceleration:
      pendingTorque += t * mass_;
      break;
    case ForceMode::Impulse:
      // Divides by mass, not by an inertia tensor: an impulse of 8 about y on mass 4 adds 2 to the
      // angular velocity about y, whatever the shape.
      angularVelocity_ += t / mass_;
      break;
    case ForceMode::VelocityChange:
      angularVelocity_ += t;
      break;
  }
}

// Colliders on this object and below it can gain or lose their body here, so the change must be
// announced.
void Rigidbody::OnEnable() { physics_detail::RigidbodiesChanged(); }
void Rigidbody::OnDisable() { physics_detail::RigidbodiesChanged(); }

void Rigidbody::ReadFields(FieldReader& r) {
  float m = mass_;
  r.Field("mass", m);
  // An unchanged mass skips the setter; a bad one such as 0 differs, so it reaches SetMass, which
  // warns and keeps the old value.
  if (m != mass_) SetMass(m);
  float d = drag_, ad = angularDrag_;
  r.Field("drag", d);
  r.Field("angularDrag", ad);
  SetDrag(d);
  SetAngularDrag(ad);
  r.Field("useGravity", useGravity_);
  bool kin = isKinematic_;
  r.Field("isKinematic", kin);
  SetIsKinematic(kin);
  r.Field("velocity", velocity_);
  r.Field("angularVelocity", angularVelocity_);
  CollisionDetectionMode mode = detection_;
  r.Field("collisionDetectionMode", mode,
          {{"Discrete", CollisionDetectionMode::Discrete}, {"Continuous", CollisionDetectionMode::Continuous}});
  SetCollisionDetectionMode(mode);
  // Constraints: a list of flag names, or the number.
  r.Raw("constraints", [&](const nlohmann::json& j) {
    static const std::pair<const char*, RigidbodyConstraints> names[] = {
        {"None", RigidbodyConstraints::None},
        {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
        {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
        {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
        {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
        {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
        {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
        {"FreezePosition", RigidbodyConstraints::FreezePosition},
        {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
        {"FreezeAll", RigidbodyConstraints::FreezeAll}};
    // Numbers are masked with FreezeAll, which drops unknown bits. Names must match exactly, and a
    // value that is neither an integer nor a string throws in the conversion.
    auto one = [&](const nlohmann::json& e) {
      if (e.is_number_integer())
        return static_cast<RigidbodyConstraints>(e.get<uint32_t>()) & RigidbodyConstraints::FreezeAll;
      std::string s = e.get<std::string>();
      for (auto& [n, v] : names)
        if (s == n) return v;
      throw std::runtime_error("unknown constraint '" + s + "'");
    };
    // Built up aside and stored last, so an unknown name leaves constraints_ untouched. A list
    // combines its flags, as in FreezePositionX with FreezeRotationY; an empty list means None.
    RigidbodyConstraints c = RigidbodyConstraints::None;
    if (j.is_array())
      for (const auto& e : j) c = c | one(e);
    else
      c = one(j);
    constraints_ = c;
  });
}

// Velocities are copied, so a copy of a moving body moves too, but the pending force and torque
// are not. The setters are used where the body version has to follow a change.
void Rigidbody::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const Rigidbody&>(other);
  velocity_ = o.velocity_;
  angularVelocity_ = o.angularVelocity_;
  SetMass(o.mass_);
  drag_ = o.drag_;
  angularDrag_ = o.angularDrag_;
  useGravity_ = o.useGravity_;
  SetIsKinematic(o.isKinematic_);
  constraints_ = o.constraints_;
  SetCollisionDetectionMode(o.detection_);
}

// Collider itself is left out: it is abstract and cannot be created.
SG_REGISTER_COMPONENT(Rigidbody);
SG_REGISTER_COMPONENT(SphereCollider);
SG_REGISTER_COMPONENT(BoxCollider);
SG_REGISTER_COMPONENT(MeshCollider);

}  // namespace sg
