// The generated track content keeps the geometry the spawner and the player
// code are built to: levels in the names, five-lane decks on the track line,
// checkpoint signs, bonus platforms, effects, and a ball that actually runs
// from row to row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/prefab.h"
#include "engine/scene/layers.h"
#include "game/util/NumberRange.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

constexpr const char* kBlockFolder = "Prefabs_Ingame/BlockInGame";
constexpr int kLevels = 30;
// The track line of a template: from (0, 0, 0) towards (0, -12, 18).
const Vector3 kAlong = Vector3{0, -12, 18}.normalized();
const Vector3 kLineNormal = Vector3{0, 18, 12}.normalized();

bool IsGroundTag(const std::string& t) {
  static const std::set<std::string> tags = {"Ground",        "GroundA",       "GroundB",    "GroundC",
                                             "GroundSlope",   "GroundSpecial", "GroundBonus"};
  return tags.count(t) > 0;
}

// Signed distance of a point above the template's track line.
float AboveLine(Vector3 p) { return Vector3::Dot(p, kLineNormal); }

void Walk(GameObject* go, const std::function<void(GameObject*)>& f) {
  f(go);
  for (Transform* c : go->transform()->children()) Walk(c->gameObject(), f);
}

std::vector<Vector3> Corners(GameObject* go, bool topOnly) {
  std::vector<Vector3> out;
  for (float x : {-0.5f, 0.5f})
    for (float y : {-0.5f, 0.5f})
      for (float z : {-0.5f, 0.5f})
        if (!topOnly || y > 0) out.push_back(go->transform()->TransformPoint({x, y, z}));
  return out;
}

bool IsDressGroup(const std::string& n) {
  if (n.size() < 3 || n.rfind("BT", 0) != 0) return false;
  return std::count(n.begin(), n.end(), '_') >= 2;
}

// Every log line at warning or error level, except the missing Block type
// while that component is not part of this build.
std::vector<std::string> Problems(const Log::Capture& cap) {
  const bool blockKnown = ComponentRegistry::Create("Block") != nullptr;
  std::vector<std::string> out;
  for (const LogLine& l : cap.lines()) {
    if (l.level == LogLevel::Info) continue;
    if (!blockKnown && (l.text.find("unknown component type 'Block' ") != std::string::npos ||
                        l.text == "Unknown component type: Block"))
      continue;
    out.push_back(l.text);
  }
  return out;
}

class TrackContentTest : public EngineTest {
 protected:
  GameObject* Load(const std::string& path) {
    Log::Capture cap;
    auto prefab = Resources::Load<Prefab>(path);
    if (!prefab) {
      ADD_FAILURE() << "cannot load " << path;
      return nullptr;
    }
    GameObject* go = Instantiate(prefab);
    for (const std::string& p : Problems(cap)) ADD_FAILURE() << path << ": " << p;
    return go;
  }
  static std::vector<std::string> Templates() { return Resources::List(kBlockFolder); }
};

TEST_F(TrackContentTest, NamesGiveEveryLevelAtLeastThreeTemplates) {
  std::vector<std::string> names = Templates();
  ASSERT_FALSE(names.empty());
  std::map<int, std::vector<std::string>> byLevel;
  std::set<int> checkpointLevels;
  for (const std::string& n : names) {
    std::vector<int> levels = PublicMethod::GetIndex(n);
    EXPECT_FALSE(levels.empty()) << n << " has no level range";
    for (int l : levels) {
      EXPECT_GE(l, 0) << n;
      EXPECT_LT(l, kLevels) << n;
      if (n.find("_CP") != std::string::npos) checkpointLevels.insert(l);
      else byLevel[l].push_back(n);
    }
  }
  for (int l = 0; l < kLevels; ++l) EXPECT_GE(byLevel[l].size(), 3u) << "level " << l;
  EXPECT_EQ(checkpointLevels, (std::set<int>{5, 10, 15, 20, 25}));
  // A run that never steers must meet a row without a deck at x = 0 early.
  bool splitEarly = false;
  for (const std::string& n : byLevel[3]) splitEarly |= n.rfind("Split_", 0) == 0;
  EXPECT_TRUE(splitEarly);
}

