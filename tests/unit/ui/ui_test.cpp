#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "engine/app/application.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/resources/prefab.h"
#include "engine/text/glyph_atlas.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_draw.h"
#include "engine/ui/ui_texture.h"
#include "engine/render/texture.h"
#include "engine/ui/widgets.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

using nlohmann::json;
using PE = platform::PlatformEvent;

// A 1080x1920 screen: canvas units are pixels, with y flipped.
class UiTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    savedW_ = Screen::width();
    savedH_ = Screen::height();
    Screen::SetSize(1080, 1920);
  }
  void TearDown() override {
    Screen::SetSize(savedW_, savedH_);
    SafeArea::SetInsets({});
    EngineTest::TearDown();
  }
  // Nodes are written as JSON text: brace-initialised json turns one-element
  // lists into copies on some compilers.
  GameObject* Make(json node) { return Instantiate(Prefab::FromJson(std::move(node), "test/ui")); }
  static json Canvas(const std::vector<json>& children, int order = 0) {
    json c =
        json::parse(R"({"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}]})");
    c["components"][0]["sortingOrder"] = order;
    c["children"] = json::array();
    for (const json& ch : children) c["children"].push_back(ch);
    return c;
  }
  // A box at the canvas's bottom left, in canvas units.
  static json BoxRect(float x, float y, float w, float h) {
    json r = json::parse(R"({"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0]})");
    r["anchoredPosition"] = json::array({x, y});
    r["sizeDelta"] = json::array({w, h});
    return r;
  }
  static json ButtonNode(const char* name, float x, float y, float w, float h, bool interactable = true) {
    json b = json::parse(R"({"components": [{"type": "Image"}, {"type": "Button"}]})");
    b["name"] = name;
    b["rect"] = BoxRect(x, y, w, h);
    b["components"][1]["interactable"] = interactable;
    return b;
  }
  // Canvas point to a screen pixel (top-left origin).
  static Vector2 Px(float x, float y) { return {x, 1920 - y}; }
  void Tap(EventSystem& es, Vector2 px) {
    es.OnPlatformEvent({PE::Type::PointerDown, 1, px.x, px.y});
    es.OnPlatformEvent({PE::Type::PointerUp, 1, px.x, px.y});
  }
  template <class T>
  static T* Find(GameObject* root, const char* path) {
    Transform* t = root->transform()->Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
  }

 private:
  int savedW_ = 0, savedH_ = 0;
};

TEST_F(UiTest, RectsFollowAnchorsPivotsAndScale) {
  struct Case {
    const char* name;
    const char* rect;
    Rect expected;  // canvas units, inside a 1000x500 parent whose bottom left is at (40, 60)
  };
  const Case cases[] = {
      {"centred box", R"({"sizeDelta": [200, 100]})", {440, 260, 200, 100}},
      {"stretched with insets", R"({"anchors": [0, 0, 1, 1], "sizeDelta": [-20, -40]})", {50, 80, 980, 460}},
      {"top left corner, pivot top left",
       R"({"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "anchoredPosition": [10, -5], "sizeDelta": [100, 50]})",
       {50, 505, 100, 50}},
      {"bottom strip",
       R"({"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [0, 80]})",
       {40, 60, 1000, 80}},
      {"right half, moved",
       R"({"anchors": [0.5, 0, 1, 1], "sizeDelta": [0, 0], "anchoredPosition": [-100, 0]})",
       {440, 60, 500, 500}},
      {"scaled about its pivot", R"({"sizeDelta": [200, 100], "scale": [2, 0.5]})", {340, 285, 400, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json parent = json::parse(R"({"name": "Parent", "children": [{"name": "Child"}]})");
    parent["rect"] = BoxRect(40, 60, 1000, 500);
    parent["children"][0]["rect"] = json::parse(c.rect);
    GameObject* root = Make(Canvas({parent}));
    auto* child = dynamic_cast<RectTransform*>(root->transform()->Find("Parent/Child"));
    ASSERT_NE(child, nullptr);
    Rect r = child->CanvasRect();
    EXPECT_NEAR(r.x, c.expected.x, 0.01f);
    EXPECT_NEAR(r.y, c.expected.y, 0.01f);
    EXPECT_NEAR(r.width, c.expected.width, 0.01f);
    EXPECT_NEAR(r.height, c.expected.height, 0.01f);
    scene().DestroyImmediate(root);
  }
}

