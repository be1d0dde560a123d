/*
 * Checks the built-in shapes, meshes read from JSON, mesh files loaded through prefabs, and cube
 * maps cut out of flat images. Geometry is judged by computing it again from positions and
 * indices, so the shapes' stored normals are compared with the winding. Faulty data must give a
 * null result with a reason, and one bad file must not stop the rest of a prefab. The file tests
 * write their own content directory and remove it afterwards.
 */
#include "engine/render/mesh.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/resources/prefab.h"
#include "render/log_match.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

class MeshTest : public EngineTest {};

// For each shape the winding must agree with the stored normals, and on solid shapes the normals
// must also point away from the centre. Asking for a shape twice must give the same object.
TEST_F(MeshTest, PrimitivesAreClosedOutwardFacingAndShared) {
  for (const char* name : {"Cube", "Sphere", "Plane", "Quad", "Cylinder", "Capsule"}) {
    auto m = Mesh::Primitive(name);
    ASSERT_TRUE(m) << name;
    std::string err;
    EXPECT_TRUE(m->Validate(err)) << name << ": " << err;
    EXPECT_EQ(m, Mesh::Primitive(name)) << name << " is one shared asset";
    // Clockwise front faces: the winding normal agrees with the stored normals.
    Vector3 centre = (m->boundsMin() + m->boundsMax()) * 0.5f;
    // Counts faults, not triangles: one triangle can fail both checks and add two. Just zero
    // matters.
    int inward = 0;
    for (size_t i = 0; i < m->indices.size(); i += 3) {
      Vector3 a = m->positions[m->indices[i]], b = m->positions[m->indices[i + 1]], c = m->positions[m->indices[i + 2]];
      // The cross product of the two edges gives the side the triangle faces, to be compared with
      // the sum of its three normals, whose length does not matter.
      Vector3 wind = Vector3::Cross(b - a, c - a);
      // A triangle without area has no direction, so comparing its winding would fail for no good
      // reason.
      if (wind.sqrMagnitude() < 1e-12f) continue;  // pole slivers
      Vector3 n = m->normals[m->indices[i]] + m->normals[m->indices[i + 1]] + m->normals[m->indices[i + 2]];
      if (Vector3::Dot(wind, n) <= 0) ++inward;
      // Plane and Quad are flat, so they have no inside and their centre lies in the surface. For
      // the other shapes a slightly negative product is put down to rounding.
      if (std::string(name) != "Plane" && std::string(name) != "Quad" &&
          Vector3::Dot(n, (a + b + c) / 3.0f - centre) < -1e-4f)
        ++inward;
    }
    EXPECT_EQ(inward, 0) << name;
  }
  EXPECT_FALSE(Mesh::Primitive("Teapot"));
  Vector3 size = Mesh::Cube()->boundsMax() - Mesh::Cube()->boundsMin();
  EXPECT_EQ(size, Vector3::one());
}

TEST_F(MeshTest, JsonMeshLoadsAndComputesMissingNormals) {
  std::string err;
  auto m =
      Mesh::FromJsonText(R"({"positions": [0,0,0, 0,1,0, 1,0,0], "uvs": [0,0, 0,1, 1,0], "indices": [0,1,2]})", err);
  ASSERT_TRUE(m) << err;
  ASSERT_EQ(m->normals.size(), 3u);
  // Clockwise seen from -z: the face looks at -z.
  EXPECT_NEAR(m->normals[0].z, -1.0f, 1e-6);
}

// Each text breaks one rule of the format. In the third, for example, three vertices allow the
// indices 0 to 2, so 3 is past the end.
TEST_F(MeshTest, BadMeshDataIsReportedWithTheReason) {
  struct Case {
    const char* json;
    const char* reason;
  } cases[] = {
      {"not json", "not a JSON object"},
      {R"({"positions": [0,0,0, 1,1], "indices": [0,0,0]})", "multiple of 3"},
      {R"({"positions": [0,0,0, 1,0,0, 0,1,0], "indices": [0,1,3]})", "past the last vertex"},
      {R"({"positions": [0,0,0, 1,0,0, 0,1,0], "indices": [0,1]})", "whole number of triangles"},
      {R"({"positions": [0,0,0, 1,0,0, 0,1,0], "normals": [0,1,0], "indices": [0,1,2]})", "normals"},
      {R"({"positions": [0,0,0, 1,0,0, 0,1,0], "indices": [0,-1,2]})", "negative"},
      {R"({"indices": [0,1,2]})", "no positions"},
  };
  for (auto& c : cases) {
    std::string err;
    EXPECT_FALSE(Mesh::FromJsonText(c.json, err)) << c.json;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.json << " -> " << err;
  }
}