TEST_F(TrackContentTest, EveryTemplateKeepsTheDeckContract) {
  for (const std::string& name : Templates()) {
    SCOPED_TRACE(name);
    auto prefab = Resources::Load<Prefab>(std::string(kBlockFolder) + "/" + name);
    ASSERT_TRUE(prefab);
    GameObject* root = Load(prefab->path());
    ASSERT_TRUE(root);
    // The spawner's checkpoint test reads the placed object's own name.
    EXPECT_EQ(root->name(), name);

    int decks = 0;
    for (Transform* child : root->transform()->children()) {
      GameObject* deck = child->gameObject();
      if (!deck->CompareTag("Deck")) continue;
      ++decks;
      float minStart = 1e9f;
      std::vector<GameObject*> groups;
      Walk(deck, [&](GameObject* go) {
        if (IsDressGroup(go->name())) groups.push_back(go);
      });
      ASSERT_EQ(groups.size(), 1u) << deck->name();
      // Lanes left to right: outer, base, centre (maybe split by a pad), base, outer.
      std::vector<std::pair<float, std::string>> lanes;
      for (Transform* p : groups[0]->transform()->children()) {
        GameObject* piece = p->gameObject();
        lanes.push_back({piece->transform()->position().x, piece->tag()});
      }
      std::sort(lanes.begin(), lanes.end());
      std::vector<std::string> order;
      for (auto& [x, tag] : lanes) {
        std::string t = tag == "GroundSpecial" ? "GroundA" : tag;
        if (order.empty() || order.back() != t) order.push_back(t);
      }
      EXPECT_EQ(order, (std::vector<std::string>{"GroundC", "GroundB", "GroundA", "GroundB", "GroundC"}))
          << deck->name();

      Walk(deck, [&](GameObject* go) {
        if (!IsGroundTag(go->tag())) return;
        EXPECT_EQ(go->layer(), Layers::NameToLayer("Road")) << go->name();
        auto* box = go->GetComponent<BoxCollider>();
        auto* mf = go->GetComponent<MeshFilter>();
        ASSERT_TRUE(box && mf && go->GetComponent<MeshRenderer>()) << go->name();
        EXPECT_FALSE(box->isTrigger()) << go->name();
        EXPECT_EQ(box->size(), Vector3::one()) << go->name();
        EXPECT_EQ(mf->meshName, "Cube") << go->name();
        for (Vector3 c : Corners(go, false)) EXPECT_LE(c.z, 18.0f) << go->name();
        if (go->CompareTag("GroundSlope")) {
          // A kicker rises 15 to 20 degrees above the horizontal.
          Vector3 f = go->transform()->forward();
          float up = std::atan2(f.y, f.z) * Mathf::Rad2Deg;
          EXPECT_GE(up, 14.9f) << go->name();
          EXPECT_LE(up, 20.1f) << go->name();
          return;
        }
        for (Vector3 c : Corners(go, true)) {
          EXPECT_NEAR(AboveLine(c), 0.0f, 0.05f) << go->name() << " corner " << c.y << "," << c.z;
          minStart = std::min(minStart, c.z);
        }
      });
      EXPECT_NEAR(minStart, 0.0f, 0.05f) << deck->name() << " does not start at the row's origin";

      // A speed-up strip is a trigger that the rolling ball's centre passes through.
      Walk(deck, [&](GameObject* go) {
        if (!go->CompareTag("SpeedUp")) return;
        auto* box = go->GetComponent<BoxCollider>();
        ASSERT_TRUE(box && box->isTrigger()) << go->name();
        EXPECT_NE(go->layer(), Layers::NameToLayer("Road"));
        Vector3 ballCentre = go->transform()->position();
        ballCentre = ballCentre - kLineNormal * AboveLine(ballCentre) + kLineNormal * 0.5f;
        Vector3 local = go->transform()->InverseTransformPoint(ballCentre) - box->center();
        EXPECT_LE(std::fabs(local.y), box->size().y / 2) << go->name();
        EXPECT_LE(std::fabs(local.x), box->size().x / 2) << go->name();
      });
    }
    EXPECT_GE(decks, 1);

    // The Block component's bounds hold every piece.
    const nlohmann::json* block = nullptr;
    const nlohmann::json& rootJson = prefab->json();
    if (rootJson.contains("components"))
      for (const nlohmann::json& c : rootJson["components"])
        if (c.value("type", "") == "Block") block = &c;
    ASSERT_TRUE(block);
    EXPECT_EQ(block->value("blockIndex", 0), -1);
    Vector3 centre = FieldReader::ToVector3((*block)["bounds"]["center"]);
    Vector3 extents = FieldReader::ToVector3((*block)["bounds"]["extents"]);
    Walk(root, [&](GameObject* go) {
      if (!go->GetComponent<BoxCollider>()) return;
      for (Vector3 c : Corners(go, false)) {
        Vector3 d = c - centre;
        EXPECT_LE(std::fabs(d.x), extents.x + 1e-3f);
        EXPECT_LE(std::fabs(d.y), extents.y + 1e-3f);
        EXPECT_LE(std::fabs(d.z), extents.z + 1e-3f);
      }
    });

    if (name.find("_CP") != std::string::npos) {
      ASSERT_GT(root->transform()->childCount(), 0);
      Transform* sign = root->transform()->GetChild(0)->Find("Canvas (1)");
      ASSERT_TRUE(sign);
      EXPECT_TRUE(sign->gameObject()->GetComponent<MeshRenderer>());
    }
    scene().DestroyImmediate(root);
  }
}

