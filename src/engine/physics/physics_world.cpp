// The physics world over the rigid-body library. Every collision object
// carries a typed user pointer (its Record); contact pairs are gathered once
// per step after the simulation returns, de-duplicated per collider pair, and
// dispatched from a copied list, so hooks may enable, disable or destroy
// anything without touching the simulation's own state.
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "engine/core/log.h"
#include "engine/physics/collision_pairs.h"
#include "engine/physics/physics.h"

#include <chrono>
#include "engine/physics/physics_local.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace sg {

namespace {

// Marks our collision objects; anything else in a world (none today) is ignored.
constexpr int kRecordTag = 0x5347;
// Manifold points closer than this count as touching (the library keeps
// points a little beyond contact to warm-start the solver).
constexpr float kTouchDistance = 0.005f;
// Approaches slower than this along the normal do not bounce, so resting bodies stay at rest.
constexpr float kBounceThreshold = 1.0f;

btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
btQuaternion Bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Vector3 Sg(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quaternion Sg(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
bool Same(Quaternion a, Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

struct LocalPose {
  const Transform* t = nullptr;
  std::uint32_t v = 0;  // the transform's poseVersion when p, s and r were read
  Vector3 p, s;
  Quaternion r;
};

enum class Role { None, Static, Body, Follower };

struct Record {
  Collider* collider = nullptr;
  Transform* transform = nullptr;  // an object keeps its transform for life
  HandleId handle;
  Role role = Role::None;
  Rigidbody* owner = nullptr;  // nearest enabled rigidbody on the object or above
  HandleId ownerHandle;
  uint64_t epoch = 0;
  uint32_t shapeVersion = 0;
  uint32_t bodyVersion = 0;
  Vector3 builtScale;
  bool kinematic = false;
  bool inWorld = false;
  bool prepared = false;  // built ahead by Physics::Prepare, never in the world yet
  int group = 0, mask = 0;  // broadphase filter
  bool warnedEmpty = false;

  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btCollisionObject> object;  // a btRigidBody for Role::Body

  // Last seen local poses from the object up to its root, to notice moves cheaply.
  std::array<LocalPose, 8> chain;
  int chainDepth = -1;
  Vector3 position;  // the object's world pose as last given to or taken from the simulation
  Quaternion rotation;
  Vector3 preVelocity;   // before the step, for relative velocities
  Vector3 heldPosition;  // frozen axes keep these values
};

Record* RecordOf(const btCollisionObject* o) {
  return o && o->getUserIndex() == kRecordTag ? static_cast<Record*>(o->getUserPointer()) : nullptr;
}

float Combine(float a, float b, PhysicMaterialCombine ma, PhysicMaterialCombine mb) {
  switch (std::max(ma, mb)) {
    case PhysicMaterialCombine::Average:
      return (a + b) * 0.5f;
    case PhysicMaterialCombine::Minimum:
      return std::min(a, b);
    case PhysicMaterialCombine::Multiply:
      return a * b;
    case PhysicMaterialCombine::Maximum:
      return std::max(a, b);
  }
  return a * b;
}

btScalar CombinedRestitution(const btCollisionObject* o0, const btCollisionObject* o1) {
  Record* a = RecordOf(o0);
  Record* b = RecordOf(o1);
  if (!a || !b) return o0->getRestitution() * o1->getRestitution();
  const PhysicMaterial& ma = a->collider->material();
  const PhysicMaterial& mb = b->collider->material();
  return Combine(ma.bounciness, mb.bounciness, ma.bounceCombine, mb.bounceCombine);
}

btScalar CombinedFriction(const btCollisionObject* o0, const btCollisionObject* o1) {
  Record* a = RecordOf(o0);
  Record* b = RecordOf(o1);
  if (!a || !b) return std::clamp(o0->getFriction() * o1->getFriction(), btScalar(-10), btScalar(10));
  const PhysicMaterial& ma = a->collider->material();
  const PhysicMaterial& mb = b->collider->material();
  return Combine(ma.friction, mb.friction, ma.frictionCombine, mb.frictionCombine);
}

// For the log: the object a collision object stands for.
std::string NameOf(const btCollisionObject* o) {
  Record* r = RecordOf(o);
  return r && r->collider ? r->collider->name() : "(not a collider)";
}

// Colliders moving with one rigidbody never meet each other.
struct OwnerFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    bool collides = (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
                    (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
    if (!collides) return false;
    Record* a = RecordOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    Record* b = RecordOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    return !(a && b && a->owner && a->owner == b->owner);
  }
};

struct Pair {
  Collider* a = nullptr;  // a < b by address
  Collider* b = nullptr;
  HandleId ha, hb;
  Rigidbody* rbA = nullptr;
  Rigidbody* rbB = nullptr;
  HandleId hrbA, hrbB;
  ContactPoint points[Collision::kMaxContacts];  // seen from a: normals point from b toward a
  int count = 0;
  Vector3 relVelA;  // b's velocity minus a's
  uint64_t stamp = 0;
  bool trigger = false;
  bool entered = false;
  uint64_t enterStep = 0;
  bool broken = false;  // a side left the world: report the exit even if it touches again
};

enum class EventType { Enter, Stay, Exit };
struct PairEvent {
  EventType type;
  Pair pair;
};

PhysicsWorld::Impl* g_impl = nullptr;
PhysicsWorld* g_world = nullptr;

}  // namespace

namespace physics_detail {
Registry& registry() {
  // Room for every collider a run has enabled at once: enabling one in a frame does not grow the list.
  static Registry r = [] {
    Registry x;
    x.colliders.reserve(4096);
    return x;
  }();
  return r;
}
}  // namespace physics_detail

struct PhysicsWorld::Impl {
  physics_detail::CollisionPairs config{&NameOf};  // only the pairs of the shapes BuildShape makes
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  OwnerFilter filter;
  std::vector<std::unique_ptr<Record>> records;  // by registry order is not kept; records own themselves
  // The simulated bodies of the last sync: the per-step passes skip the (many) static and
  // pooled records this way.
  std::vector<Record*> bodies;
  std::vector<Pair> pairs;
  std::vector<PairEvent> events;
  uint64_t step = 0;

  Impl() {
    world.setGravity(btVector3(0, 0, 0));  // each body gets its own, see PushBodies
    world.setForceUpdateAllAabbs(false);   // static colliders update their bounds when they move
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.getSolverInfo().m_restitutionVelocityThreshold = kBounceThreshold;
    // Room for a run's contacts and moving bodies from the start: these lists do not grow in a frame.
    pairs.reserve(64);
    events.reserve(128);
    bodies.reserve(64);
  }

  ~Impl() {
    // Records live exactly as long as their colliders, so every collider here is still there.
    for (auto& r : records) {
      RemoveFromWorld(*r);
      r->collider->physicsLink = nullptr;
    }
  }

  // ---- records ----

  Record* Ensure(Collider* c) {
    if (c->physicsLink) return static_cast<Record*>(c->physicsLink);
    auto r = std::make_unique<Record>();
    r->collider = c;
    r->transform = c->transform();
    r->handle = c->handle();
    c->physicsLink = r.get();
    records.push_back(std::move(r));
    return records.back().get();
  }

  void Drop(Collider* c) {
    auto* r = static_cast<Record*>(c->physicsLink);
    if (!r) return;
    RemoveFromWorld(*r);
    c->physicsLink = nullptr;
    std::erase(bodies, r);
    auto it = std::find_if(records.begin(), records.end(), [r](auto& p) { return p.get() == r; });
    if (it != records.end()) {
      std::swap(*it, records.back());
      records.pop_back();
    }
  }

  void BreakPairs(const Collider* c) {
    for (Pair& p : pairs)
      if (p.a == c || p.b == c) p.broken = true;
  }

  void RemoveFromWorld(Record& r) {
    if (!r.inWorld) return;
    if (auto* body = btRigidBody::upcast(r.object.get()))
      world.removeRigidBody(body);
    else
      world.removeCollisionObject(r.object.get());
    r.inWorld = false;
    BreakPairs(r.collider);
  }

  // For Physics::Prepare: a static collider's object, built and left out of the world.
  void Prepare(Collider* c) {
    for (Transform* t = c->transform(); t; t = t->parent())
      if (t->gameObject()->GetComponent<Rigidbody>()) return;  // its role is known once it is enabled
    Record& r = *Ensure(c);
    if (r.object) return;
    r.epoch = physics_detail::registry().rigidbodyEpoch;
    r.owner = nullptr;
    r.role = Role::Static;
    Build(r, c->transform()->lossyScale(), false);
    r.prepared = r.object != nullptr;
  }

  static Rigidbody* FindOwner(Collider* c) {
    for (Transform* t = c->transform(); t; t = t->parent())
      if (auto* rb = t->gameObject()->GetComponent<Rigidbody>())
        if (rb->isActiveAndEnabled()) return rb;
    return nullptr;
  }

  // The owner's simulated shape: its object's first enabled non-trigger collider, else its first trigger.
  static Collider* BodyCollider(Rigidbody* rb) {
    Collider* firstTrigger = nullptr;
    for (auto& comp : rb->gameObject()->components()) {
      auto* c = dynamic_cast<Collider*>(comp.get());
      if (!c || !c->isActiveAndEnabled() || c->registryIndex < 0) continue;
      if (!c->isTrigger()) return c;
      if (!firstTrigger) firstTrigger = c;
    }
    return firstTrigger;
  }

  static float InnerRadius(const Collider* c, Vector3 scale) {
    switch (c->kind()) {
      case ColliderKind::Sphere:
        return static_cast<const SphereCollider*>(c)->radius() * std::max({scale.x, scale.y, scale.z});
      case ColliderKind::Box: {
        Vector3 h = Vector3::Scale(static_cast<const BoxCollider*>(c)->size(), scale) * 0.5f;
        return std::min({h.x, h.y, h.z});
      }
      case ColliderKind::Mesh:
        break;
    }
    return 0.0f;
  }

  bool BuildShape(Record& r, Vector3 scale, bool convex) {
    r.shape.reset();
    r.meshArray.reset();
    Collider* c = r.collider;
    switch (c->kind()) {
      case ColliderKind::Sphere: {
        float radius = static_cast<SphereCollider*>(c)->radius() * std::max({scale.x, scale.y, scale.z});
        r.shape = std::make_unique<btSphereShape>(std::max(radius, 1e-4f));
        return true;
      }
      case ColliderKind::Box: {
        Vector3 h = Vector3::Scale(static_cast<BoxCollider*>(c)->size(), scale) * 0.5f;
        h = {std::max(h.x, 1e-4f), std::max(h.y, 1e-4f), std::max(h.z, 1e-4f)};
        auto box = std::make_unique<btBoxShape>(Bt(h));
        // The margin lies inside the box; thin boxes need a thinner one to keep their faces.
        float smallest = std::min({h.x, h.y, h.z});
        if (smallest < 2 * box->getMargin()) box->setMargin(smallest * 0.5f);
        r.shape = std::move(box);
        return true;
      }
      case ColliderKind::Mesh: {
        auto& mesh = static_cast<MeshCollider*>(c)->mesh();
        if (!mesh || mesh->triangleCount() == 0) {
          if (!r.warnedEmpty)
            Log::Warning("Physics: mesh collider on '" + c->name() + "' has no triangles; it collides with nothing");
          r.warnedEmpty = true;
          return false;
        }
        r.meshVertices.clear();
        for (const Vector3& v : mesh->vertices()) {
          Vector3 s = Vector3::Scale(v, scale);
          r.meshVertices.insert(r.meshVertices.end(), {s.x, s.y, s.z});
        }
        if (convex) {
          auto hull = std::make_unique<btConvexHullShape>(
              r.meshVertices.data(), static_cast<int>(mesh->vertices().size()), static_cast<int>(3 * sizeof(btScalar)));
          r.shape = std::move(hull);
          return true;
        }
        r.meshIndices = mesh->indices();
        r.meshArray = std::make_unique<btTriangleIndexVertexArray>(
            mesh->triangleCount(), r.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
            static_cast<int>(mesh->vertices().size()), r.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
        r.shape = std::make_unique<btBvhTriangleMeshShape>(r.meshArray.get(), true);
        return true;
      }
    }
    return false;
  }

  // (Re)creates the collision object for the collider's current role and shape.
  void Build(Record& r, Vector3 scale, bool addToWorld = true) {
    RemoveFromWorld(r);
    r.prepared = false;
    r.object.reset();
    Collider* c = r.collider;
    r.shapeVersion = c->shapeVersion();
    r.builtScale = scale;
    r.bodyVersion = r.owner ? r.owner->bodyVersion() : 0;
    r.kinematic = r.owner && r.owner->isKinematic();
    bool dynamic = r.role == Role::Body && !r.kinematic;
    if (!BuildShape(r, Abs(scale), dynamic)) return;

    Vector3 pos = c->transform()->position();
    Quaternion rot = c->transform()->rotation();
    r.position = pos;
    r.rotation = rot;
    r.heldPosition = pos;
    btTransform xf = ShapeTransform(r, pos, rot);
    int group, mask;
    if (r.role == Role::Body) {
      btScalar mass = dynamic ? r.owner->mass() : 0;
      btVector3 inertia(0, 0, 0);
      if (dynamic) r.shape->calculateLocalInertia(mass, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, r.shape.get(), inertia);
      info.m_startWorldTransform = xf;
      auto body = std::make_unique<btRigidBody>(info);
      body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      if (r.kinematic) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      if (dynamic && r.owner->collisionDetectionMode() == CollisionDetectionMode::Continuous) {
        float inner = InnerRadius(c, Abs(scale));
        if (inner <= 0) {
          btVector3 lo, hi;
          r.shape->getAabb(btTransform::getIdentity(), lo, hi);
          btVector3 h = (hi - lo) * 0.5f;
          inner = std::min({h.x(), h.y(), h.z()});
        }
        body->setCcdMotionThreshold(inner * 0.5f);
        body->setCcdSweptSphereRadius(inner * 0.9f);
      }
      r.object = std::move(body);
      group = r.kinematic ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::DefaultFilter;
      mask = btBroadphaseProxy::AllFilter;
    } else {
      r.object = std::make_unique<btCollisionObject>();
      r.object->setCollisionShape(r.shape.get());
      r.object->setWorldTransform(xf);
      if (r.role == Role::Follower) {
        r.object->setCollisionFlags(r.object->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        group = btBroadphaseProxy::KinematicFilter;
        mask = btBroadphaseProxy::AllFilter;
      } else {
        r.object->setCollisionFlags(r.object->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
        group = btBroadphaseProxy::StaticFilter;
        mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
      }
    }
    // Static objects stay asleep so the library leaves their bounds alone; SyncObjects updates them when they move.
    r.object->setActivationState(r.role == Role::Static ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    if (c->isTrigger())
      r.object->setCollisionFlags(r.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    r.object->setUserIndex(kRecordTag);
    r.object->setUserPointer(&r);
    r.group = group;
    r.mask = mask;
    r.chainDepth = -1;
    if (!addToWorld) return;
    AddToWorld(r);
    ChainChanged(r);
  }

  void AddToWorld(Record& r) {
    if (r.inWorld || !r.object) return;
    if (auto* body = btRigidBody::upcast(r.object.get())) {
      body->clearForces();
      world.addRigidBody(body, r.group, r.mask);
    } else {
      world.addCollisionObject(r.object.get(), r.group, r.mask);
    }
    r.inWorld = true;
  }

  static btTransform ShapeTransform(const Record& r, Vector3 pos, Quaternion rot) {
    Vector3 offset = rot * Vector3::Scale(r.collider->center(), r.builtScale);
    return btTransform(Bt(rot), Bt(pos + offset));
  }

  // True when the object or any parent moved since the last call.
  static bool ChainChanged(Record& r) {
    bool changed = r.chainDepth < 0;
    int d = 0;
    for (const Transform* t = r.transform; t; t = t->parent(), ++d) {
      if (d >= static_cast<int>(r.chain.size())) return true;  // too deep to remember: always refresh
      LocalPose& lp = r.chain[d];
      // Not written since it was read: the same pose, without comparing it.
      if (!changed && lp.t == t && lp.v == t->poseVersion()) continue;
      Vector3 p = t->localPosition(), s = t->localScale();
      Quaternion q = t->localRotation();
      lp.v = t->poseVersion();
      if (changed || lp.t != t || !(lp.p == p) || !(lp.s == s) || !Same(lp.r, q)) {
        changed = true;
        lp = {t, t->poseVersion(), p, s, q};
      }
    }
    if (d != r.chainDepth) changed = true;
    r.chainDepth = d;
    return changed;
  }

  // ---- the step ----

  // Brings the simulation's objects in line with the scene: membership, roles,
  // shapes and poses. Velocities are pushed separately.
  void SyncObjects() {
    auto& reg = physics_detail::registry();
    reg.membershipChanged = false;
    // A record that stops being a body keeps no velocity from its last step as one.
    for (Record* r : bodies) r->preVelocity = {};
    bodies.clear();
    for (size_t i = 0; i < reg.colliders.size(); ++i) {
      Collider* c = reg.colliders[i];
      Record& r = *Ensure(c);
      // Disabled colliders have left the registry; a destroyed one is still here
      // until the end of the frame, but its handle is already released.
      if (!c->IsAlive()) {
        RemoveFromWorld(r);
        continue;
      }
      bool rebuild = !r.object || r.shapeVersion != c->shapeVersion();
      // The owner may be gone already (freed at the end of a frame): test its handle before touching it.
      if (r.owner && (Object::Resolve(r.ownerHandle) != r.owner || !r.owner->isActiveAndEnabled())) {
        r.owner = nullptr;
        r.epoch = 0;
        rebuild = true;
      }
      if (r.epoch != reg.rigidbodyEpoch) {
        r.epoch = reg.rigidbodyEpoch;
        Rigidbody* owner = FindOwner(c);
        Role role =
            !owner ? Role::Static
                   : (owner->gameObject() == c->gameObject() && BodyCollider(owner) == c ? Role::Body : Role::Follower);
        if (owner != r.owner || role != r.role) rebuild = true;
        r.owner = owner;
        r.ownerHandle = owner ? owner->handle() : HandleId{};
        r.role = role;
      }
      if (r.owner && r.owner->bodyVersion() != r.bodyVersion) rebuild = true;

      if (!rebuild && r.prepared && !(r.transform->lossyScale() == r.builtScale)) rebuild = true;
      if (!rebuild && r.prepared) {
        // Built ahead: it enters the world where it is now, as a first build would put it.
        r.prepared = false;
        r.position = r.transform->position();
        r.rotation = r.transform->rotation();
        r.heldPosition = r.position;
        r.object->setWorldTransform(ShapeTransform(r, r.position, r.rotation));
        AddToWorld(r);
        ChainChanged(r);
        continue;
      }
      if (!rebuild && !r.inWorld) {
        // Back from being disabled: same shape, new pose (checked below against the scale it was built with).
        AddToWorld(r);
        r.chainDepth = -1;
        if (r.role == Role::Body && !r.kinematic) r.position = Vector3{1e30f, 0, 0};  // forces the teleport below
      }
      if (r.role == Role::Body && !r.kinematic && !rebuild) {
        // A dynamic body: the transform differs from what the last step wrote only when code moved it.
        Vector3 pos = r.transform->position();
        Quaternion rot = r.transform->rotation();
        if (!(pos == r.position) || !Same(rot, r.rotation)) {
          r.position = pos;
          r.rotation = rot;
          r.heldPosition = pos;
          btTransform xf = ShapeTransform(r, pos, rot);
          r.object->setWorldTransform(xf);
          r.object->setInterpolationWorldTransform(xf);
        }
        continue;
      }
      if (!rebuild && !ChainChanged(r)) continue;
      Vector3 scale = r.transform->lossyScale();
      if (rebuild || !(scale == r.builtScale) || !r.object) {
        Build(r, scale);
        continue;
      }
      Vector3 pos = r.transform->position();
      Quaternion rot = r.transform->rotation();
      r.position = pos;
      r.rotation = rot;
      r.object->setWorldTransform(ShapeTransform(r, pos, rot));
      if (r.role == Role::Static) world.updateSingleAabb(r.object.get());
    }
    for (Collider* c : reg.colliders)
      if (auto* r = static_cast<Record*>(c->physicsLink); r && r->role == Role::Body && r->inWorld && !r->kinematic)
        bodies.push_back(r);
  }

  static Vector3 Mask(Vector3 v, RigidbodyConstraints c, RigidbodyConstraints fx, RigidbodyConstraints fy,
                      RigidbodyConstraints fz) {
    if (HasAny(c, fx)) v.x = 0;
    if (HasAny(c, fy)) v.y = 0;
    if (HasAny(c, fz)) v.z = 0;
    return v;
  }

  void PushBodies(float dt) {
    using C = RigidbodyConstraints;
    for (Record* rp : bodies) {
      Record& r = *rp;
      r.preVelocity = {};
      Rigidbody* rb = r.owner;
      auto* body = static_cast<btRigidBody*>(r.object.get());
      C c = rb->constraints();
      Vector3 v = rb->velocity() * (1.0f / (1.0f + rb->drag() * dt));
      Vector3 w = rb->angularVelocity() * (1.0f / (1.0f + rb->angularDrag() * dt));
      v = Mask(v, c, C::FreezePositionX, C::FreezePositionY, C::FreezePositionZ);
      w = Mask(w, c, C::FreezeRotationX, C::FreezeRotationY, C::FreezeRotationZ);
      body->setLinearFactor(Bt(Mask(Vector3::one(), c, C::FreezePositionX, C::FreezePositionY, C::FreezePositionZ)));
      body->setAngularFactor(Bt(Mask(Vector3::one(), c, C::FreezeRotationX, C::FreezeRotationY, C::FreezeRotationZ)));
      body->setLinearVelocity(Bt(v));
      body->setAngularVelocity(Bt(w));
      body->setGravity(rb->useGravity() ? Bt(Physics::gravity) : btVector3(0, 0, 0));
      if (rb->pendingForce.sqrMagnitude() > 0) body->applyCentralForce(Bt(rb->pendingForce));
      if (rb->pendingTorque.sqrMagnitude() > 0) body->applyTorque(Bt(rb->pendingTorque));
      rb->pendingForce = {};
      rb->pendingTorque = {};
      rb->SetVelocity(v);
      rb->SetAngularVelocity(w);
      r.preVelocity = v;
    }
  }

  void PullBodies() {
    using C = RigidbodyConstraints;
    for (Record* rp : bodies) {
      Record& r = *rp;
      if (!r.inWorld) continue;
      Rigidbody* rb = r.owner;
      auto* body = static_cast<btRigidBody*>(r.object.get());
      const btTransform& xf = body->getWorldTransform();
      Quaternion rot = Sg(xf.getRotation());
      Vector3 pos = Sg(xf.getOrigin()) - rot * Vector3::Scale(r.collider->center(), r.builtScale);
      C c = rb->constraints();
      // The solver cannot move a frozen axis, but keep it exact against drift.
      if (HasAny(c, C::FreezePositionX)) pos.x = r.heldPosition.x;
      if (HasAny(c, C::FreezePositionY)) pos.y = r.heldPosition.y;
      if (HasAny(c, C::FreezePositionZ)) pos.z = r.heldPosition.z;
      r.heldPosition = pos;
      Transform* t = r.transform;
      t->SetPosition(pos);
      t->SetRotation(rot);
      r.position = t->position();
      r.rotation = t->rotation();
      rb->SetVelocity(Sg(body->getLinearVelocity()));
      rb->SetAngularVelocity(Sg(body->getAngularVelocity()));
    }
  }

  Pair& FindOrAddPair(Collider* a, Collider* b) {
    for (Pair& p : pairs)
      if (p.a == a && p.b == b && !p.broken) return p;
    pairs.emplace_back();
    Pair& p = pairs.back();
    p.a = a;
    p.b = b;
    p.ha = a->handle();
    p.hb = b->handle();
    return p;
  }

  void Gather() {
    ++step;
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      Record* r0 = RecordOf(m->getBody0());
      Record* r1 = RecordOf(m->getBody1());
      if (!r0 || !r1 || r0 == r1) continue;
      int touching = 0;
      for (int k = 0; k < m->getNumContacts(); ++k)
        if (m->getContactPoint(k).getDistance() < kTouchDistance) ++touching;
      if (!touching) continue;
      bool swap = std::less<const Collider*>()(r1->collider, r0->collider);
      Record* ra = swap ? r1 : r0;
      Record* rb = swap ? r0 : r1;
      Pair& p = FindOrAddPair(ra->collider, rb->collider);
      if (p.stamp != step) {
        p.stamp = step;
        p.count = 0;
        p.trigger = ra->collider->isTrigger() || rb->collider->isTrigger();
        p.rbA = ra->role == Role::Static ? nullptr : ra->owner;
        p.rbB = rb->role == Role::Static ? nullptr : rb->owner;
        p.hrbA = p.rbA ? p.rbA->handle() : HandleId{};
        p.hrbB = p.rbB ? p.rbB->handle() : HandleId{};
        p.relVelA = rb->preVelocity - ra->preVelocity;
      }
      for (int k = 0; k < m->getNumContacts() && p.count < Collision::kMaxContacts; ++k) {
        const btManifoldPoint& pt = m->getContactPoint(k);
        if (pt.getDistance() >= kTouchDistance) continue;
        ContactPoint& cp = p.points[p.count++];
        // The library's normal points from body1 toward body0.
        Vector3 normal = Sg(pt.m_normalWorldOnB);
        cp.normal = swap ? -normal : normal;
        cp.point = (Sg(pt.getPositionWorldOnA()) + Sg(pt.getPositionWorldOnB())) * 0.5f;
        cp.separation = pt.getDistance();
        cp.thisCollider = p.a;
        cp.otherCollider = p.b;
      }
    }

    events.clear();
    for (Pair& p : pairs)
      if ((p.broken || p.stamp != step) && p.entered) events.push_back({EventType::Exit, p});
    for (Pair& p : pairs)
      if (!p.broken && p.stamp == step && !p.entered) {
        p.entered = true;
        p.enterStep = step;
        events.push_back({EventType::Enter, p});
      }
    for (Pair& p : pairs)
      if (!p.broken && p.stamp == step && p.enterStep != step && !p.trigger) events.push_back({EventType::Stay, p});
    pairs.erase(
        std::remove_if(pairs.begin(), pairs.end(), [this](const Pair& p) { return p.broken || p.stamp != step; }),
        pairs.end());
  }

  static void Deliver(GameObject* go, EventType type, bool trigger, Collision& col, Collider* other,
                      HandleId otherHandle, Collider* self, HandleId selfHandle) {
    HandleId goHandle = go->handle();
    const auto& comps = go->components();
    for (size_t i = 0; i < comps.size(); ++i) {
      Component* c = comps[i].get();
      if (!c->isActiveAndEnabled()) continue;
      // A hook before this one may have destroyed either side at once.
      bool otherAlive = other && Object::Resolve(otherHandle) == other;
      if (!otherAlive) {
        if (type != EventType::Exit) return;
        col.collider = nullptr;
        col.gameObject = nullptr;
        col.rigidbody = nullptr;
        col.transform = nullptr;
        for (auto& cp : col.contacts) cp.otherCollider = nullptr;
        other = nullptr;
      }
      if (Object::Resolve(selfHandle) != self)
        for (auto& cp : col.contacts) cp.thisCollider = nullptr;
      if (trigger) {
        if (type == EventType::Enter)
          c->OnTriggerEnter(other);
        else if (type == EventType::Exit)
          c->OnTriggerExit(other);
      } else {
        if (type == EventType::Enter)
          c->OnCollisionEnter(col);
        else if (type == EventType::Stay)
          c->OnCollisionStay(col);
        else
          c->OnCollisionExit(col);
      }
      if (Object::Resolve(goHandle) != go) return;
    }
  }

  void Dispatch() {
    // Hooks may change the pair list (disabling colliders); the events are a copy.
    for (size_t e = 0; e < events.size(); ++e) {
      for (int side = 0; side < 2; ++side) {
        const PairEvent& ev = events[e];
        const Pair& p = ev.pair;
        Collider* self = side == 0 ? p.a : p.b;
        HandleId hs = side == 0 ? p.ha : p.hb;
        Collider* other = side == 0 ? p.b : p.a;
        HandleId ho = side == 0 ? p.hb : p.ha;
        if (Object::Resolve(hs) != self) continue;
        GameObject* go = self->gameObject();
        if (!go || !go->IsAlive() || !go->activeInHierarchy()) continue;
        bool otherAlive = Object::Resolve(ho) == other;
        if (!otherAlive && ev.type != EventType::Exit) continue;
        Collision col;
        if (otherAlive) {
          col.collider = other;
          col.gameObject = other->gameObject();
          col.transform = other->transform();
          Rigidbody* orb = side == 0 ? p.rbB : p.rbA;
          HandleId horb = side == 0 ? p.hrbB : p.hrbA;
          col.rigidbody = orb && Object::Resolve(horb) == orb ? orb : nullptr;
        }
        col.relativeVelocity = side == 0 ? p.relVelA : -p.relVelA;
        if (ev.type != EventType::Exit) {
          col.contactCount = p.count;
          for (int k = 0; k < p.count; ++k) {
            ContactPoint cp = p.points[k];
            if (side == 1) {
              cp.normal = -cp.normal;
              std::swap(cp.thisCollider, cp.otherCollider);
            }
            col.contacts[k] = cp;
          }
        }
        Deliver(go, ev.type, p.trigger, col, otherAlive ? other : nullptr, ho, self, hs);
        if (ev.type == EventType::Enter && !p.trigger && Object::Resolve(hs) == self && Object::Resolve(ho) == other &&
            self->collisionEntered.HasHandlers())
          self->collisionEntered.Invoke(col);
      }
    }
    events.clear();
  }

  // ---- queries ----

  struct Filter {
    uint32_t mask;
    bool Accepts(const btCollisionObject* o) const {
      Record* r = RecordOf(o);
      if (!r) return false;
      Collider* c = r->collider;
      if (!Physics::queriesHitTriggers && c->isTrigger()) return false;
      if (!c->isActiveAndEnabled()) return false;
      int layer = c->gameObject()->layer();
      return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
    }
  };

  static RaycastHit MakeHit(const btCollisionObject* o, const btVector3& point, const btVector3& normal,
                            float distance) {
    RaycastHit h;
    Record* r = RecordOf(o);
    h.point = Sg(point);
    h.normal = Sg(normal).normalized();
    h.distance = distance;
    h.collider = r->collider;
    h.rigidbody =
        r->role != Role::Static && r->owner && Object::Resolve(r->ownerHandle) == r->owner ? r->owner : nullptr;
    h.transform = r->collider->transform();
    return h;
  }
};

// ---- registry ---------------------------------------------------------------------

namespace physics_detail {

void Register(Collider* c) {
  Registry& reg = registry();
  if (c->registryIndex >= 0) return;
  c->registryIndex = static_cast<int>(reg.colliders.size());
  reg.colliders.push_back(c);
  reg.membershipChanged = true;
  if (c->attachedRigidbody()) RigidbodiesChanged();  // it may become its body's shape
}

void Unregister(Collider* c, bool freeing) {
  Registry& reg = registry();
  if (freeing && g_impl) g_impl->Drop(c);
  if (c->registryIndex < 0) return;
  // A disabled collider keeps its simulation object, so a pooled block that
  // comes back is put back into the world without being built again.
  if (!freeing && g_impl && c->physicsLink) g_impl->RemoveFromWorld(*static_cast<Record*>(c->physicsLink));
  int i = c->registryIndex;
  reg.colliders[i] = reg.colliders.back();
  reg.colliders[i]->registryIndex = i;
  reg.colliders.pop_back();
  c->registryIndex = -1;
  reg.membershipChanged = true;
  if (freeing || (c->gameObject() && c->gameObject()->GetComponentInParent<Rigidbody>())) RigidbodiesChanged();
}

void RigidbodiesChanged() { ++registry().rigidbodyEpoch; }

}  // namespace physics_detail

// ---- the module ------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() {
  if (g_impl) {
    Log::Error("Physics: a second physics world was made; it stays idle");
    return;
  }
  gCalculateCombinedRestitutionCallback = &CombinedRestitution;
  gCalculateCombinedFrictionCallback = &CombinedFriction;
  Physics::gravity = {0.0f, Physics::kDefaultGravityY, 0.0f};
  Physics::queriesHitTriggers = true;
  impl_ = std::make_unique<Impl>();
  g_impl = impl_.get();
  g_world = this;
  physics_detail::RigidbodiesChanged();
}

PhysicsWorld::~PhysicsWorld() {
  if (impl_ && g_impl == impl_.get()) {
    g_impl = nullptr;
    g_world = nullptr;
  }
  impl_.reset();
}

PhysicsWorld* PhysicsWorld::Instance() { return g_world; }

void PhysicsWorld::PhysicsStep(float dt) {
  if (!impl_) return;
  auto t0 = std::chrono::steady_clock::now();
  impl_->SyncObjects();
  impl_->PushBodies(dt);
  impl_->world.stepSimulation(dt, 0, dt);
  impl_->PullBodies();
  impl_->Gather();
  lastStepSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void PhysicsWorld::AfterPhysicsStep() {
  if (impl_) impl_->Dispatch();
}

int PhysicsWorld::colliderCount() const { return impl_ ? impl_->world.getNumCollisionObjects() : 0; }
int PhysicsWorld::touchingPairCount() const { return impl_ ? static_cast<int>(impl_->pairs.size()) : 0; }

// ---- queries ---------------------------------------------------------------------

namespace {

PhysicsWorld::Impl* QueryWorld() {
  if (g_impl && physics_detail::registry().membershipChanged) g_impl->SyncObjects();
  return g_impl;
}

// Walks the broadphase along the ray and tests boxes and spheres exactly (a
// few slab or quadratic steps); other shapes go through the library's own
// single-object ray test. A ray that starts inside a shape does not hit it.
struct RayVisitor : btBroadphaseRayCallback {
  btVector3 from, to, dir;  // dir = to - from
  PhysicsWorld::Impl::Filter filter;
  bool all = false;
  std::vector<RaycastHit>* out = nullptr;
  const btCollisionObject* best = nullptr;
  btScalar bestFraction = 1;
  btVector3 bestNormal;

  RayVisitor(const btVector3& f, const btVector3& t, uint32_t mask) : from(f), to(t), dir(t - f), filter{mask} {
    btVector3 unit = dir.normalized();
    for (int i = 0; i < 3; ++i)
      m_rayDirectionInverse[i] = unit[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / unit[i];
    m_signs[0] = m_rayDirectionInverse[0] < 0;
    m_signs[1] = m_rayDirectionInverse[1] < 0;
    m_signs[2] = m_rayDirectionInverse[2] < 0;
    m_lambda_max = unit.dot(dir);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!filter.Accepts(o)) return true;
    btScalar fraction;
    btVector3 normal;
    if (!Intersect(o, fraction, normal)) return true;
    if (all) {
      Record* r = RecordOf(o);
      btScalar length = dir.length();
      RaycastHit h = PhysicsWorld::Impl::MakeHit(o, from + dir * fraction, normal, fraction * length);
      auto same =
          std::find_if(out->begin(), out->end(), [&](const RaycastHit& x) { return x.collider == r->collider; });
      if (same == out->end())
        out->push_back(h);
      else if (h.distance < same->distance)
        *same = h;
    } else if (fraction < bestFraction) {
      best = o;
      bestFraction = fraction;
      bestNormal = normal;
    }
    return true;
  }

  bool Intersect(const btCollisionObject* o, btScalar& fraction, btVector3& normal) const {
    const btTransform& xf = o->getWorldTransform();
    const btCollisionShape* shape = o->getCollisionShape();
    int type = shape->getShapeType();
    if (type == BOX_SHAPE_PROXYTYPE) {
      btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      btVector3 lf = xf.invXform(from);
      btVector3 ld = xf.getBasis().transpose() * dir;
      btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
      int axis = -1;
      btScalar sign = 1;
      for (int i = 0; i < 3; ++i) {
        if (btFabs(ld[i]) < btScalar(1e-12)) {
          if (lf[i] < -h[i] || lf[i] > h[i]) return false;
          continue;
        }
        btScalar t0 = (-h[i] - lf[i]) / ld[i], t1 = (h[i] - lf[i]) / ld[i];
        btScalar s = -1;  // entering through the face on the negative side
        if (t0 > t1) {
          std::swap(t0, t1);
          s = 1;
        }
        if (t0 > enter) {
          enter = t0;
          axis = i;
          sign = s;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return false;
      }
      if (axis < 0 || enter < 0 || enter > 1) return false;
      btVector3 n(0, 0, 0);
      n[axis] = sign;
      fraction = enter;
      normal = xf.getBasis() * n;
      return true;
    }
    if (type == SPHERE_SHAPE_PROXYTYPE) {
      btScalar radius = static_cast<const btSphereShape*>(shape)->getRadius();
      btVector3 m = from - xf.getOrigin();
      btScalar a = dir.length2(), b = m.dot(dir), c = m.length2() - radius * radius;
      if (c <= 0 || b > 0) return false;  // inside, or heading away
      btScalar disc = b * b - a * c;
      if (disc < 0) return false;
      btScalar t = (-b - btSqrt(disc)) / a;
      if (t < 0 || t > 1) return false;
      fraction = t;
      normal = (m + dir * t).normalized();
      return true;
    }
    btCollisionWorld::ClosestRayResultCallback single(from, to);
    btTransform rayFrom(btQuaternion::getIdentity(), from), rayTo(btQuaternion::getIdentity(), to);
    btCollisionWorld::rayTestSingle(rayFrom, rayTo, const_cast<btCollisionObject*>(o), shape, xf, single);
    if (!single.hasHit()) return false;
    fraction = single.m_closestHitFraction;
    normal = single.m_hitNormalWorld;
    return true;
  }
};

bool RayEnds(Vector3& direction, float& maxDistance) {
  direction = direction.normalized();
  if (direction.sqrMagnitude() == 0 || !(maxDistance > 0)) return false;
  maxDistance = std::min(maxDistance, 1e6f);  // the library needs a finite segment
  return true;
}

}  // namespace

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, RaycastHit& hit) {
  PhysicsWorld::Impl* w = QueryWorld();
  if (!w || !RayEnds(direction, maxDistance)) return false;
  btVector3 from = Bt(origin), to = Bt(origin + direction * maxDistance);
  RayVisitor v(from, to, static_cast<uint32_t>(layerMask));
  w->broadphase.rayTest(from, to, v);
  if (!v.best) return false;
  hit = PhysicsWorld::Impl::MakeHit(v.best, from + (to - from) * v.bestFraction, v.bestNormal,
                                    v.bestFraction * maxDistance);
  return true;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask) {
  RaycastHit unused;
  return Raycast(origin, direction, maxDistance, layerMask, unused);
}

int Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                        std::vector<RaycastHit>& out) {
  out.clear();
  PhysicsWorld::Impl* w = QueryWorld();
  if (!w || !RayEnds(direction, maxDistance)) return 0;
  btVector3 from = Bt(origin), to = Bt(origin + direction * maxDistance);
  RayVisitor v(from, to, static_cast<uint32_t>(layerMask));
  v.all = true;
  v.out = &out;
  w->broadphase.rayTest(from, to, v);
  std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return static_cast<int>(out.size());
}

void Physics::SyncTransforms() {
  if (g_impl) g_impl->SyncObjects();
}

void Physics::Prepare(GameObject* root) {
  if (!g_impl || !root) return;
  std::vector<Collider*> colliders;
  root->GetComponentsInChildren(colliders, true);
  for (Collider* c : colliders) g_impl->Prepare(c);
}

}  // namespace sg