// Runs the engine on a content directory written for the test, with one broken mesh, one good mesh
// and a .png that is no image.
class MeshFileTest : public EngineTest {
 protected:
  // Fills the directory as well as naming it, so the files exist before the path is handed to the
  // engine. The process id keeps test processes running side by side out of each other's files.
  // Each stream is a temporary that closes at the end of its statement, so the data is written out
  // by then.
  std::string contentDir() override {
    dir_ = std::filesystem::temp_directory_path() / ("sg-mesh-content-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "Meshes");
    std::ofstream(dir_ / "Meshes" / "Broken.json") << R"({"positions": [0,0,0], "indices": [0,0,7]})";
    std::ofstream(dir_ / "Meshes" / "Tri.json") << R"({"positions": [0,0,0, 0,1,0, 1,0,0], "indices": [0,1,2]})";
    std::ofstream(dir_ / "Bad.png") << "not an image";
    return dir_.string();
  }
  // The engine is shut down first, so that it no longer uses the directory when it is deleted.
  void TearDown() override {
    EngineTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  // Set by contentDir() and needed again in TearDown, so both use the same path.
  std::filesystem::path dir_;
};

// Four children load a broken file, a file that is not there, a good file and a built-in shape.
// The first two get a null mesh and a log entry; the other two must be unaffected.
TEST_F(MeshFileTest, FiltersNameTheBrokenMeshAndKeepGoing) {
  Log::Capture cap;
  auto prefab = Prefab::FromJson(nlohmann::json::parse(R"({"name": "P", "children": [
      {"name": "a", "components": [{"type": "MeshFilter", "mesh": "Meshes/Broken"}]},
      {"name": "b", "components": [{"type": "MeshFilter", "mesh": "Meshes/Missing"}]},
      {"name": "c", "components": [{"type": "MeshFilter", "mesh": "Meshes/Tri"}]},
      {"name": "d", "components": [{"type": "MeshFilter", "mesh": "Sphere"}]}]})"),
                                 "Test/P");
  GameObject* go = Instantiate(prefab);
  // Reaches the mesh of a child by name; null here means that the filter exists but its mesh did
  // not load.
  auto mesh = [&](const char* child) {
    return go->transform()->Find(child)->gameObject()->GetComponent<MeshFilter>()->sharedMesh();
  };
  EXPECT_FALSE(mesh("a"));
  EXPECT_FALSE(mesh("b"));
  ASSERT_TRUE(mesh("c"));
  EXPECT_EQ(mesh("c"), Resources::Load<Mesh>("Meshes/Tri")) << "loaded once, shared";
  EXPECT_EQ(mesh("d"), Mesh::Primitive("Sphere"));
  EXPECT_TRUE(LogMentions(cap, "past the last vertex"));
  EXPECT_TRUE(LogMentions(cap, "Meshes/Missing"));

  std::string err;
  // The file exists but its content is not an image, so the reason must speak of decoding, not of
  // a missing file.
  EXPECT_FALSE(Resources::Load<Texture2D>("Bad", &err));
  EXPECT_NE(err.find("cannot decode"), std::string::npos) << err;
}

// Marks face f with the value f * 10, so the first byte of a face tells which part of the image it
// was cut from.
TEST_F(MeshTest, CubeMapsComeFromStripsAndCrosses) {
  // Face f filled with value f * 10 in a 6:1 strip, then the same faces as a cross.
  const int s = 2;
  std::vector<uint8_t> strip(6 * s * s * 4);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < 6 * s; ++x)
      for (int k = 0; k < 4; ++k) strip[(y * 6 * s + x) * 4 + k] = static_cast<uint8_t>((x / s) * 10);
  std::string err;
  auto c = Cubemap::FromImage(*Texture2D::FromPixels(6 * s, s, strip), err);
  ASSERT_TRUE(c) << err;
  for (int f = 0; f < 6; ++f) EXPECT_EQ(c->faces()[f][0], f * 10);

  // The cross is 4 by 3 cells, here 8 by 6 pixels. It starts out as 255, a value no face uses, so
  // a read from an unused cell shows up.
  std::vector<uint8_t> cross(4 * s * 3 * s * 4, 255);
  // Column and row of each face in the cross: face 2 lies above face 4 in the middle row and face
  // 3 below it.
  const int cells[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
  for (int f = 0; f < 6; ++f)
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x)
        cross[((cells[f][1] * s + y) * 4 * s + cells[f][0] * s + x) * 4] = static_cast<uint8_t>(f * 10);
  auto c2 = Cubemap::FromImage(*Texture2D::FromPixels(4 * s, 3 * s, cross), err);
  ASSERT_TRUE(c2) << err;
  for (int f = 0; f < 6; ++f) EXPECT_EQ(c2->faces()[f][0], f * 10) << f;

  // 3 by 2 pixels need 24 bytes, so the data is complete and the shape alone is the reason for
  // refusal.
  EXPECT_FALSE(Cubemap::FromImage(*Texture2D::FromPixels(3, 2, std::vector<uint8_t>(24)), err));
  EXPECT_NE(err.find("6:1"), std::string::npos);
}

}  // namespace
}  // namespace sg::test
