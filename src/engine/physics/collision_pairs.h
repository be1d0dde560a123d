// The shape pairs our physics world can test, and no more. The library's default
// configuration registers an algorithm for every pair it knows (compounds, planes, ...), and
// so keeps all of their code in the page's download. The world builds four shapes only:
// spheres, boxes, convex hulls (mesh colliders that move) and triangle meshes (the others);
// a triangle mesh hands its triangles one by one to the convex tests. Every pair of those
// gets the algorithm the default would pick, so contacts come out the same. Any other pair
// passes through, with an error in the log once per pair of shape types.
#pragma once

#include <BulletCollision/CollisionDispatch/btBoxBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btConvexConcaveCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btEmptyCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSphereSphereCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSphereTriangleCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <LinearMath/btPoolAllocator.h>

#include <bitset>
#include <string>

class btCollisionObject;

namespace sg::physics_detail {

class CollisionPairs final : public btCollisionConfiguration {
 public:
  // `describe` names an object for the log (null: the shapes' names only).
  using Describe = std::string (*)(const btCollisionObject*);
  explicit CollisionPairs(Describe describe = nullptr);
  ~CollisionPairs() override;
  CollisionPairs(const CollisionPairs&) = delete;
  CollisionPairs& operator=(const CollisionPairs&) = delete;

  // True for the shape types the world builds (a triangle inside a mesh included).
  static bool Supported(int shapeType);

  btPoolAllocator* getPersistentManifoldPool() override { return &manifoldPool_; }
  btPoolAllocator* getCollisionAlgorithmPool() override { return &algorithmPool_; }
  btCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int shapeType0, int shapeType1) override;
  btCollisionAlgorithmCreateFunc* getClosestPointsAlgorithmCreateFunc(int shapeType0, int shapeType1) override;

 private:
  // Makes the pair an empty algorithm (no contacts) and says so the first time.
  struct Unsupported final : btEmptyAlgorithm::CreateFunc {
    Describe describe = nullptr;
    std::bitset<MAX_BROADPHASE_COLLISION_TYPES * MAX_BROADPHASE_COLLISION_TYPES> logged;
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;
  };

  // Shared: which convex-convex, sphere or box special case the default takes for a pair.
  btCollisionAlgorithmCreateFunc* Pick(int shapeType0, int shapeType1, bool boxBox);

  btGjkEpaPenetrationDepthSolver penetration_;
  btConvexConvexAlgorithm::CreateFunc convexConvex_{&penetration_};
  btConvexConcaveCollisionAlgorithm::CreateFunc convexConcave_;
  btConvexConcaveCollisionAlgorithm::SwappedCreateFunc concaveConvex_;
  btSphereSphereCollisionAlgorithm::CreateFunc sphereSphere_;
  btSphereTriangleCollisionAlgorithm::CreateFunc sphereTriangle_;
  btSphereTriangleCollisionAlgorithm::CreateFunc triangleSphere_;
  btBoxBoxCollisionAlgorithm::CreateFunc boxBox_;
  btEmptyAlgorithm::CreateFunc meshMesh_;  // still meshes never push each other
  Unsupported unsupported_;
  btPoolAllocator manifoldPool_;
  btPoolAllocator algorithmPool_;
};

}  // namespace sg::physics_detail