TEST_F(UiTest, CanvasScalesTheReferenceSizeToTheScreen) {
  struct Case {
    int w, h;
    float match;
    float scale;
    Vector2 size;
  };
  const Case cases[] = {
      {540, 960, 0, 0.5f, {1080, 1920}},    // same shape, half size
      {1080, 2400, 0, 1, {1080, 2400}},     // a taller phone, matched by width
      {1080, 2400, 1, 1.25f, {864, 1920}},  // matched by height
      {2160, 1920, 0.5f, std::sqrt(2.0f), {2160 / std::sqrt(2.0f), 1920 / std::sqrt(2.0f)}},
  };
  GameObject* root = Make(Canvas({}));
  auto* canvas = root->GetComponent<sg::Canvas>();
  auto* scaler = root->GetComponent<CanvasScaler>();
  for (const Case& c : cases) {
    Screen::SetSize(c.w, c.h);
    scaler->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
    EXPECT_NEAR(canvas->size().x, c.size.x, 0.01f);
    EXPECT_NEAR(canvas->size().y, c.size.y, 0.01f);
    Rect full = canvas->rectTransform()->CanvasRect();
    EXPECT_NEAR(full.width, c.size.x, 0.01f);
    EXPECT_EQ(full.x, 0);
  }
}

TEST_F(UiTest, SafeAreaKeepsItsBoxOutOfTheInsets) {
  GameObject* root =
      Make(Canvas({json::parse(R"({"name": "Safe", "rect": {"anchors": [0, 0, 1, 1], "sizeDelta": [0, 0]},
                                                  "components": [{"type": "SafeArea"}]})")}));
  SafeArea::SetInsets({132, 102, 0, 0});
  Frames(1);
  Rect r = dynamic_cast<RectTransform*>(root->transform()->Find("Safe"))->CanvasRect();
  EXPECT_NEAR(r.y, 102, 0.01f);
  EXPECT_NEAR(r.height, 1920 - 132 - 102, 0.01f);
  EXPECT_NEAR(r.width, 1080, 0.01f);
}

TEST_F(UiTest, PressGoesToTheTopmostElementOnly) {
  // Back and Front overlap in x 300..500; Front is the later sibling. A
  // second canvas with a higher sort order comes first in the scene.
  GameObject* top = Make(Canvas({ButtonNode("Overlay", 0, 1700, 1080, 220)}, 5));
  GameObject* root =
      Make(Canvas({ButtonNode("Back", 100, 100, 400, 200), ButtonNode("Front", 300, 100, 400, 200),
                   ButtonNode("Locked", 100, 800, 400, 200), ButtonNode("LockedCover", 100, 800, 400, 200, false)}));
  int back = 0, front = 0, locked = 0, lockedCover = 0, overlay = 0;
  auto s1 = Find<Button>(root, "Back")->onClick.Add([&] { ++back; });
  auto s2 = Find<Button>(root, "Front")->onClick.Add([&] { ++front; });
  auto s3 = Find<Button>(root, "Locked")->onClick.Add([&] { ++locked; });
  auto s4 = Find<Button>(root, "LockedCover")->onClick.Add([&] { ++lockedCover; });
  auto s5 = Find<Button>(top, "Overlay")->onClick.Add([&] { ++overlay; });
  EventSystem es;
  Tap(es, Px(400, 200));  // both: the front one
  EXPECT_EQ(front, 1);
  EXPECT_EQ(back, 0);
  Tap(es, Px(150, 200));  // only the back one
  EXPECT_EQ(back, 1);
  Tap(es, Px(200, 900));  // a button that is not interactable still hides the one under it
  EXPECT_EQ(locked, 0);
  EXPECT_EQ(lockedCover, 0);
  Tap(es, Px(900, 900));   // nothing there
  Tap(es, Px(200, 1800));  // the higher canvas wins although it was made first
  EXPECT_EQ(overlay, 1);
  // Down on one button and up on another is no press; nor is a finger that drifted off.
  es.OnPlatformEvent({PE::Type::TouchDown, 7, Px(150, 200).x, Px(150, 200).y});
  es.OnPlatformEvent({PE::Type::TouchMove, 7, Px(150, 600).x, Px(150, 600).y});
  es.OnPlatformEvent({PE::Type::TouchUp, 7, Px(150, 600).x, Px(150, 600).y});
  EXPECT_EQ(back, 1);
  // An inactive button is not there at all.
  Find<Button>(root, "Front")->gameObject()->SetActive(false);
  Frames(1);  // a button acts once a frame
  Tap(es, Px(400, 200));
  EXPECT_EQ(back, 2);
  EXPECT_EQ(front, 1);
  // Code can press an interactable button, not a locked one.
  Find<Button>(root, "Locked")->Press();
  Find<Button>(root, "LockedCover")->Press();
  EXPECT_EQ(locked, 1);
  EXPECT_EQ(lockedCover, 0);
}

TEST_F(UiTest, TogglesFlipAndGroupsKeepOneOn) {
  auto toggle = [](const char* name, float y, bool on) {
    json t = json::parse(R"({"components": [{"type": "Image"}, {"type": "Toggle", "group": {"ref": "Group"}}],
                            "children": [{"name": "Check", "rect": {}, "components": [{"type": "Image", "raycastTarget": false}]}]})");
    t["name"] = name;
    t["rect"] = BoxRect(0, y, 200, 100);
    t["components"][1]["isOn"] = on;
    t["components"][1]["graphic"] = {{"ref", std::string(name) + "/Check"}};
    return t;
  };
  json group = json::parse(R"({"name": "Group", "rect": {}, "components": [{"type": "ToggleGroup"}]})");
  json free = json::parse(R"({"name": "Free", "components": [{"type": "Image"}, {"type": "Toggle"}]})");
  free["rect"] = BoxRect(0, 400, 200, 100);
  GameObject* root = Make(Canvas({group, toggle("A", 0, true), toggle("B", 200, false), free}));
  auto* a = Find<Toggle>(root, "A");
  auto* b = Find<Toggle>(root, "B");
  auto* f = Find<Toggle>(root, "Free");
  std::vector<std::string> changes;
  auto sa = a->onValueChanged.Add([&](bool on) { changes.push_back(std::string("A") + (on ? "+" : "-")); });
  auto sb = b->onValueChanged.Add([&](bool on) { changes.push_back(std::string("B") + (on ? "+" : "-")); });
  auto sf = f->onValueChanged.Add([&](bool on) { changes.push_back(std::string("F") + (on ? "+" : "-")); });
  EXPECT_TRUE(Find<Image>(root, "A/Check")->enabled());
  EXPECT_FALSE(Find<Image>(root, "B/Check")->enabled());
  EventSystem es;
  Tap(es, Px(50, 250));  // B on turns A off
  EXPECT_TRUE(b->isOn());
  EXPECT_FALSE(a->isOn());
  EXPECT_TRUE(Find<Image>(root, "B/Check")->enabled());
  EXPECT_FALSE(Find<Image>(root, "A/Check")->enabled());
  Tap(es, Px(50, 250));  // the one that is on stays on
  EXPECT_TRUE(b->isOn());
  Tap(es, Px(50, 450));
  Frames(1);  // two taps in one frame are one
  Tap(es, Px(50, 450));
  EXPECT_FALSE(f->isOn());
  a->SetIsOnWithoutNotify(true);
  EXPECT_FALSE(b->isOn());  // the group still keeps one on
  EXPECT_EQ(changes, (std::vector<std::string>{"A-", "B+", "F+", "F-", "B-"}));
}

class ScrollTest : public UiTest {
 protected:
  // A 400x400 viewport at (100, 100) with a 400x1000 list hanging from its top.
  void SetUp() override {
    UiTest::SetUp();
    json item = ButtonNode("Item", 0, 0, 400, 100);
    json view = json::parse(R"({"name": "View",
        "components": [{"type": "Image"}, {"type": "RectMask2D"},
                       {"type": "ScrollRect", "content": {"ref": "View/Content"}, "inertia": true}],
        "children": [{"name": "Content",
                      "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 1000]},
                      "children": []}]})");
    view["rect"] = BoxRect(100, 100, 400, 400);
    view["children"][0]["children"].push_back(item);
    root_ = Make(Canvas({view}));
    scroll_ = Find<ScrollRect>(root_, "View");
    content_ = dynamic_cast<RectTransform*>(root_->transform()->Find("View/Content"));
  }
  void Drag(EventSystem& es, Vector2 from, float dy, int steps = 4) {
    es.PointerDown(Px(from.x, from.y));
    for (int i = 1; i <= steps; ++i) {
      es.PointerMove(Px(from.x, from.y + dy * i / steps));
      Frames(1);
    }
    es.PointerUp(Px(from.x, from.y + dy));
  }
  float Top() const {
    Rect r = content_->CanvasRect();
    return r.y + r.height;
  }
  float Bottom() const { return content_->CanvasRect().y; }
  GameObject* root_ = nullptr;
  ScrollRect* scroll_ = nullptr;
  RectTransform* content_ = nullptr;
};

