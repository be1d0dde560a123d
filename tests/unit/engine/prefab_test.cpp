/*
 * Writes prefab JSON into a temporary content folder, loads it through Resources and checks the
 * objects that Instantiate builds from it; the last test does the same kind of round trip for
 * PlayerPrefs. Gadget is the probe: its ReadFields takes the values from the JSON, and the tests
 * then inspect its members. Log::Capture collects messages, so it has to be alive before the call
 * whose reports are checked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/app/prefs.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/prefab.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

enum class EKind { Small = 0, Large = 1 };

class Gadget : public Component {
 public:
  // The defaults differ from what the test files hold, so a kept default can be told from a value
  // that was read: speed stays 1.5 when the file says "fast", count stays 2 when the key is
  // absent.
  float speed = 1.5f;
  int count = 2;
  std::string label = "none";
  Color tint = Color::white();
  EKind kind = EKind::Small;
  Ref<GameObject> target;
  Ref<Gadget> peer;
  std::vector<Ref<GameObject>> items;
  // Set once in Awake, which shows whether references were already filled in by then; checking
  // target after Instantiate could not tell that.
  bool targetSeenInAwake = false;

  // The strings are the JSON keys. A key with no matching Field call, such as "colour" in the bad
  // prefab, ends up as an unknown field warning.
  void ReadFields(FieldReader& r) override {
    r.Field("speed", speed);
    r.Field("count", count);
    r.Field("label", label);
    r.Field("tint", tint);
    // Enums are stored by name, so the table decides which spellings are accepted: "Large" gives
    // EKind::Large.
    r.Field("kind", kind, {{"Small", EKind::Small}, {"Large", EKind::Large}});
    r.Field("target", target);
    r.Field("peer", peer);
    r.Field("items", items);
  }
  void Awake() override { targetSeenInAwake = static_cast<bool>(target); }
};
SG_REGISTER_COMPONENT(Gadget);

class PrefabTest : public EngineTest {
 protected:
  // The process id in the folder name keeps test processes running at the same time out of each
  // other's files. It also sets root_, which Write and TearDown depend on.
  std::string contentDir() override {
    root_ = std::filesystem::temp_directory_path() / ("sg-content-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "Prefabs");
    return root_.string();
  }
  // The base teardown goes first, while the content folder still exists.
  void TearDown() override {
    EngineTest::TearDown();
    std::filesystem::remove_all(root_);
  }
  // Clearing the cache makes the next Load read the new text instead of returning an object built
  // from an earlier file.
  void Write(const std::string& resourcePath, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // cache is cleared.
    std::ofstream(root_ / (resourcePath + ".json")) << text;
    Resources::ClearCache();
  }
  std::filesystem::path root_;
};

// A "ref" is a path from the prefab's root: "Body/Head" goes down two levels and "" is the root
// itself. Only Body's Gadget sets count, so reading 9 through peer proves which Gadget was found.
const char* kRig = R"({
  "name": "Rig", "tag": "Block", "layer": "Road",
  "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2},
  "components": [
    {"type": "Gadget", "speed": 4.25, "label": "rig", "tint": "#FF800040", "kind": "Large",
     "target": {"ref": "Body/Head"}, "peer": {"ref": "Body"}, "items": [{"ref": ""}, {"ref": "Body"}]}
  ],
  "children": [
    {"name": "Body", "active": false, "components": [{"type": "Gadget", "count": 9}],
     "children": [{"name": "Head"}]}
  ]
})";

TEST_F(PrefabTest, FieldsAndReferencesResolveWithinEachInstance) {
  Write("Prefabs/Rig", kRig);
  auto prefab = Resources::Load<Prefab>("Prefabs/Rig");
  ASSERT_TRUE(prefab);
  // Two instances are needed to show that references are not shared between them; the target
  // comparison at the end relies on it.
  GameObject* a = Instantiate(prefab);
  GameObject* b = Instantiate(prefab);
  ASSERT_TRUE(a && b);
  auto* g = a->GetComponent<Gadget>();
  ASSERT_NE(g, nullptr);
  EXPECT_FLOAT_EQ(g->speed, 4.25f);
  EXPECT_EQ(g->count, 2);  // not in the prefab: default kept
  EXPECT_EQ(g->label, "rig");
  EXPECT_EQ(g->kind, EKind::Large);
  // The colour text is read as RRGGBBAA: in "#FF800040" green is 0x80 = 128 and alpha is 0x40 =
  // 64, each divided by 255.
  EXPECT_NEAR(g->tint.g, 128 / 255.0f, 1e-6);
  EXPECT_NEAR(g->tint.a, 64 / 255.0f, 1e-6);
  EXPECT_EQ(a->tag(), "Block");
  EXPECT_EQ(a->layer(), 8);
  EXPECT_FLOAT_EQ(a->transform()->localScale().y, 2.0f);
  // References point into their own instance.
  Transform* head = a->transform()->Find("Body/Head");
  EXPECT_EQ(g->target.get(), head->gameObject());
  EXPECT_EQ(g->peer->count, 9);
  EXPECT_EQ(g->peer->gameObject()->transform()->parent(), a->transform());
  ASSERT_EQ(g->items.size(), 2u);
  EXPECT_EQ(g->items[0].get(), a);
  EXPECT_NE(b->GetComponent<Gadget>()->target.get(), g->target.get());
  // Woken only once the references exist; the inactive child is not woken.
  EXPECT_TRUE(g->targetSeenInAwake);
  EXPECT_FALSE(g->peer->gameObject()->activeSelf());
}

TEST_F(PrefabTest, BadEntriesAreReportedAndSurvived) {
  // Holds four separate mistakes: text for a number, an unknown key, a reference to no object and
  // an unregistered component type. The first three sit in one Gadget, which must still be
  // created.
  Write("Prefabs/Bad", R"({
    "name": "Bad",
    "components": [
      {"type": "Gadget", "speed": "fast", "colour": 3, "target": {"ref": "Nowhere"}},
      {"type": "NoSuchThing"}
    ]
  })");
  Log::Capture cap;
  GameObject* go = Instantiate(Resources::Load<Prefab>("Prefabs/Bad"));
  ASSERT_NE(go, nullptr);
  auto* g = go->GetComponent<Gadget>();
  ASSERT_NE(g, nullptr);
  EXPECT_FLOAT_EQ(g->speed, 1.5f);
  EXPECT_FALSE(g->target);
  // The prefab's path must be in the same line as the expected part, so a message that fails to
  // name its file does not count.
  auto has = [&](LogLevel level, const std::string& part) {
    for (auto& l : cap.lines())
      if (l.level == level && l.text.find(part) != std::string::npos && l.text.find("Prefabs/Bad") != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(has(LogLevel::Warning, "field speed"));
  EXPECT_TRUE(has(LogLevel::Warning, "unknown field 'colour'"));
  EXPECT_TRUE(has(LogLevel::Warning, "Nowhere"));
  EXPECT_TRUE(has(LogLevel::Error, "NoSuchThing"));
}

TEST_F(PrefabTest, NestedPrefabWithOverridesAndCopiesOfLiveObjects) {
  Write("Prefabs/Rig", kRig);
  // The nested entry overrides the name and position of the Rig root: x becomes 5 instead of the 1
  // in Rig's own file.
  Write("Prefabs/Holder", R"({
    "name": "Holder",
    "children": [{"prefab": "Prefabs/Rig", "name": "RigA", "transform": {"position": [5, 0, 0]}}]
  })");
  GameObject* holder = Instantiate(Resources::Load<Prefab>("Prefabs/Holder"));
  Transform* rig = holder->transform()->Find("RigA");
  ASSERT_NE(rig, nullptr);
  EXPECT_FLOAT_EQ(rig->localPosition().x, 5.0f);
  // The nested prefab's own references resolve inside it.
  auto* g = rig->gameObject()->GetComponent<Gadget>();
  EXPECT_EQ(g->target.get(), rig->Find("Body/Head")->gameObject());

  // The source is a live object, not a prefab, so its references have to be redirected: the copy's
  // target is the copy's own Head, not the one below rig.
  GameObject* copy = Instantiate(rig->gameObject(), holder->transform());
  EXPECT_EQ(copy->name(), "RigA(Clone)");
  EXPECT_EQ(copy->transform()->parent(), holder->transform());
  EXPECT_EQ(copy->GetComponent<Gadget>()->target.get(), copy->transform()->Find("Body/Head")->gameObject());
}

TEST_F(PrefabTest, MissingOrBrokenResources) {
  EXPECT_EQ(Resources::Load<Prefab>("Prefabs/Absent"), nullptr);
  Write("Prefabs/Broken", "{ not json");
  // Starts after the lookup of the absent prefab, so the single line expected below comes from the
  // broken file alone.
  Log::Capture cap;
  EXPECT_EQ(Resources::Load<Prefab>("Prefabs/Broken"), nullptr);
  EXPECT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(Instantiate(std::shared_ptr<Prefab>{}), nullptr);
  // Paths may not climb out of the content folder.
  EXPECT_TRUE(Resources::Locate("../etc/passwd", {""}).empty());
}

using PrefsTest = EngineTest;

// A deferred prefab reads its file at its first use, is the cached one Load gives, and a
// file that turns out bad is said once and builds nothing.
TEST_F(PrefabTest, DeferredPrefabsReadTheirFileWhenFirstUsed) {
  EXPECT_EQ(Prefab::LoadDeferred("Prefabs/Absent"), nullptr);

  Write("Prefabs/Later", R"({"name": "Early"})");
  auto later = Prefab::LoadDeferred("Prefabs/Later");
  ASSERT_NE(later, nullptr);
  // The name comes from the path, as the file itself says "Early".
  EXPECT_EQ(later->name(), "Later");
  // Not read yet: what the file holds at first use is what builds.
  std::ofstream(root_ / "Prefabs/Later.json") << R"({"name": "Late", "children": [{"name": "Kid"}]})";
  // The file was rewritten directly, not through Write, because clearing the cache would drop the
  // object that both calls must return again.
  EXPECT_EQ(Resources::Load<Prefab>("Prefabs/Later"), later);
  EXPECT_EQ(Prefab::LoadDeferred("Prefabs/Later"), later);
  GameObject* go = Instantiate(later);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->name(), "Late");
  EXPECT_NE(go->transform()->Find("Kid"), nullptr);
  EXPECT_FALSE(later->isScene());

  struct Case {
    const char* text;
    bool usable, scene;
  };
  // The second text is valid JSON but not an object, so it is as unusable as the first. The third
  // is readable, and its "roots" key makes it a scene.
  for (const Case& c : {Case{"{ not json", false, false}, Case{"[1, 2]", false, false},
                        Case{R"({"roots": []})", true, true}}) {
    SCOPED_TRACE(c.text);
    Write("Prefabs/Odd", c.text);
    auto odd = Prefab::LoadDeferred("Prefabs/Odd");
    ASSERT_NE(odd, nullptr);
    // Opened before usable(), which is the first use and so triggers the read and its error.
    Log::Capture cap;
    EXPECT_EQ(odd->usable(), c.usable);
    EXPECT_EQ(odd->isScene(), c.scene);
    EXPECT_EQ(Instantiate(odd), nullptr);
    size_t errors = 0;
    for (auto& l : cap.lines()) errors += l.level == LogLevel::Error && l.text.find("Prefabs/Odd") != std::string::npos;
    // Unreadable: the read's error and the refused build; a scene: the refused build.
    EXPECT_EQ(errors, c.usable ? 1u : 2u);
  }
}

TEST_F(PrefsTest, ValuesPersistAndABrokenFileIsKeptAside) {
  PlayerPrefs::SetInt("settings.enable_bgm", 0);
  PlayerPrefs::SetFloat("volume", 0.25f);
  PlayerPrefs::SetString("name", "Miri");
  Frames(1);  // written at the end of the frame
  std::string file = PlayerPrefs::file();
  // Loading again replaces the values in memory, so the checks below see what reached the disk.
  PlayerPrefs::Load(file);
  // The default differs from the stored 0, so a lost key would show.
  EXPECT_EQ(PlayerPrefs::GetInt("settings.enable_bgm", 1), 0);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.25f);
  EXPECT_EQ(PlayerPrefs::GetString("name"), "Miri");
  // A key read as another type gives the default.
  EXPECT_EQ(PlayerPrefs::GetInt("name", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetInt("game_language", -1), -1);

  std::ofstream(file) << "{ torn";
  Log::Capture cap;
  PlayerPrefs::Load(file);
  // The volume loaded earlier must not survive a failed load.
  EXPECT_FALSE(PlayerPrefs::HasKey("volume"));
  EXPECT_TRUE(std::filesystem::exists(file + ".broken"));
  EXPECT_EQ(cap.lines().size(), 1u);
}

}  // namespace
}  // namespace sg::test