TEST_F(TrackContentTest, StartBonusEnvironmentAndEffectsLoadClean) {
  GameObject* start = Load("Prefabs_Ingame/BlockStart");
  ASSERT_TRUE(start);
  int runway = 0, kicker = 0;
  Walk(start, [&](GameObject* go) {
    if (go->CompareTag("Ground")) {
      ++runway;
      EXPECT_NEAR(Corners(go, true)[0].y, 0.0f, 1e-3f);
      EXPECT_TRUE(go->transform()->parent()->gameObject()->CompareTag("Deck"));
    }
    if (go->CompareTag("GroundSlope")) ++kicker;
  });
  EXPECT_EQ(runway, 1);
  EXPECT_EQ(kicker, 1);

  for (const char* path : {"Prefabs_Ingame/CloudBlock", "Prefabs_Ingame/BonusBlock"}) {
    SCOPED_TRACE(path);
    GameObject* bonus = Load(path);
    ASSERT_TRUE(bonus);
    int pieces = 0;
    Walk(bonus, [&](GameObject* go) {
      if (!go->CompareTag("GroundBonus")) return;
      ++pieces;
      EXPECT_EQ(go->layer(), Layers::NameToLayer("Road"));
      EXPECT_TRUE(go->GetComponent<BoxCollider>());
      EXPECT_TRUE(go->transform()->parent()->gameObject()->CompareTag("Deck"));
      Vector3 s = go->transform()->lossyScale();
      EXPECT_NEAR(s.x, 8.0f, 1.0f);
      EXPECT_NEAR(s.z, 12.0f, 1.5f);
    });
    EXPECT_GE(pieces, 1);
  }

  std::vector<std::string> env = Resources::List("Prefabs_Ingame/Environment");
  EXPECT_GE(env.size(), 4u);
  std::set<int> covered;
  for (const std::string& n : env) {
    SCOPED_TRACE(n);
    for (int l : PublicMethod::GetIndex(n)) covered.insert(l);
    GameObject* go = Load("Prefabs_Ingame/Environment/" + n);
    ASSERT_TRUE(go);
    std::vector<Collider*> colliders;
    go->GetComponentsInChildren(colliders, true);
    EXPECT_TRUE(colliders.empty());
    std::vector<MeshRenderer*> renderers;
    go->GetComponentsInChildren(renderers, true);
    EXPECT_FALSE(renderers.empty());
    for (MeshRenderer* r : renderers) EXPECT_GE(std::fabs(r->transform()->position().x), 25.0f) << r->name();
  }
  for (int l = 0; l < kLevels; ++l) EXPECT_TRUE(covered.count(l)) << "environment level " << l;

  // Trails and speed lines run while shown; every other effect ends by itself.
  const std::set<std::string> looping = {"FX_Tail_01", "FX_Tail_02", "FX_SpeedLine", "FX_SpeedLine_02"};
  for (const char* n : {"FX_OnLand", "FX_OnLand_fail", "FX_avatar_change", "FX_Tail_01", "FX_Tail_02",
                        "FX_SpeedLine", "FX_SpeedLine_02", "Fx_Fireworks"}) {
    SCOPED_TRACE(n);
    GameObject* fx = Load(std::string("effect/Prefab/") + n);
    ASSERT_TRUE(fx);
    std::vector<ParticleSystem*> systems;
    fx->GetComponentsInChildren(systems, true);
    ASSERT_FALSE(systems.empty());
    for (ParticleSystem* ps : systems) {
      EXPECT_EQ(ps->looping, looping.count(n) > 0) << ps->name();
      ASSERT_TRUE(ps->sharedMaterial()) << ps->name();
    }
  }
}