TEST_F(ScrollTest, DraggingIsClampedToTheViewport) {
  EventSystem es;
  EXPECT_NEAR(Top(), 500, 0.01f);
  Drag(es, {300, 300}, 250);  // content up by 250
  EXPECT_NEAR(Top(), 750, 0.01f);
  EXPECT_NEAR(scroll_->normalizedPosition().y, 250.0f / 600.0f, 1e-3f);
  Drag(es, {300, 150}, 5000);  // far past the end: the list's bottom meets the view's
  EXPECT_NEAR(Bottom(), 100, 0.01f);
  Drag(es, {300, 450}, -5000);
  EXPECT_NEAR(Top(), 500, 0.01f);
  scroll_->SetNormalizedPosition({0, 1});
  EXPECT_NEAR(Bottom(), 100, 0.01f);
}

TEST_F(ScrollTest, AFlingCoastsAndStopsInsideTheLimits) {
  EventSystem es;
  int pressed = 0;
  auto s = Find<Button>(root_, "View/Content/Item")->onClick.Add([&] { ++pressed; });
  // The drag starts on a button: the button gets no press.
  Drag(es, {300, 420}, 120, 3);
  EXPECT_EQ(pressed, 0);
  float afterDrag = Top();
  EXPECT_GT(scroll_->velocity.y, 0);
  Frames(10);
  EXPECT_GT(Top(), afterDrag);  // kept going
  Frames(600);
  EXPECT_LE(Bottom(), 100.01f);
  EXPECT_GE(Top(), 500 - 0.01f);
  EXPECT_EQ(scroll_->velocity, Vector2{});
}

