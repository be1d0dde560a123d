/*
 * Checks how visible renderers are gathered into instanced draws. Collect sorts them into opaque
 * and transparent batches; a batch names its mesh, texture and program and points to a range,
 * first and count, in one instance array shared by the batches. What differs between pieces, such
 * as matrix, colour, tiling and emission, sits in the instance and must not split an opaque draw.
 * Blended pieces may share a draw only where that keeps them in order from far to near. Batches
 * are looked up again after each Collect, since it rebuilds them.
 */
#include "engine/render/mesh_batches.h"

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

class MeshBatchesTest : public EngineTest {
 protected:
  // Prepares the camera that Collect needs and one material with a colour, an emission and a
  // texture, so that the tests can trace each of them into the batches.
  void SetUp() override {
    EngineTest::SetUp();
    camera = GameObject::Create("cam")->AddComponent<Camera>();
    deck = std::make_shared<Material>();
    deck->SetColor("_Color", {0.9f, 0.95f, 1, 1});
    deck->SetColor("_EmissionColor", {0.03f, 0.04f, 0.06f, 1});
    deck->SetTexture("_MainTex", Texture2D::FromPixels(1, 1, {10, 20, 30, 255}));
  }

  // A block piece as the track places them: its own copy of the material, its own tiling.
  MeshRenderer* Piece(const std::string& name, Vector3 pos, Vector3 scale, const std::shared_ptr<Mesh>& mesh,
                      const std::shared_ptr<Material>& shared) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(pos);
    go->transform()->SetLocalScale(scale);
    go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(shared);
    // Asking for material() gives the piece its own copy. This has to follow SetSharedMaterial,
    // which would drop the copy together with its tiling.
    r->material()->SetTextureScale("_MainTex", {scale.x, scale.z});
    return r;
  }

  // Finds the instance of a batch by its position, because the order within a batch is not
  // assumed. It searches just the batch's own range; elements 12 to 14 of the matrix are the
  // translation. Exact comparison works because the positions used are small whole numbers. If
  // nothing matches it reports a failure and returns the batch's first instance, so the batch must
  // not be empty.
  const MeshInstance& InstanceOf(const MeshBatches& b, const MeshBatch& batch, Vector3 pos) {
    for (uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
      const MeshInstance& in = b.instances()[i];
      if (in.model[12] == pos.x && in.model[13] == pos.y && in.model[14] == pos.z) return in;
    }
    ADD_FAILURE() << "no instance at " << pos.x << " " << pos.y << " " << pos.z;
    return b.instances()[batch.first];
  }

  Camera* camera = nullptr;
  std::shared_ptr<Material> deck;
};

// 80 pieces with 80 separate material copies have to end up in two draws, so grouping cannot go by
// material object, colour or tiling.
TEST_F(MeshBatchesTest, ManyCopiesOfOneKindAreOneDrawAndEachKeepsItsOwnLook) {
  auto cube = Mesh::Cube(), gem = Mesh::Sphere(8, 6);
  auto gold = std::make_shared<Material>();
  gold->SetColor("_Color", {1, 0.8f, 0.18f, 1});
  std::vector<MeshRenderer*> pieces;
  // Blocks and gems in the order a track spawns them: interleaved.
  for (int i = 0; i < 40; ++i) {
    // Piece i sits at (0, -i, 4i), and its width runs through 3, 4, 5. That gives each deck a
    // position to be found by, and neighbours a different tiling.
    pieces.push_back(Piece("deck", {0, -1.0f * i, 4.0f * i}, {3.0f + i % 3, 0.5f, 4}, cube, deck));
    Piece("gem", {0, 1.0f - i, 4.0f * i + 2}, {0.5f, 0.5f, 0.5f}, gem, gold);
  }
  MeshBatches b;
  b.Collect(*camera);
  ASSERT_EQ(b.opaque().size(), 2u) << "one draw for the decks, one for the gems";
  EXPECT_TRUE(b.transparent().empty());
  for (const MeshBatch& batch : b.opaque()) {
    EXPECT_EQ(batch.count, 40u);
    EXPECT_EQ(batch.program, EMeshProgram::Standard);
  }
  // Which of the two draws comes first is left open, so the deck batch is picked by its mesh.
  const MeshBatch& decks = b.opaque()[0].mesh->get() == cube.get() ? b.opaque()[0] : b.opaque()[1];
  ASSERT_NE(decks.texture, nullptr);
  EXPECT_EQ(decks.texture->get(), deck->GetTexture("_MainTex").get());
  const MeshInstance& d5 = InstanceOf(b, decks, {0, -5, 20});
  // For i = 5 the width is 3 + 5 % 3 = 5 and the depth 4, and Piece uses these two as the tiling.
  EXPECT_FLOAT_EQ(d5.st[0], 5.0f) << "each piece keeps its own tiling";
  EXPECT_FLOAT_EQ(d5.st[1], 4.0f);
  EXPECT_FLOAT_EQ(d5.emission[2], 0.06f);

  // One piece changes colour and moves: only its instance shows it, from the next collection on.
  pieces[7]->material()->SetColor("_Color", Color::red());
  // Piece 7 started at (0, -7, 28); the changed x makes sure that the lookup finds the new matrix
  // and not an old one.
  pieces[7]->transform()->SetPosition({2, -7, 28});
  b.Collect(*camera);
  ASSERT_EQ(b.opaque().size(), 2u) << "a changed colour does not split the draw";
  const MeshBatch& again = b.opaque()[0].mesh->get() == cube.get() ? b.opaque()[0] : b.opaque()[1];
  const MeshInstance& moved = InstanceOf(b, again, {2, -7, 28});
  EXPECT_EQ((Color{moved.color[0], moved.color[1], moved.color[2], moved.color[3]}), Color::red());
  // Piece 6, the neighbour, still has the deck colour with red 0.9.
  const MeshInstance& other = InstanceOf(b, again, {0, -6, 24});
  EXPECT_FLOAT_EQ(other.color[0], 0.9f) << "the shared material and the other copies are untouched";

  // A piece made inactive leaves the draw.
  pieces[3]->gameObject()->SetActive(false);
  b.Collect(*camera);
  // Adds up the deck instances over the batches, so the result does not depend on how many draws
  // they form: 40 less the inactive one.
  uint32_t decksNow = 0;
  for (const MeshBatch& batch : b.opaque())
    if (batch.mesh->get() == cube.get()) decksNow += batch.count;
  EXPECT_EQ(decksNow, 39u);
}

