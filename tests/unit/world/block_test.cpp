/*
 * Checks how track blocks are dressed with materials, how the deck above a piece and the nearest
 * ground ahead are found, and how blocks are laid one behind another. Each test builds a small
 * tree of tagged objects by hand and calls the functions on it directly, without running frames.
 * The dressing tests compare material paths and texture tiling, since a dressed piece carries its
 * own instance of one of three shared materials. Dressing the same block again must reuse those
 * instances, as pooled blocks are placed many times.
 */
#include "game/world/Block.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/resources/prefab.h"
#include "engine/scene/scene.h"
#include "game/world/BlockDressing.h"
#include "support/alloc_counter.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

class BlockTest : public EngineTest {
 protected:
  // The path serves as the material's identity, so that MaterialOf can later tell which one a
  // piece carries.
  static std::shared_ptr<Material> NamedMaterial(const std::string& path) {
    auto m = std::make_shared<Material>();
    m->SetPath(path);
    return m;
  }
  static GameObject* Node(const std::string& name, Transform* parent, const std::string& tag = "Untagged",
                          Vector3 scale = Vector3::one(), bool renderer = true) {
    GameObject* go = GameObject::Create(name, parent ? parent : nullptr);
    go->SetTag(tag);
    go->transform()->SetLocalScale(scale);
    // Each node starts with the "Authored" material; a piece that still shows it afterwards was
    // left alone by the dressing.
    if (renderer) go->AddComponent<MeshRenderer>()->SetSharedMaterial(NamedMaterial("Materials/Authored"));
    return go;
  }
  // Gives an empty text when there is no renderer or no material. A path ending in " (Instance)"
  // means that the piece has its own copy and not the shared material.
  static std::string MaterialOf(GameObject* go) {
    auto* r = go->GetComponent<Renderer>();
    return r && r->sharedMaterial() ? r->sharedMaterial()->path() : "";
  }
  // Needs a renderer with a material, so it must not be called on a node made without one.
  static Vector2 TilingOf(GameObject* go) {
    return go->GetComponent<Renderer>()->sharedMaterial()->GetTextureScale("_MainTex");
  }

  std::shared_ptr<Material> base = NamedMaterial("Materials/BlockBase");
  std::shared_ptr<Material> center = NamedMaterial("Materials/BlockCenter");
  std::shared_ptr<Material> outer = NamedMaterial("Materials/BlockOuter");
};

// A group is dressed when its name starts with "BT" and splits at the underscores into three
// pieces. The table also covers which groups are visited at all: BT_M_2 is reached below the
// undressed BT_L, but BT_S_3 is not reached below "BT".
TEST_F(BlockTest, OnlyBtGroupsWithThreePiecesAreDressed) {
  const Vector3 scale(4, 1, 6);
  GameObject* block = Node("Block_3-5", nullptr, "Deck", Vector3::one(), false);
  struct Case {
    const char* group;
    const char* parent;  // "" = the block itself
    bool dressed;
  };
  const Case cases[] = {
      {"BT_L_1", "", true},    {"BT__", "", true},        // empty pieces still count
      {"BT_L", "", false},                                // two pieces
      {"bt_l_1", "", false},                              // case matters
      {"XBT_L_1", "", false},  {"BT_M_2", "BT_L", true},  // below a group that is not dressed: still visited
      {"BT_S_3", "BT", false},                            // below a name of two characters: not visited
  };
  std::map<std::string, GameObject*> groups;
  groups[""] = block;
  // A placeholder that the table's own BT_L row fills in; that row has to stay ahead of BT_M_2, or
  // the ASSERT on the parent fails.
  groups["BT_L"] = nullptr;
  // Parents first, in table order.
  GameObject* shortName = Node("BT", block->transform(), "Untagged", Vector3::one(), false);
  groups["BT"] = shortName;
  for (const Case& c : cases) {
    GameObject* parent = groups[c.parent];
    ASSERT_NE(parent, nullptr) << c.group;
    GameObject* g = Node(c.group, parent->transform(), "Untagged", Vector3::one(), false);
    groups[c.group] = g;
    // Each group gets one GroundA piece, which turns to the center material exactly when its group
    // is dressed.
    Node("A", g->transform(), "GroundA", scale);
  }
  MakeBlockItem(block->transform(), 3, base, center, outer);
  for (const Case& c : cases) {
    GameObject* piece = groups[c.group]->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(MaterialOf(piece), c.dressed ? "Materials/BlockCenter (Instance)" : "Materials/Authored") << c.group;
  }
}