TEST_F(ScrollTest, DrawListClipsTheListAndBatchesGlyphs) {
  GameObject* label = Make(Canvas({json::parse(R"({"name": "Label", "rect": {"sizeDelta": [600, 100]},
                                                     "components": [{"type": "Text", "text": "Hello 안녕"}]})")},
                                  1));
  UiDrawList list;
  BuildUiDrawList(list);
  int clipped = 0, glyphBatches = 0;
  for (const UiBatch& b : list.batches) {
    if (b.clip) {
      ++clipped;
      EXPECT_EQ(b.clipX, 100);
      EXPECT_EQ(b.clipY, 1920 - 500);
      EXPECT_EQ(b.clipW, 400);
      EXPECT_EQ(b.clipH, 400);
    }
    if (b.glyphPage >= 0) ++glyphBatches;
  }
  EXPECT_GE(clipped, 1);       // the list item inside the mask
  EXPECT_EQ(glyphBatches, 1);  // two fonts, one atlas page
  EXPECT_GT(GlyphAtlas::Get().glyphCount(), 0u);
  // The label's glyph quads sit inside its box.
  Rect box = dynamic_cast<RectTransform*>(label->transform()->Find("Label"))->CanvasRect();
  int glyphVertices = 0;
  for (const UiBatch& b : list.batches) {
    for (uint32_t i = b.firstIndex; i < b.firstIndex + b.indexCount; ++i) {
      const UiVertex& v = list.vertices[list.indices[i]];
      if (v.mode != UiVertex::Glyph) continue;
      ++glyphVertices;
      EXPECT_GE(b.glyphPage, 0);
      EXPECT_GE(v.x, box.x);
      EXPECT_LE(v.x, box.x + box.width);
      EXPECT_GE(1920 - v.y, box.y);
      EXPECT_LE(1920 - v.y, box.y + box.height);
    }
  }
  EXPECT_GT(glyphVertices, 0);
}

