/*
 * Steps small Bullet worlds to check which collision algorithm CollisionPairs supplies for each
 * pair of shapes. One test builds every case twice, once with CollisionPairs and once with
 * Bullet's default configuration, advances both worlds in lockstep and compares them exactly after
 * each step. The other drops a sphere on shapes CollisionPairs has no algorithm for and checks the
 * fall and the logged error. Drop builds each world from shapes its ShapeMaker owns, adding the
 * ground first, so bodies[0] is the ground and bodies[1] the faller.
 */
#include "engine/physics/collision_pairs.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace sg::test {
namespace {

using physics_detail::CollisionPairs;

enum class Shape { Sphere, Box, Hull, Mesh, Plane, Compound };

// The shapes the engine builds for its colliders, and two it never builds.
struct ShapeMaker {
  std::vector<btScalar> hullPoints{-0.6f, -0.4f, -0.5f, 0.6f, -0.4f, -0.5f, 0.0f, -0.4f, 0.7f, 0.1f, 0.6f, 0.0f};
  // Bullet's vertex array keeps pointers into these two vectors rather than copying them, so they
  // must not be resized while a mesh shape is in use.
  std::vector<btScalar> meshVertices{-5, 0, -5, 5, 0, -5, 5, 0.4f, 5, -5, 0.2f, 5};
  std::vector<int> meshIndices{0, 2, 1, 0, 3, 2};
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;

  // Returns the shape pushed last, as a raw pointer the vector still owns. Growing the vector
  // moves only the unique_ptrs, so earlier pointers stay valid.
  btCollisionShape* Make(Shape s) {
    switch (s) {
      case Shape::Sphere:
        shapes.push_back(std::make_unique<btSphereShape>(0.5f));
        break;
      case Shape::Box:
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.7f, 0.3f, 0.9f)));
        break;
      case Shape::Hull:
        shapes.push_back(std::make_unique<btConvexHullShape>(hullPoints.data(), 4, int(3 * sizeof(btScalar))));
        break;
      case Shape::Mesh:
        meshArray = std::make_unique<btTriangleIndexVertexArray>(2, meshIndices.data(), int(3 * sizeof(int)), 4,
                                                                 meshVertices.data(), int(3 * sizeof(btScalar)));
        shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(meshArray.get(), true));
        break;
      case Shape::Plane:
        shapes.push_back(std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0));
        break;
      case Shape::Compound: {
        auto c = std::make_unique<btCompoundShape>();
        // The compound stores only a raw pointer to its child, so the box is kept in the vector
        // too. It goes in first, leaving the compound at the back to be returned.
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(2, 0.25f, 2)));
        c->addChildShape(btTransform::getIdentity(), shapes.back().get());
        shapes.push_back(std::move(c));
        break;
      }
    }
    return shapes.back().get();
  }
};

// One world: a body of shape `faller` dropped, a little tilted and sliding, onto `ground`,
// which is still (a static object) or a second body of its own. A mesh never falls (the
// engine moves meshes only as kinematic followers): it is placed across the ground instead.
struct Drop {
  // Members are destroyed in reverse order, so the world goes before the solver, broadphase,
  // dispatcher and configuration it points to.
  std::unique_ptr<btCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  ShapeMaker maker;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  Drop(std::unique_ptr<btCollisionConfiguration> c, Shape faller, Shape ground, bool groundMoves) : config(std::move(c)) {
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), &broadphase, &solver, config.get());
    Add(maker.Make(ground), groundMoves ? 2.0f : 0.0f, btVector3(0, 0, 0), btQuaternion::getIdentity());
    if (groundMoves) {  // floats until it is hit
      bodies.back()->setFlags(bodies.back()->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      // Add has already put the body in the world, which gave it the world's gravity, so that must
      // be cleared here. The flag alone only stops the world from setting it again.
      bodies.back()->setGravity(btVector3(0, 0, 0));
    }
    if (faller == Shape::Mesh) {
      Add(maker.Make(faller), 0.0f, btVector3(0, 0.1f, 0), btQuaternion(btVector3(1, 0, 0), 0.2f), true);
      return;
    }
    // Starts clear of the ground: a sphere of radius 0.5 has its bottom at 0.7, above the ground
    // sphere's top at 0.5 and the box's at 0.3.
    Add(maker.Make(faller), 1.0f, btVector3(0.2f, 1.2f, -0.1f), btQuaternion(btVector3(1, 0, 1).normalized(), 0.3f));
    bodies.back()->setLinearVelocity(btVector3(0.8f, 0, 0.5f));
  }
  ~Drop() {
    // Bodies are destroyed before the world, whose destructor would otherwise still visit them.
    for (auto& b : bodies) world->removeRigidBody(b.get());
  }
  void Add(btCollisionShape* shape, btScalar mass, const btVector3& at, const btQuaternion& turn,
           bool kinematic = false) {
    btVector3 inertia(0, 0, 0);
    // Mass 0 means an immovable body in Bullet, and its inertia stays zero.
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    // There is no motion state, so the start pose comes from here.
    info.m_startWorldTransform = btTransform(turn, at);
    bodies.push_back(std::make_unique<btRigidBody>(info));
    btRigidBody* body = bodies.back().get();
    body->setActivationState(DISABLE_DEACTIVATION);
    if (!kinematic) {
      world->addRigidBody(body);
      return;
    }
    // As the engine files its kinematic objects: they meet still ones too.
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // By default a body of mass 0 joins the static group, which other static bodies mask out, and
    // the mesh on mesh pair would never form.
    world->addRigidBody(body, btBroadphaseProxy::KinematicFilter, btBroadphaseProxy::AllFilter);
  }
  int Pairs() const { return world->getPairCache()->getNumOverlappingPairs(); }
  // Sums points, not manifolds, since a manifold can exist with no contact in it.
  int Contacts() const {
    int n = 0;
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) n += dispatcher->getManifoldByIndexInternal(i)->getNumContacts();
    return n;
  }
};