// The tag picks the material, and the scale sets the tiling: a GroundB piece of scale (4, 1, 6) is
// tiled 4 by 6, while GroundA and GroundC take only the depth and become 1 by 6. GroundSlope is
// not touched at all.
TEST_F(BlockTest, GroundPiecesGetTheirMaterialTiledFromTheirScale) {
  GameObject* block = Node("Block_1", nullptr, "Deck", Vector3::one(), false);
  GameObject* group = Node("BT_Deck_1", block->transform(), "GroundA", Vector3(2, 1, 3));  // itself included
  struct Case {
    const char* tag;
    Vector3 scale;
    const char* material;
    Vector2 tiling;
  };
  const Case cases[] = {
      {"GroundA", {4, 1, 6}, "Materials/BlockCenter (Instance)", {1, 6}},
      {"GroundB", {4, 1, 6}, "Materials/BlockBase (Instance)", {4, 6}},
      {"GroundC", {4, 1, 6}, "Materials/BlockOuter (Instance)", {1, 6}},
      {"GroundSlope", {4, 1, 6}, "Materials/Authored", {1, 1}},
  };
  std::vector<GameObject*> pieces;
  for (const Case& c : cases) pieces.push_back(Node(c.tag, group->transform(), c.tag, c.scale));
  // Tagged as ground but without a renderer: the dressing has to pass over it and must not add
  // one.
  GameObject* bare = Node("NoRenderer", group->transform(), "GroundB", Vector3(4, 1, 6), false);

  MakeBlockItem(block->transform(), 1, base, center, outer);
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(MaterialOf(pieces[i]), cases[i].material) << cases[i].tag;
    EXPECT_EQ(TilingOf(pieces[i]), cases[i].tiling) << cases[i].tag;
  }
  EXPECT_EQ(MaterialOf(group), "Materials/BlockCenter (Instance)");
  // The group carries a ground tag itself, so it is dressed like its pieces, with the 3 of its own
  // depth.
  EXPECT_EQ(TilingOf(group), Vector2(1, 3));
  EXPECT_EQ(bare->GetComponent<Renderer>(), nullptr);
  // The shared materials keep their own tiling; a second dressing gives the same result.
  EXPECT_EQ(base->GetTextureScale("_MainTex"), Vector2(1, 1));
  // Dressed again (a pooled block placed again): the own copies are refilled,
  // edits made meanwhile are undone, and nothing is allocated.
  Material* own = pieces[1]->GetComponent<Renderer>()->material();
  own->SetColor(Color(1, 0, 0, 1));
  own->SetTextureScale("_MainTex", Vector2(9, 9));
  // Taken right before the call, so that only allocations made by the dressing itself are counted.
  std::size_t before = AllocCount();
  MakeBlockItem(block->transform(), 2, base, center, outer);
#ifndef __EMSCRIPTEN__
  // wasm32's short-string buffer is too small for the property names; natively none allocate.
  EXPECT_EQ(AllocCount() - before, 0u);
#else
  (void)before;
#endif
  EXPECT_EQ(pieces[1]->GetComponent<Renderer>()->material(), own);
  EXPECT_EQ(TilingOf(pieces[1]), Vector2(4, 6));
  EXPECT_EQ(own->color(), base->color());
  MakeBlockItem(nullptr, 1, base, center, outer);  // nothing
  // A missing material leaves the piece as it is.
  GameObject* other = Node("BT_Other_1", nullptr, "GroundC", Vector3(1, 1, 2));
  MakeBlockItem(other->transform(), 1, base, center, nullptr);
  EXPECT_EQ(MaterialOf(other), "Materials/Authored");
}

// The search begins at the given transform itself, so a deck is its own answer, and it stops at
// the first deck going up: the piece belongs to Inner and not to the outer Deck. With no deck on
// the way up, or from null, the result is null.
TEST_F(BlockTest, FindDeckRootWalksUpToTheNearestDeck) {
  GameObject* block = Node("Block_1", nullptr, "Block", Vector3::one(), false);
  GameObject* deck = Node("Deck", block->transform(), "Deck", Vector3::one(), false);
  GameObject* inner = Node("Inner", deck->transform(), "Deck", Vector3::one(), false);
  GameObject* piece = Node("Piece", inner->transform(), "GroundA", Vector3::one(), false);
  GameObject* loose = Node("Loose", block->transform(), "GroundB", Vector3::one(), false);
  struct Case {
    Transform* from;
    Transform* deck;
  };
  for (const Case& c : {Case{piece->transform(), inner->transform()}, Case{inner->transform(), inner->transform()},
                        Case{deck->transform(), deck->transform()}, Case{loose->transform(), nullptr},
                        Case{block->transform(), nullptr}, Case{nullptr, nullptr}}) {
    EXPECT_EQ(Block::FindDeckRoot(c.from), c.deck) << (c.from ? c.from->name() : "null");
  }
}