// A sprite is a PNG, decoded to the same pixels as a scene texture; anything else is refused
// with the reason.
TEST(UiTextureTest, APngDecodesAndAnythingElseIsRefused) {
  const std::string png = SKYGLIDE_SOURCE_DIR "/content/Textures/UI/Circle.png";
  std::string error;
  auto sprite = UiTexture::LoadFile(png, error);
  ASSERT_TRUE(sprite) << error;
  auto texture = Texture2D::LoadFile(png, error);
  ASSERT_TRUE(texture) << error;
  EXPECT_EQ(sprite->width, texture->width());
  EXPECT_EQ(sprite->height, texture->height());
  EXPECT_EQ(sprite->rgba, texture->pixels());

  std::ifstream in(png, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A JPEG's start, a PNG signature cut short, text, and a PNG whose data is cut off.
  struct Case {
    std::string bytes;
    const char* error;
  } cases[] = {{std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11), "not a PNG image (unknown image type)"},
               {bytes.substr(0, 6), "not a PNG image (unknown image type)"},
               {"{\"not\": \"an image\"}", "not a PNG image (unknown image type)"},
               {bytes.substr(0, 40), "not a PNG image ("}};
  auto file = std::filesystem::temp_directory_path() / ("sg-sprite-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::binary) << c.bytes;
    error.clear();
    EXPECT_FALSE(UiTexture::LoadFile(file.string(), error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  std::filesystem::remove(file);
}

// "path#x,y,w,h" draws a rectangle of the texture (pixels, y from the top); a rectangle that
// can't be read warns and the whole texture is drawn.
TEST_F(UiTest, ASpriteRectangleAfterTheHashPicksPartOfTheTexture) {
  struct Case {
    const char* rect;  // after "Textures/UI/Circle#" (128x128)
    bool read;
    Rect uv;
  } cases[] = {
      {"0,0,64,32", true, {0, 0.75f, 0.5f, 0.25f}},
      {"32,64,32,64", true, {0.25f, 0, 0.25f, 0.5f}},
      {"16.5, 0,3.2e1, 64", true, {16.5f / 128, 0.5f, 0.25f, 0.5f}},
      {"0,0,64,64 and more", true, {0, 0.5f, 0.5f, 0.5f}},
      {"0,0,64", false, {0, 0, 1, 1}},
      {"0,0,0,64", false, {0, 0, 1, 1}},
      {"0,0,64,-1", false, {0, 0, 1, 1}},
      {"0 ,0,64,64", false, {0, 0, 1, 1}},
      {"0;0;64;64", false, {0, 0, 1, 1}},
      {"x,0,64,64", false, {0, 0, 1, 1}},
      {"", false, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    Log::Capture log;
    Image* image = GameObject::Create("sprite")->AddComponent<Image>();
    image->SetSprite(std::string("Textures/UI/Circle#") + c.rect);
    ASSERT_TRUE(image->texture()) << c.rect;
    bool warned = std::any_of(log.lines().begin(), log.lines().end(), [](const LogLine& l) {
      return l.level == LogLevel::Warning && l.text.find("bad sprite rectangle") != std::string::npos;
    });
    EXPECT_EQ(warned, !c.read) << c.rect;
    Rect uv = image->uvRect();
    EXPECT_FLOAT_EQ(uv.x, c.uv.x) << c.rect;
    EXPECT_FLOAT_EQ(uv.y, c.uv.y) << c.rect;
    EXPECT_FLOAT_EQ(uv.width, c.uv.width) << c.rect;
    EXPECT_FLOAT_EQ(uv.height, c.uv.height) << c.rect;
  }
}

TEST_F(UiTest, FilledImagesCoverTheirFraction) {
  struct Case {
    const char* method;
    int origin;
    float fill;
    float area;  // fraction of the 400x200 box covered
  };
  // Radial fills sweep an angle: an eighth of a turn from the bottom covers a
  // sixteenth of a box twice as wide as high.
  const Case cases[] = {{"Horizontal", 0, 0.25f, 0.25f},   {"Horizontal", 1, 0.5f, 0.5f},
                        {"Vertical", 0, 0.75f, 0.75f},     {"Radial360", 2, 0.5f, 0.5f},
                        {"Radial360", 0, 0.125f, 0.0625f}, {"Radial360", 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.fill));
    GameObject* root = Make(Canvas(
        {json::parse(R"({"name": "Bar", "rect": {"sizeDelta": [400, 200]}, "components": [{"type": "Image"}]})")}));
    auto* img = Find<Image>(root, "Bar");
    img->type = EImageType::Filled;
    img->fillMethod = c.method == std::string("Horizontal") ? EFillMethod::Horizontal
                      : c.method == std::string("Vertical") ? EFillMethod::Vertical
                                                            : EFillMethod::Radial360;
    img->fillOrigin = c.origin;
    img->fillAmount = c.fill;
    UiDrawList list;
    BuildUiDrawList(list);
    double area = 0;
    for (size_t i = 0; i + 2 < list.indices.size(); i += 3) {
      const UiVertex &a = list.vertices[list.indices[i]], &b = list.vertices[list.indices[i + 1]],
                     &d = list.vertices[list.indices[i + 2]];
      area += std::abs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) * 0.5;
    }
    EXPECT_NEAR(area / (400.0 * 200.0), c.area, 0.01);
    scene().DestroyImmediate(root);
  }
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

// The showcase canvas shows content/Showcase/labels.txt, each label in its own
// language, and every label fits its box on a phone-sized screen.
TEST_F(UiTest, ShowcaseCanvasShowsEveryLabelInItsLanguage) {
  Screen::SetSize(540, 960);
  auto prefab = Resources::Load<Prefab>("Prefabs_Showcase/Ui");
  ASSERT_TRUE(prefab);
  GameObject* root = Instantiate(prefab);
  std::ifstream in(SKYGLIDE_SOURCE_DIR "/content/Showcase/labels.txt");
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos);
    std::string lang = line.substr(0, tab);
    SCOPED_TRACE(lang);
    Transform* t = root->transform()->Find("Safe/List/Content/Label_" + lang + "/Text");
    ASSERT_NE(t, nullptr);
    Text* label = t->gameObject()->GetComponent<Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), line.substr(tab + 1));
    ASSERT_TRUE(label->language());
    EXPECT_STREQ(TextSettings::LanguageName(*label->language()), lang.c_str());
    Rect r = dynamic_cast<RectTransform*>(t)->rect();
    const TextLayout& layout = label->Layout({r.width, r.height});
    EXPECT_TRUE(layout.fits);
    EXPECT_FALSE(layout.missingGlyphs);
    ++n;
  }
  EXPECT_EQ(n, 16);
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

// In the game the event system follows Input, so a recorded script presses
// buttons as a finger would: a tap presses, a drag that leaves does not.
TEST_F(UiTest, RecordedTouchesPressButtonsThroughInput) {
  InputModule input;
  EventSystem es(true);
  engine_.AddModule(&input);
  engine_.AddModule(&es);
  GameObject* root = Make(Canvas({ButtonNode("Play", 100, 1620, 400, 200)}));
  int presses = 0;
  auto sub = Find<Button>(root, "Play")->onClick.Add([&] { ++presses; });
  InputScript script;
  std::string error;
  ASSERT_TRUE(script.Parse(R"(
    0 touch_down 0 300 200
    2 touch_up   0 300 200
    4 touch_down 0 300 200
    5 touch_move 0 300 700
    6 touch_up   0 300 700
    8 mouse_down 1 300 200
    8 mouse_up   1 300 200
  )",
                           error))
      << error;
  input.Play(script);
  Frames(4);
  EXPECT_EQ(presses, 1);
  Frames(4);
  EXPECT_EQ(presses, 1);
  Frames(2);  // a click whose down and up fall in one frame
  EXPECT_EQ(presses, 2);
  engine_.RemoveModule(&es);
  engine_.RemoveModule(&input);
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