const char* Name(Shape s) {
  // Indexed by the enum's value, so the order must match Shape.
  static const char* names[] = {"sphere", "box", "hull", "mesh", "plane", "compound"};
  return names[static_cast<int>(s)];
}

// Every pair the engine can make moves exactly as under the library's default configuration:
// same poses at every step, same contact counts (so the same algorithm ran).
TEST(CollisionPairsTest, EveryPairOfOurShapesMovesAsUnderTheDefaultConfiguration) {
  struct Case {
    Shape faller, ground;
    bool groundMoves;
    // Whether any step should report a contact. Two meshes overlap but give none, and that must
    // not log an error either.
    bool touches;
  };
  const Case cases[] = {
      {Shape::Sphere, Shape::Sphere, true, true}, {Shape::Sphere, Shape::Box, false, true},
      {Shape::Box, Shape::Sphere, true, true},    {Shape::Box, Shape::Box, false, true},
      {Shape::Hull, Shape::Box, false, true},     {Shape::Hull, Shape::Sphere, true, true},
      {Shape::Sphere, Shape::Hull, true, true},   {Shape::Hull, Shape::Hull, true, true},
      {Shape::Sphere, Shape::Mesh, false, true},  {Shape::Box, Shape::Mesh, false, true},
      {Shape::Hull, Shape::Mesh, false, true},    {Shape::Mesh, Shape::Mesh, false, false},
  };
  Log::Capture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.faller)) + " onto " + Name(c.ground));
    Drop ours(std::make_unique<CollisionPairs>(), c.faller, c.ground, c.groundMoves);
    Drop theirs(std::make_unique<btDefaultCollisionConfiguration>(), c.faller, c.ground, c.groundMoves);
    bool touched = false;
    int pairs = 0;
    for (int step = 0; step < 90; ++step) {
      // With zero substeps allowed, Bullet advances by exactly the time given, without
      // interpolation, so poses can be compared after each call.
      ours.world->stepSimulation(1.0f / 60, 0, 1.0f / 60);
      theirs.world->stepSimulation(1.0f / 60, 0, 1.0f / 60);
      ASSERT_EQ(ours.Contacts(), theirs.Contacts()) << "step " << step;
      touched = touched || ours.Contacts() > 0;
      pairs = std::max(pairs, ours.Pairs());
      for (size_t b = 0; b < ours.bodies.size(); ++b) {
        const btTransform& x = ours.bodies[b]->getWorldTransform();
        const btTransform& y = theirs.bodies[b]->getWorldTransform();
        // No tolerance: both worlds do the same arithmetic, so any difference means another
        // algorithm or order of work.
        ASSERT_TRUE(x.getOrigin() == y.getOrigin() && x.getRotation() == y.getRotation())
            << "step " << step << " body " << b << ": y " << x.getOrigin().y() << " against " << y.getOrigin().y();
      }
    }
    EXPECT_EQ(touched, c.touches);
    EXPECT_GT(pairs, 0);  // the pair was tested, not filtered out
  }
  // The message is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
}

std::string NameOf(const btCollisionObject* o) { return o->getUserIndex() == 7 ? "ground" : "ball"; }

// A shape the engine never builds meets the others: no contact, no crash, and one error per
// pair of shape types however often such pairs begin.
TEST(CollisionPairsTest, AnUnknownPairPassesThroughAndIsLoggedOnce) {
  const std::pair<Shape, const char*> cases[] = {{Shape::Plane, "STATICPLANE"}, {Shape::Compound, "Compound"}};
  for (auto [ground, shapeName] : cases) {
    SCOPED_TRACE(Name(ground));
    // One capture per shape, so each ground must log its own single error.
    Log::Capture log;
    Drop drop(std::make_unique<CollisionPairs>(&NameOf), Shape::Sphere, ground, false);
    drop.bodies[0]->setUserIndex(7);
    for (int i = 0; i < 3; ++i) {
      // Each round ends with the ball near -1.8, below the compound's underside at -0.25, so
      // putting it back makes their bounds overlap anew.
      drop.bodies[1]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.5f, 0)));
      drop.bodies[1]->setLinearVelocity(btVector3(0, 0, 0));
      // Forty steps are two thirds of a second, in which Bullet's default gravity of 10 moves the
      // ball down about 2.3, from 0.5 to -1.8.
      for (int step = 0; step < 40; ++step) {
        drop.world->stepSimulation(1.0f / 60, 0, 1.0f / 60);
        EXPECT_EQ(drop.Contacts(), 0);
      }
      EXPECT_LT(drop.bodies[1]->getWorldTransform().getOrigin().y(), -1.0f);  // fell through
    }
    // Must stop the test on failure, because the checks below index the first line.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.lines()[0].text, std::string("Physics: no collision test between a ") + shapeName +
                                       " on 'ground' and a SPHERE on 'ball'; they pass through each other");
  }
}

}  // namespace
}  // namespace sg::test