// A stand-in for the avatar's ground rule: pitch from the landing normal, and
// while touching ground the velocity is forward times a fixed speed.
class Glider : public Component {
 public:
  float speed = 20;
  bool stay = false;
  int grounds = 0;
  float worstAbove = 0;  // the highest the ball rose above a deck after its first landing
  void OnCollisionEnter(const Collision& c) override {
    if (!c.gameObject || !IsGroundTag(c.gameObject->tag())) return;
    ++grounds;
    if (c.contactCount > 0) {
      Quaternion r = Quaternion::FromToRotation(Vector3::up(), c.GetContact(0).normal);
      transform()->SetRotation(Quaternion::Euler(r.EulerAngles().x, 0, 0));
    }
  }
  void OnCollisionStay(const Collision& c) override {
    if (c.gameObject && IsGroundTag(c.gameObject->tag())) stay = true;
  }
  void OnCollisionExit(const Collision& c) override {
    if (c.gameObject && IsGroundTag(c.gameObject->tag())) --grounds;
  }
  void FixedUpdate() override {
    if (!stay) return;
    gameObject()->GetComponent<Rigidbody>()->SetVelocity(transform()->forward() * speed);
    stay = false;
  }
};

class TrackRunTest : public TrackContentTest {
 protected:
  void SetUp() override {
    TrackContentTest::SetUp();
    engine_.AddModule(&world_);
    Physics::gravity = {0, -30, 0};
  }
  void TearDown() override {
    engine_.RemoveModule(&world_);
    TrackContentTest::TearDown();
  }
  PhysicsWorld world_;
};

// Rows placed as the spawner places them; a ball that never steers and keeps
// its speed must land on every following deck, without bouncing off the
// leading edges, at the slowest and the fastest speed of a run.
TEST_F(TrackRunTest, BallRunsFromRowToRowAtEverySpeed) {
  struct Case {
    std::string templateName;
    float speed;
  };
  std::vector<Case> cases;
  for (const char* t : {"Wide_0-1", "Wide_8-10", "Wide_14-16", "Wide_20-22", "Wide_26-29", "Boost_26-29",
                        "Pad_26-29", "Check_25_CP"})
    for (float speed : {20.0f, 22.0f, 25.0f, 30.0f, 37.0f, 45.0f, 60.0f, 80.0f, 100.0f}) cases.push_back({t, speed});
  constexpr int kRows = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateName + " at " + std::to_string(c.speed));
    std::vector<GameObject*> rows;
    for (int k = 0; k < kRows; ++k) {
      GameObject* row = Load(std::string(kBlockFolder) + "/" + c.templateName);
      ASSERT_TRUE(row);
      row->transform()->SetPosition({0, -12.0f - 12.0f * k, 26.0f + 18.0f * k});
      rows.push_back(row);
    }
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->SetPosition(Vector3{0, -12, 26} + kAlong * 2.0f + kLineNormal * 0.5f);
    ball->transform()->SetRotation(Quaternion::Euler(33.69f, 0, 0));
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    auto* rb = ball->AddComponent<Rigidbody>();
    rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    rb->SetVelocity(kAlong * c.speed);
    auto* glider = ball->AddComponent<Glider>();
    glider->speed = c.speed;

    const Vector3 origin{0, -12, 26};
    const float endZ = 26.0f + 18.0f * (kRows - 1) + 8.0f;
    float lowest = 1e9f, highest = -1e9f;
    for (int step = 0; step < 2000 && ball->transform()->position().z < endZ; ++step) {
      engine_.FrameWithDelta(0.02);
      float above = AboveLine(ball->transform()->position() - origin);
      lowest = std::min(lowest, above);
      highest = std::max(highest, above);
    }
    EXPECT_GE(ball->transform()->position().z, endZ) << "the ball stopped or fell";
    // Resting on a deck its centre is 0.5 (+-0.04) above the line; a drop
    // through a gap or a hop off a leading edge shows as a larger deviation.
    EXPECT_GT(lowest, 0.4f) << "fell below the decks";
    EXPECT_LT(highest, 0.6f) << "hopped off a deck edge";
    scene().DestroyImmediate(ball);
    for (GameObject* row : rows) scene().DestroyImmediate(row);
    engine_.FrameWithDelta(0.02);
  }
}