// The showcase screen driven as a mouse would: a click flips the sound
// toggle, a drag on the list afterwards presses nothing.
TEST_F(UiTest, ShowcaseClickThenDragThroughInput) {
  Screen::SetSize(540, 960);
  InputModule input;
  EventSystem es(true);
  engine_.AddModule(&input);
  engine_.AddModule(&es);
  GameObject* root = Instantiate(Resources::Load<Prefab>("Prefabs_Showcase/Ui"));
  Frames(1);
  auto* sound = Find<Toggle>(root, "Safe/Buttons/Sound");
  ASSERT_TRUE(sound->isOn());
  InputScript script;
  std::string error;
  ASSERT_TRUE(script.Parse(R"(
    0 mouse_move 460 105
    1 mouse_down 1 460 105
    1 mouse_up   1 460 105
    5 mouse_move 300 800
    6 mouse_down 1 300 800
    7 mouse_move 300 780
    8 mouse_move 300 760
    9 mouse_move 300 700
    10 mouse_up  1 300 700
  )",
                           error))
      << error;
  input.Play(script);
  Frames(4);
  EXPECT_FALSE(sound->isOn());
  Frames(10);
  EXPECT_FALSE(sound->isOn());
  engine_.RemoveModule(&es);
  engine_.RemoveModule(&input);
}

}  // namespace
}  // namespace sg::test

#include "engine/ui/rtl_mirror.h"

namespace sg::test {
namespace {

// Quads of the draw list as pixel boxes (two triangles each, in order).
struct DrawnQuad {
  float x0, y0, x1, y1, u0, v0, u1, v1;
  uint8_t r, a;
};
std::vector<DrawnQuad> Quads(const UiDrawList& list) {
  std::vector<DrawnQuad> out;
  for (size_t i = 0; i + 5 < list.indices.size(); i += 6) {
    const UiVertex &a = list.vertices[list.indices[i]], &d = list.vertices[list.indices[i + 2]];
    out.push_back({a.x, a.y, d.x, d.y, a.u, a.v, d.u, d.v, a.r, a.a});
  }
  return out;
}

TEST_F(UiTest, SlicedImagesKeepTheirCornersAtAnyAspect) {
  // The pill sprite is 320x100 with round ends of 50 pixels; drawn at 2 units a pixel.
  struct Case {
    float w, h, corner;  // box and the expected drawn corner width
  } cases[] = {{1000, 200, 100}, {300, 200, 100}, {400, 120, 60}, {150, 200, 75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    json node = json::parse(R"({"name": "Pill", "components": [{"type": "Image", "sprite": "Textures/UI/Pill",
                                 "imageType": "Sliced", "border": 50, "borderScale": 2}]})");
    node["rect"] = BoxRect(0, 0, c.w, c.h);
    GameObject* root = Make(Canvas({node}));
    UiDrawList list;
    BuildUiDrawList(list);
    std::vector<DrawnQuad> q = Quads(list);
    ASSERT_FALSE(q.empty());
    // The first quad is the bottom-left corner: its size and the sprite's corner in uv.
    EXPECT_NEAR(q[0].x1 - q[0].x0, c.corner, 0.01);
    EXPECT_NEAR(q[0].u1 - q[0].u0, 50.0 / 320.0, 1e-4);
    // Together the quads cover the box exactly.
    double area = 0;
    for (const DrawnQuad& d : q) area += (d.x1 - d.x0) * (d.y1 - d.y0);
    EXPECT_NEAR(area, c.w * c.h, 1);
    scene().DestroyImmediate(root);
  }
}