TEST_F(BlockTest, NearestGroundIgnoresPiecesBelowTheMinimumAndPrefersTheCentre) {
  // All pieces share the same x and y, so that only z, the tag and the active state can decide.
  auto piece = [](const char* name, const char* tag, float z, Transform* parent = nullptr) {
    GameObject* go = GameObject::Create(name, parent);
    go->SetTag(tag);
    go->transform()->SetPosition(Vector3(3, -40, z));
    return go;
  };
  EXPECT_EQ(FindNearestGround(100), nullptr);
  piece("near", "GroundA", 99.5f);
  piece("behind", "GroundB", 20);
  // Both pieces lie before z 100, the nearer one by only half a unit, and neither may be returned
  // as a substitute.
  EXPECT_EQ(FindNearestGround(100), nullptr);

  GameObject* row = GameObject::Create("row");
  piece("base", "GroundB", 120, row->transform());
  // At equal distance GroundA wins over GroundB, even though the base piece comes first in the
  // scene.
  GameObject* centre = piece("centre", "GroundA", 120, row->transform());  // same z, found later in the scene
  piece("outer", "GroundC", 130);
  // This one and the slope lie nearer than the centre piece, but their tags don't count as ground
  // here.
  piece("plain", "Ground", 101);
  piece("slope", "GroundSlope", 100);
  GameObject* hidden = piece("hidden", "GroundA", 105);
  hidden->SetActive(false);
  GameObject* parked = GameObject::Create("pool");
  piece("parked", "GroundC", 110, parked->transform());
  // The piece below stays active itself; it must still be ignored because its parent is switched
  // off.
  parked->SetActive(false);
  EXPECT_EQ(FindNearestGround(100), centre->transform());

  GameObject* exact = piece("exact", "GroundC", 100);
  // The minimum itself is included: a piece at exactly 100 is found for 100, and being nearer it
  // beats the centre piece at 120 whatever its tag.
  EXPECT_EQ(FindNearestGround(100), exact->transform());
  // From 125 onwards only the outer piece at 130 is left.
  EXPECT_EQ(FindNearestGround(125)->name(), "outer");
}

// FitPosition places a block by its bounds against the previous sibling, so the blocks have to be
// fitted in order: the second reads where the first has ended up. Only y and z change; x keeps its
// value of 7.
TEST_F(BlockTest, FitPositionLaysBlocksEndToEnd) {
  GameObject* track = GameObject::Create("track");
  auto add = [&](const char* name, Vector3 center, Vector3 extents) {
    GameObject* go = GameObject::Create(name, track->transform());
    go->transform()->SetPosition(Vector3(7, 50, 50));
    auto* b = go->AddComponent<Block>();
    b->bounds = {center, extents};
    return b;
  };
  Block* first = add("first", Vector3(0, 1, 2), Vector3(5, 1, 3));
  Block* second = add("second", Vector3(0, 0, 1), Vector3(4, 2, 2));
  GameObject* gap = GameObject::Create("gap", track->transform());
  gap->transform()->SetPosition(Vector3(1, 1, 1));
  Block* afterGap = add("afterGap", Vector3(), Vector3(1, 1, 1));
  EXPECT_EQ(first->blockIndex, -1);

  first->FitPosition();
  // The bounds are relative to the block: the top is 1 + 1 = 2 above its origin, so y is -2, and
  // the front is 2 - 3 = -1, so z is 1.
  EXPECT_EQ(first->transform()->position(), Vector3(7, -2, 1));  // top at 0, front at 0
  // Its top, 0 + 2 above the origin, meets the first block's bottom at -2, so y is -4; its front,
  // 1 - 2 = -1, meets the first block's end at 6, so z is 7.
  second->FitPosition();
  // First block spans z 0..6 and y -2..0.
  EXPECT_EQ(second->transform()->position(), Vector3(7, -4, 7));
  afterGap->FitPosition();
  // With nothing to measure against, the block stays where it was put and doesn't look further
  // back to the second one.
  EXPECT_EQ(afterGap->transform()->position(), Vector3(7, 50, 50)) << "previous sibling has no Block";
}

// The bounds arrive as plain arrays of three numbers for center and extents. They have to survive
// both ways of making a block, from the loaded prefab and by copying a live object, because
// FitPosition relies on them.
TEST_F(BlockTest, BlockFieldsComeFromThePrefab) {
  auto prefab = Prefab::FromJson(nlohmann::json::parse(R"({"name": "Block_2",
      "components": [{"type": "Block", "blockIndex": 4, "bounds": {"center": [0, -1, 9], "extents": [6, 1, 9]}}]})"),
                                 "Prefabs_Ingame/Block_2");
  GameObject* go = Instantiate(prefab);
  ASSERT_NE(go, nullptr);
  auto* b = go->GetComponent<Block>();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->blockIndex, 4);
  EXPECT_EQ(b->bounds.center, Vector3(0, -1, 9));
  EXPECT_EQ(b->bounds.extents, Vector3(6, 1, 9));
  GameObject* copy = Instantiate(go);
  EXPECT_EQ(copy->GetComponent<Block>()->bounds.extents, Vector3(6, 1, 9));
}

}  // namespace
}  // namespace sg::test