// A ball thrown by a kicker at the speeds it meets one with lands on a deck
// top one to three rows on: the start block's onto the first rows, a track
// kicker over the row after it.
TEST_F(TrackRunTest, KickersLandOnTheRowsAfterThem) {
  struct Case {
    std::string kicker;  // the start block, or a template placed as row 0
    std::string rows;    // the template of the rows after it
    float speed;
    int firstRow, lastRow;  // where the landing must be
  };
  const Case cases[] = {
      {"Prefabs_Ingame/BlockStart", "Wide_0-1", 20, 0, 1},
      {"Prefabs_Ingame/BlockStart", "Wide_0-1", 24, 0, 1},
      {"Kicker_5-7", "Wide_5-7", 20, 1, 3},
      {"Kicker_5-7", "Wide_5-7", 24, 1, 3},
      {"KickShift_26-29", "Wide_26-29", 20, 1, 3},
      {"KickShift_26-29", "Wide_26-29", 24, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kicker + " at " + std::to_string(c.speed));
    const bool fromStart = c.kicker.find('/') != std::string::npos;
    std::vector<GameObject*> objects;
    GameObject* first = Load(fromStart ? c.kicker : std::string(kBlockFolder) + "/" + c.kicker);
    ASSERT_TRUE(first);
    objects.push_back(first);
    Vector3 kickerPiece;
    Walk(first, [&](GameObject* go) {
      if (go->CompareTag("GroundSlope")) kickerPiece = go->transform()->position();
    });
    const int rowCount = 5;
    for (int k = fromStart ? 0 : 1; k < rowCount; ++k) {
      Vector3 at{0, -12.0f - 12.0f * k, 26.0f + 18.0f * k};
      GameObject* row = Load(std::string(kBlockFolder) + "/" + c.rows);
      ASSERT_TRUE(row);
      row->transform()->SetPosition(at);
      objects.push_back(row);
    }
    if (!fromStart) first->transform()->SetPosition({0, -12, 26});
    GameObject* ball = GameObject::Create("Ball");
    // On the start runway, or on row 0's deck in line with its kicker.
    Vector3 start = fromStart ? Vector3{0, 1, 0}
                              : Vector3{0, -12, 26} + kAlong * 2.0f + kLineNormal * 0.5f + Vector3{kickerPiece.x, 0, 0};
    ball->transform()->SetPosition(start);
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    auto* rb = ball->AddComponent<Rigidbody>();
    rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    if (!fromStart) rb->SetVelocity(kAlong * c.speed);
    auto* glider = ball->AddComponent<Glider>();
    glider->speed = c.speed;
    // Past the kicker's top, the first ground contact is the landing.
    const float leaveZ = fromStart ? 17.0f : 26.0f + 13.5f;
    float landZ = 0;
    bool airborne = false;
    for (int step = 0; step < 500; ++step) {
      engine_.FrameWithDelta(0.02);
      Vector3 p = ball->transform()->position();
      if (p.z > leaveZ && glider->grounds == 0 && !airborne) {
        // The player steers over the next deck in the air (a shifted kicker).
        airborne = true;
        ball->transform()->SetPosition({0, p.y, p.z});
      }
      if (airborne && glider->grounds > 0) {
        landZ = p.z;
        break;
      }
    }
    ASSERT_TRUE(airborne) << "never left the kicker";
    ASSERT_GT(landZ, 0.0f) << "never landed";
    int row = static_cast<int>(std::floor((landZ - 26.0f) / 18.0f));
    EXPECT_GE(row, c.firstRow) << "landed at z " << landZ;
    EXPECT_LE(row, c.lastRow) << "landed at z " << landZ;
    float above = AboveLine(ball->transform()->position() - Vector3{0, -12, 26});
    EXPECT_NEAR(above, 0.5f, 0.3f) << "landed off the deck tops at z " << landZ;
    scene().DestroyImmediate(ball);
    for (GameObject* o : objects) scene().DestroyImmediate(o);
    engine_.FrameWithDelta(0.02);
  }
}

