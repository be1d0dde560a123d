/*
 * Hands Bullet's dispatcher a factory for the collision algorithm of two shape types. Both
 * create-func overrides go through Pick, which returns a pointer to one of this object's own
 * factory members, so the object and its two pools must outlive the dispatcher built on it. The
 * order of the two types matters, since some algorithms need to know which side is the sphere or
 * the mesh. An unsupported pair is not reported when picked, only when two such shapes meet and
 * the factory is asked for an algorithm.
 */
#include "engine/physics/collision_pairs.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>

#include <algorithm>

#include "engine/core/log.h"

namespace sg::physics_detail {

namespace {

// As many as the library's default pools hold before they fall back to the heap.
constexpr int kPoolSize = 4096;

// One pool serves all the algorithms, so its slots must fit the largest; a new algorithm returned
// by Pick has to join this list.
int AlgorithmSize() {
  std::size_t size = std::max({sizeof(btConvexConvexAlgorithm), sizeof(btConvexConcaveCollisionAlgorithm),
                               sizeof(btSphereSphereCollisionAlgorithm), sizeof(btSphereTriangleCollisionAlgorithm),
                               sizeof(btBoxBoxCollisionAlgorithm), sizeof(btEmptyAlgorithm)});
  // 100 bytes become 112, and an exact multiple still grows: 96 also becomes 112.
  return static_cast<int>((size + 16) & ~std::size_t{15});  // rounded as the library rounds its own
}

std::string Named(const btCollisionObjectWrapper* w, CollisionPairs::Describe describe) {
  std::string text = w->getCollisionShape()->getName();
  if (describe) text += " on '" + describe(w->getCollisionObject()) + "'";
  return text;
}

}  // namespace

CollisionPairs::CollisionPairs(Describe describe)
    : manifoldPool_(sizeof(btPersistentManifold), kPoolSize), algorithmPool_(AlgorithmSize(), kPoolSize) {
  // Same algorithm as sphereTriangle_, told that the triangle comes first.
  triangleSphere_.m_swapped = true;
  unsupported_.describe = describe;
}

CollisionPairs::~CollisionPairs() = default;

bool CollisionPairs::Supported(int type) {
  switch (type) {
    case SPHERE_SHAPE_PROXYTYPE:
    case BOX_SHAPE_PROXYTYPE:
    case CONVEX_HULL_SHAPE_PROXYTYPE:
    case TRIANGLE_SHAPE_PROXYTYPE:
    case TRIANGLE_MESH_SHAPE_PROXYTYPE:
      return true;
    default:
      return false;
  }
}

btCollisionAlgorithmCreateFunc* CollisionPairs::Pick(int a, int b, bool boxBox) {
  // Must come first: isConvex also accepts convex types the world never builds, which would
  // otherwise fall through to convexConvex_.
  if (!Supported(a) || !Supported(b)) return &unsupported_;
  if (a == SPHERE_SHAPE_PROXYTYPE && b == SPHERE_SHAPE_PROXYTYPE) return &sphereSphere_;
  if (a == SPHERE_SHAPE_PROXYTYPE && b == TRIANGLE_SHAPE_PROXYTYPE) return &sphereTriangle_;
  if (a == TRIANGLE_SHAPE_PROXYTYPE && b == SPHERE_SHAPE_PROXYTYPE) return &triangleSphere_;
  if (boxBox && a == BOX_SHAPE_PROXYTYPE && b == BOX_SHAPE_PROXYTYPE) return &boxBox_;
  // A lone triangle counts as convex, so the sphere cases above must precede this. Of the
  // supported types only the triangle mesh is concave.
  bool convexA = btBroadphaseProxy::isConvex(a), convexB = btBroadphaseProxy::isConvex(b);
  if (convexA && convexB) return &convexConvex_;
  if (convexA) return &convexConcave_;
  if (convexB) return &concaveConvex_;
  return &meshMesh_;
}

btCollisionAlgorithmCreateFunc* CollisionPairs::getCollisionAlgorithmCreateFunc(int a, int b) {
  return Pick(a, b, true);
}

// The default's closest-point queries take the general convex test for two boxes too.
btCollisionAlgorithmCreateFunc* CollisionPairs::getClosestPointsAlgorithmCreateFunc(int a, int b) {
  return Pick(a, b, false);
}

btCollisionAlgorithm* CollisionPairs::Unsupported::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                             const btCollisionObjectWrapper* body0,
                                                                             const btCollisionObjectWrapper* body1) {
  int a = body0->getCollisionShape()->getShapeType(), b = body1->getCollisionShape()->getShapeType();
  // The dispatcher indexes its table by these types, so they are in range.
  std::size_t bit = static_cast<std::size_t>(std::min(a, b) * MAX_BROADPHASE_COLLISION_TYPES + std::max(a, b));
  // The smaller type leads in the bit number, so types 2 and 5 share one bit in either order and
  // are logged once.
  if (!logged.test(bit)) {
    logged.set(bit);
    Log::Error("Physics: no collision test between a " + Named(body0, describe) + " and a " +
               Named(body1, describe) + "; they pass through each other");
  }
  return btEmptyAlgorithm::CreateFunc::CreateCollisionAlgorithm(ci, body0, body1);
}

}  // namespace sg::physics_detail