TEST_F(UiTest, QuadsShareADrawUntilTheSpriteOrGlyphPageChanges) {
  // Nodes drawn in order: P and C are sprites, T a two-glyph label, W a plain colour.
  struct Case {
    const char* nodes;
    std::vector<int> quadsPerDraw;
  } cases[] = {
      {"PTWP", {5}},     // a button, its label, a plain bar, the same sprite again: one draw
      {"PTCT", {3, 3}},  // another sprite starts a draw; the label after it goes along
      {"WTWC", {5}},     // plain quads and text take the next sprite's draw
      {"PCP", {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nodes);
    std::vector<json> nodes;
    float x = 0;
    for (const char* n = c.nodes; *n; ++n, x += 200) {
      json node = json::parse(*n == 'T' ? R"({"components": [{"type": "Text", "text": "Hi"}]})"
                                        : R"({"components": [{"type": "Image"}]})");
      if (*n == 'P') node["components"][0]["sprite"] = "Textures/UI/Pill";
      if (*n == 'C') node["components"][0]["sprite"] = "Textures/UI/Circle";
      node["name"] = std::string(1, *n) + std::to_string(static_cast<int>(x));
      node["rect"] = BoxRect(x, 100, 180, 100);
      nodes.push_back(node);
    }
    GameObject* root = Make(Canvas(nodes));
    UiDrawList list;
    BuildUiDrawList(list);
    std::vector<int> drawn;
    for (const UiBatch& b : list.batches) {
      if (b.indexCount == 0) continue;
      drawn.push_back(static_cast<int>(b.indexCount / 6));
      // Each vertex samples what its draw holds.
      for (uint32_t i = b.firstIndex; i < b.firstIndex + b.indexCount; ++i) {
        const UiVertex& v = list.vertices[list.indices[i]];
        if (v.mode == UiVertex::Glyph) {
          EXPECT_GE(b.glyphPage, 0);
        } else if (v.mode == UiVertex::Sprite) {
          EXPECT_NE(b.texture, nullptr);
        }
      }
    }
    EXPECT_EQ(drawn, c.quadsPerDraw);
    scene().DestroyImmediate(root);
  }
}

TEST_F(UiTest, PressedControlsShrinkAndDarkenDisabledOnesFade) {
  GameObject* root = Make(Canvas({ButtonNode("Go", 100, 100, 400, 200), ButtonNode("Off", 100, 600, 400, 200, false)}));
  EventSystem es;
  auto quadOf = [&](float canvasY) {
    UiDrawList list;
    BuildUiDrawList(list);
    for (const DrawnQuad& d : Quads(list))
      if (std::abs((d.y0 + d.y1) / 2 - (1920 - canvasY)) < 120) return d;
    ADD_FAILURE() << "no quad near y " << canvasY;
    return DrawnQuad{};
  };
  DrawnQuad idle = quadOf(200);
  EXPECT_NEAR(idle.x1 - idle.x0, 400, 0.01);
  EXPECT_EQ(idle.r, 255);
  es.OnPlatformEvent({PE::Type::PointerDown, 1, Px(300, 200).x, Px(300, 200).y});
  DrawnQuad down = quadOf(200);
  EXPECT_NEAR(down.x1 - down.x0, 400 * 0.94, 0.01);
  EXPECT_NEAR((down.x0 + down.x1) / 2, 300, 0.01);  // about its centre
  EXPECT_LT(down.r, 230);
  // Sliding off the button shows it released; back on, pressed again.
  es.OnPlatformEvent({PE::Type::PointerMove, 1, Px(900, 1000).x, Px(900, 1000).y});
  EXPECT_NEAR(quadOf(200).x1 - quadOf(200).x0, 400, 0.01);
  es.OnPlatformEvent({PE::Type::PointerMove, 1, Px(300, 210).x, Px(300, 210).y});
  EXPECT_NEAR(quadOf(200).x1 - quadOf(200).x0, 400 * 0.94, 0.01);
  es.OnPlatformEvent({PE::Type::PointerUp, 1, Px(300, 210).x, Px(300, 210).y});
  EXPECT_NEAR(quadOf(200).x1 - quadOf(200).x0, 400, 0.01);
  // A locked button is drawn faded and never pressed.
  es.OnPlatformEvent({PE::Type::PointerDown, 1, Px(300, 700).x, Px(300, 700).y});
  DrawnQuad off = quadOf(700);
  EXPECT_NEAR(off.x1 - off.x0, 400, 0.01);
  EXPECT_NEAR(off.a, 255 * 0.45, 1);
  es.OnPlatformEvent({PE::Type::PointerUp, 1, Px(300, 700).x, Px(300, 700).y});
  scene().DestroyImmediate(root);
}

TEST_F(UiTest, AScaledLabelStretchesItsRestingGlyphsInsteadOfNewSizes) {
  GameObject* root = Make(Canvas({json::parse(R"({"name": "Pop", "rect": {"sizeDelta": [600, 100]},
      "children": [{"name": "Label", "rect": {"anchors": [0, 0, 1, 1], "sizeDelta": [0, 0]},
                    "components": [{"type": "Text", "text": "Gems 123", "fontSize": 40}]}]})")}));
  Transform* pop = root->transform()->Find("Pop");
  ASSERT_NE(pop, nullptr);
  struct Extent {
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    bool whole = true;  // every corner on a whole pixel
    int quads = 0;
  };
  auto glyphs = [&] {
    UiDrawList list;
    BuildUiDrawList(list);
    Extent e;
    for (const DrawnQuad& d : Quads(list)) {
      e.x0 = std::min(e.x0, d.x0), e.x1 = std::max(e.x1, d.x1), e.y0 = std::min(e.y0, d.y0), e.y1 = std::max(e.y1, d.y1);
      e.whole = e.whole && d.x0 == std::round(d.x0) && d.y0 == std::round(d.y0);
      ++e.quads;
    }
    return e;
  };
  const Extent rest = glyphs();
  ASSERT_EQ(rest.quads, 7);  // the space draws nothing
  EXPECT_TRUE(rest.whole);
  const size_t known = GlyphAtlas::Get().glyphCount();
  // Steps of a pop-in, a press and a pulse: none rasterises again; the label keeps its shape.
  for (float s : {0.3f, 0.5f, 0.94f, 1.0004f, 1.06f, 1.2f}) {
    SCOPED_TRACE(s);
    pop->SetLocalScale({s, s, 1});
    const Extent e = glyphs();
    EXPECT_EQ(GlyphAtlas::Get().glyphCount(), known);
    EXPECT_EQ(e.quads, rest.quads);
    EXPECT_NEAR(e.x1 - e.x0, (rest.x1 - rest.x0) * s, 1.5);
    EXPECT_NEAR(e.y1 - e.y0, (rest.y1 - rest.y0) * s, 1.5);
    // Scaled about the pivot, the screen's centre.
    EXPECT_NEAR((e.x0 + e.x1) / 2, 540 + ((rest.x0 + rest.x1) / 2 - 540) * s, 1.0);
    EXPECT_NEAR((e.y0 + e.y1) / 2, 960 + ((rest.y0 + rest.y1) / 2 - 960) * s, 1.0);
  }
  pop->SetLocalScale({1, 1, 1});
  const Extent back = glyphs();
  EXPECT_EQ(back.x0, rest.x0);
  EXPECT_EQ(back.x1, rest.x1);
  EXPECT_TRUE(back.whole);
  scene().DestroyImmediate(root);
}

TEST_F(UiTest, RtlMirrorPutsTheCaptionAfterTheFigureInArabicAndBack) {
  // A chip: caption on the left 45% (right-aligned), figure on the rest (left-aligned).
  GameObject* root = Make(Canvas({json::parse(R"({"name": "Chip", "rect": {"sizeDelta": [600, 180]},
    "components": [{"type": "RtlMirror"}], "children": [
      {"name": "Caption", "rect": {"anchors": [0, 0, 0.45, 1], "sizeDelta": [-40, 0], "anchoredPosition": [-10, 0]},
       "components": [{"type": "Text", "text": "Best", "alignment": "MiddleRight"}]},
      {"name": "Figure", "rect": {"anchors": [0.45, 0, 1, 1], "sizeDelta": [-40, 0], "pivot": [0, 0.5]},
       "components": [{"type": "Text", "text": "12,345", "alignment": "UpperLeft"}]}]})")}));
  auto* caption = dynamic_cast<RectTransform*>(root->transform()->Find("Chip/Caption"));
  auto* figure = dynamic_cast<RectTransform*>(root->transform()->Find("Chip/Figure"));
  auto* mirror = Find<RtlMirror>(root, "Chip");
  TextLanguage before = TextSettings::language();
  TextSettings::SetLanguage(TextLanguage::Arabic);
  Frames(1);
  EXPECT_TRUE(mirror->mirrored());
  EXPECT_EQ(caption->anchorMin.x, 0.55f);
  EXPECT_EQ(caption->anchorMax.x, 1.0f);
  EXPECT_EQ(caption->anchoredPosition.x, 10.0f);
  EXPECT_EQ(figure->pivot.x, 1.0f);
  EXPECT_EQ(caption->gameObject()->GetComponent<Text>()->alignment(), TextAnchor::MiddleLeft);
  EXPECT_EQ(figure->gameObject()->GetComponent<Text>()->alignment(), TextAnchor::UpperRight);
  // The two boxes still do not overlap.
  EXPECT_LE(figure->CanvasRect().x + figure->CanvasRect().width, caption->CanvasRect().x + 0.01f);
  TextSettings::SetLanguage(TextLanguage::German);
  Frames(1);
  EXPECT_FALSE(mirror->mirrored());
  EXPECT_EQ(caption->anchorMin.x, 0.0f);
  EXPECT_EQ(caption->anchoredPosition.x, -10.0f);
  EXPECT_EQ(figure->gameObject()->GetComponent<Text>()->alignment(), TextAnchor::UpperLeft);
  TextSettings::SetLanguage(before);
  scene().DestroyImmediate(root);
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

// A nested screen is placed where it is used: its "rect" there overrides its own.
TEST_F(UiTest, ANestedScreenTakesTheRectOfItsPlace) {
  GameObject* root = Make(Canvas({json::parse(R"({"name": "Pause", "prefab": "Prefabs_UI/Pause",
      "rect": {"anchors": [1, 1, 1, 1], "pivot": [1, 1], "sizeDelta": [300, 500], "anchoredPosition": [-20, -40]}})")}));
  auto* rt = dynamic_cast<RectTransform*>(root->transform()->Find("Pause"));
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->anchorMin, (Vector2{1, 1}));
  EXPECT_EQ(rt->sizeDelta, (Vector2{300, 500}));
  Rect r = rt->CanvasRect();
  EXPECT_NEAR(r.x + r.width, 1060, 0.01);
  EXPECT_NEAR(r.y + r.height, 1880, 0.01);
  EXPECT_NE(root->transform()->Find("Pause/Panel/Button_CONTINUE"), nullptr) << "the screen's own parts are there";
  scene().DestroyImmediate(root);
}

}  // namespace
}  // namespace sg::test