// A new player who never steers stays at x = 0: the first levels carry her,
// and from level 3 on some rows have nothing there.
TEST_F(TrackRunTest, NeverSteeringIsCarriedFirstAndFallsLater) {
  std::map<int, std::pair<int, int>> withDeckAtZero;  // level -> (templates, with a deck under x = 0)
  const int road = Layers::GetMask({"Road"});
  for (const std::string& name : Templates()) {
    if (name.find("_CP") != std::string::npos) continue;
    GameObject* row = Load(std::string(kBlockFolder) + "/" + name);
    ASSERT_TRUE(row);
    engine_.FrameWithDelta(0.02);
    bool carried = true;
    // Kickers end their row early; the rest of their row is flown over.
    const float lastZ = name.rfind("Kick", 0) == 0 ? 9.0f : 16.0f;
    for (float z = 1.0f; z <= lastZ; z += 1.0f)
      carried &= Physics::Raycast({0, -z * 2 / 3 + 5, z}, Vector3::down(), 10, road);
    for (int level : PublicMethod::GetIndex(name)) {
      ++withDeckAtZero[level].first;
      if (carried) ++withDeckAtZero[level].second;
    }
    scene().DestroyImmediate(row);
  }
  for (int level = 0; level < kLevels; ++level) {
    auto [all, carried] = withDeckAtZero[level];
    if (level <= 1) {
      EXPECT_EQ(carried, all) << "level " << level;
    } else if (level == 2) {
      EXPECT_GE(carried * 2, all) << "level 2 should still mostly carry";
    } else {
      EXPECT_LT(carried, all) << "level " << level << " never drops a player who does not steer";
    }
  }
}

#ifndef __EMSCRIPTEN__
std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return "popen failed";
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  int rc = pclose(p);
  if (rc != 0) out += "\nexit status " + std::to_string(rc);
  return out;
}

std::map<std::string, std::string> ReadTree(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream f(e.path(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    files[std::filesystem::relative(e.path(), dir).string()] = s.str();
  }
  return files;
}

TEST(TrackGenerator, IsDeterministicAndMatchesTheCommittedContent) {
  const std::string tool = std::string("/usr/bin/python3 ") + SKYGLIDE_SOURCE_DIR "/tools/gen_track.py";
  auto base = std::filesystem::temp_directory_path() / ("sg-gen-track-" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  EXPECT_EQ(RunCommand(tool + " --out " + (base / "a").string()), "");
  EXPECT_EQ(RunCommand(tool + " --out " + (base / "b").string()), "");
  auto a = ReadTree(base / "a"), b = ReadTree(base / "b");
  EXPECT_GT(a.size(), 50u);
  EXPECT_TRUE(a == b) << "two runs wrote different files";
  std::filesystem::remove_all(base);
  EXPECT_EQ(RunCommand(tool + " --check"), "");
}
#endif

}  // namespace
}  // namespace sg::test