// The pieces are created at depths 30, 10, 20 and 5, so creation order would be wrong. Sorted, the
// quads at 30 and 20 are neighbours and can merge. The quad at 5 has the same mesh but must stay
// apart, or it would be drawn before the cube at 10.
TEST_F(MeshBatchesTest, BlendedDrawsKeepTheirBackToFrontOrder) {
  auto quad = Mesh::Quad(), cube = Mesh::Cube();
  auto glass = std::make_shared<Material>();
  // A queue of 3000 makes Collect treat the pieces as blended.
  glass->SetRenderQueue(3000);
  glass->SetColor("_Color", {1, 1, 1, 0.5f});
  // Far to near along the view: quad, quad, cube, quad. The two far quads may share a draw;
  // the near quad must come after the cube.
  Piece("q1", {0, 0, 30}, {1, 1, 1}, quad, glass);
  Piece("c", {0, 0, 10}, {1, 1, 1}, cube, glass);
  Piece("q2", {0, 0, 20}, {1, 1, 1}, quad, glass);
  Piece("q3", {0, 0, 5}, {1, 1, 1}, quad, glass);
  MeshBatches b;
  b.Collect(*camera);
  EXPECT_TRUE(b.opaque().empty());
  ASSERT_EQ(b.transparent().size(), 3u);
  const Mesh* order[] = {quad.get(), cube.get(), quad.get()};
  const uint32_t counts[] = {2, 1, 1};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(b.transparent()[i].mesh->get(), order[i]) << i;
    EXPECT_EQ(b.transparent()[i].count, counts[i]) << i;
  }
  const MeshBatch& far = b.transparent()[0];
  // Element 14 is z. Instances of one draw are drawn in array order, so the sorting has to hold
  // inside the range too.
  EXPECT_FLOAT_EQ(b.instances()[far.first].model[14], 30.0f) << "the farthest first within a draw too";
  EXPECT_FLOAT_EQ(b.instances()[far.first + 1].model[14], 20.0f);
}

// Compares NormalMatrix with the full inverse transpose. With one scale s on all axes the result
// is just the matrix divided by s * s, so no inverse is needed; for s = 2.5 that is a factor of
// 0.16. Stretched matrices do need it, hence the cases of both sorts.
TEST_F(MeshBatchesTest, NormalMatrixIsTheInverseTransposeWithOrWithoutAnInverse) {
  struct Case {
    const char* what;
    Vector3 euler, scale;
  } cases[] = {
      {"identity", {0, 0, 0}, {1, 1, 1}},
      {"turned, one scale", {30, 45, 10}, {2.5f, 2.5f, 2.5f}},
      {"turned, one small scale", {0, 90, 0}, {0.05f, 0.05f, 0.05f}},
      {"a deck: stretched", {12, 0, 0}, {4, 0.5f, 6}},
      {"stretched and turned", {30, 45, 10}, {1, 3, 0.25f}},
  };
  for (const Case& c : cases) {
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(c.euler.x, c.euler.y, c.euler.z), c.scale);
    Matrix4x4 want = m.inverse().transpose();
    float got[9];
    NormalMatrix(m, got);
    // Only the upper 3 by 3 part is compared. After the transpose the translation ends up in the
    // fourth row, outside this loop.
    for (int col = 0; col < 3; ++col)
      for (int row = 0; row < 3; ++row) {
        float w = want.m[col][row];
        // The allowed error grows with the value: at scale 0.05 entries reach 20, where a fixed
        // 1e-5 would be tight for floats.
        EXPECT_NEAR(got[col * 3 + row], w, 1e-5f * std::max(1.0f, std::fabs(w)))
            << c.what << " [" << col << "][" << row << "]";
      }
  }
}

}  // namespace
}  // namespace sg::test
