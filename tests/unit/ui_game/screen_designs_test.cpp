#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/resources/prefab.h"
#include "engine/text/text_layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/data/DataTables.h"
#include "game/data/GameDataGenerator.h"
#include "game/localization/GameLanguage.h"
#include "game/localization/LocalizedText.h"
#include "game/ui/ButtonEscape.h"
#include "game/ui/GamePopup.h"
#include "game/util/SceneExtension.h"
#include "game/util/TweenPlay.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

// The shipped screen designs, in English with the shipped texts.
class ScreenDesignsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GameDataGenerator::Unload();
    ASSERT_TRUE(GameDataGenerator::Initialize(GameDataGenerator::ResourceLoader()));
    GameLanguage::language.SetValue(ELanguage::English);
  }
  void TearDown() override {
    GameLanguage::language.SetValue(ELanguage::None);
    GameDataGenerator::Unload();
    EngineTest::TearDown();
  }

  static GameObject* At(GameObject* root, const std::string& path) {
    GameObject* go = root;
    size_t start = 0;
    while (go && start <= path.size()) {
      size_t end = path.find('/', start);
      std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
      GameObject* next = nullptr;
      for (Transform* t : go->transform()->children())
        if (t->gameObject()->name() == name) next = t->gameObject();
      go = next;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return go;
  }

  // A box as designed (before any show animation scales it), and where it lands on the canvas.
  static Rect DesignBox(Transform* t) {
    Rect box;
    UiAffine map;
    dynamic_cast<RectTransform*>(t)->ComputeFromParents(box, map);
    return box;
  }
  static Rect CanvasBox(Transform* t) {
    Rect box;
    UiAffine map;
    dynamic_cast<RectTransform*>(t)->ComputeFromParents(box, map);
    return map.Apply(box);
  }

  // Runs `check` at each screen size in each of the sixteen languages, `frames` frames after
  // the language changed (labels follow within a frame); then English and the screen's own size.
  void EachSizeAndLanguage(const std::vector<std::pair<int, int>>& sizes, int frames,
                           const std::function<void(std::pair<int, int> size, int language)>& check) {
    int savedW = Screen::width(), savedH = Screen::height();
    for (const auto& size : sizes) {
      Screen::SetSize(size.first, size.second);
      for (int l = 0; l < 16; ++l) {
        GameLanguage::ChangeLanguage(static_cast<ELanguage>(l));
        Frames(frames);
        check(size, l);
      }
    }
    GameLanguage::ChangeLanguage(ELanguage::English);
    Screen::SetSize(savedW, savedH);
  }
  static const char* LanguageName(int l) { return TextSettings::LanguageName(static_cast<TextLanguage>(l)); }
};

// A 9:16 screen and a tall phone's.
const std::vector<std::pair<int, int>> kPhones = {{1080, 1920}, {1170, 2532}};
// The screens every layout rule holds for.
const std::vector<const char*> kScreens = {"Prefabs_UI/Canvas_Ui",           "Prefabs_UI/Pause",
                                           "Prefabs_UI/Result",              "Prefabs_UI/Option",
                                           "Prefabs_UI/GamePopup_OneButton", "Prefabs_UI/GamePopup_TwoButton"};
std::vector<const char*> ScreensAnd(std::initializer_list<const char*> more) {
  std::vector<const char*> all = kScreens;
  all.insert(all.end(), more);
  return all;
}

struct Design {
  const char* path;
  const char* rootName;
  // Objects that code finds by name, with whether each must carry a button and a back-key button.
  struct Named {
    const char* path;
    bool button;
    bool escape;
  };
  std::vector<Named> named;
};

const Design kDesigns[] = {
    {"Prefabs_UI/GamePopup_OneButton", "GamePopup_OneButton",
     {{"Panel/Title", false, false}, {"Panel/Text", false, false}, {"Panel/OkButton", true, true},
      {"Panel/OkButton/NoAdIcon", false, false}, {"Panel/DelayClose/Time", false, false}}},
    {"Prefabs_UI/GamePopup_TwoButton", "GamePopup_TwoButton",
     {{"Panel/OkButton", true, false}, {"Panel/CancelButton", true, true}, {"Panel/OkButton/NoAdIcon", false, false}}},
    {"Prefabs_UI/Pause", "Pause",
     {{"minipopup_back", true, true}, {"Panel/Button_CONTINUE", true, false}, {"Panel/Button_RESTART", true, false},
      {"Panel/Button_MAIN MANU", true, false}}},  // the presenter gives the backdrop the back key when it wakes
    {"Prefabs_UI/Canvas_Ui", "Canvas_Ui",
     {{"Main_Ui/UnderUi/Root/Start (1)", true, false}, {"Main_Ui/UnderUi/Root/Shop1 (2)", true, false},
      {"Main_Ui/UnderUi/Root/Option", true, false}, {"Main_Ui/UnderUi/Root/Share (5)", true, false},
      {"Main_Ui/Booster/btn_SetBooster", true, false}, {"Main_Ui/Booster/btn_SetBooster/grp_Coin/txt_Coin", false, false},
      {"Main_Ui/Booster/btn_SetBooster/grp_Booster/txt_Level", false, false},
      {"Main_Ui/Booster/pnl_BoosterOn", true, false}, {"Main_Ui/Booster/pnl_BoosterOn/grp_Booster/txt_level", false, false},
      {"Main_Ui/BestPanel/BestLabel", false, false}, {"Main_Ui/Title", false, false},
      {"Ingame/DistanceChip/DistanceLabel", false, false}, {"Ingame/GemChip/GemLabel", false, false},
      {"Ingame/stop", true, false}, {"Ingame/Badges/ComboLabel", false, false}, {"Ingame/Tutorial", false, false},
      {"score/BestChip/BestLabel", false, false}, {"GameContinue/ContinueButton", true, false},
      {"Indicator", false, false}}},
    {"Prefabs_UI/Result", "Result", {{"Safe/Panel/GotoTitle", true, false}}},
    {"Prefabs_UI/Option", "Option",
     {{"pnl_Language/grp_Languages/language (1)", true, false},
      {"pnl_Language/grp_Languages/language (16)", true, false},
      {"pnl_Language/grp_Languages/language (16)/language", false, false},
      {"pnl_Language/grp_Languages/language (16)/button_on", false, false},
      {"pnl_Option/sound", false, false}, {"pnl_Option/music", false, false},
      {"pnl_Save/CloudLoad", true, false}, {"pnl_Save/CloudSave", true, false}}},
};

TEST_F(ScreenDesignsTest, EachLoadsCleanlyWithItsNamedObjectsAndShippedTextKeys) {
  for (const Design& d : kDesigns) {
    SCOPED_TRACE(d.path);
    Log::Capture log;
    GameObject* root = Instantiate(Resources::Load<Prefab>(d.path));
    ASSERT_NE(root, nullptr);
    Frames(3);  // labels pick up their texts
    EXPECT_EQ(root->name(), d.rootName);
    for (const Design::Named& n : d.named) {
      GameObject* go = At(root, n.path);
      ASSERT_NE(go, nullptr) << n.path;
      EXPECT_EQ(go->GetComponent<Button>() != nullptr, n.button) << n.path;
      EXPECT_EQ(go->GetComponent<ButtonEscape>() != nullptr, n.escape) << n.path;
    }
    std::vector<LocalizedText*> texts;
    root->GetComponentsInChildren(texts, true);
    for (LocalizedText* t : texts) {
      EXPECT_NE(LT_GameText::Get(t->stringId), nullptr) << t->stringId;
      Text* label = t->gameObject()->GetComponent<Text>();
      ASSERT_NE(label, nullptr) << t->stringId;
      if (t->gameObject()->activeInHierarchy()) {
        EXPECT_FALSE(label->text().empty()) << t->stringId;
      }
    }
    // Every show/hide group finds animations to play (hidden ones collect when first shown).
    std::vector<TweenPlay*> groups;
    root->GetComponentsInChildren(groups, true);
    for (TweenPlay* g : groups) {
      g->Setup();
      EXPECT_FALSE(g->tweenAnimationList.empty()) << g->gameObject()->name();
    }
    // Shown and hidden by every group without complaint (animations are made when first played).
    Ref<GameObject> keep = root;
    for (TweenPlay* g : groups) {
      Ref<TweenPlay> group = g;
      TweenPlay::Play(g, true);
      Frames(40);
      if (group) TweenPlay::Play(group.get(), false);
      Frames(40);
    }
    for (const LogLine& l : log.lines())
      // References into the scene ("/player/...") resolve only when the canvas is part of it.
      if (l.level != LogLevel::Info && l.text.find("refers to a missing object '/") == std::string::npos &&
          l.text.find("player/") == std::string::npos)
        ADD_FAILURE() << l.text;
    if (keep) DestroyImmediate(keep.get());
  }
}

TEST_F(ScreenDesignsTest, PopupFieldsAreWiredToTheirObjects) {
  for (const char* path : {GamePopup::kOneButtonPath, GamePopup::kTwoButtonPath}) {
    SCOPED_TRACE(path);
    GameObject* root = Instantiate(Resources::Load<Prefab>(path));
    auto* popup = root->GetComponent<GamePopup>();
    ASSERT_NE(popup, nullptr);
    const bool two = std::string(path) == GamePopup::kTwoButtonPath;
    EXPECT_EQ(popup->title.get(), At(root, "Panel/Title")->GetComponent<Text>());
    EXPECT_EQ(popup->text.get(), At(root, "Panel/Text")->GetComponent<Text>());
    EXPECT_EQ(popup->okButton.get(), At(root, "Panel/OkButton")->GetComponent<Button>());
    EXPECT_EQ(popup->cancelButton != nullptr, two);
    EXPECT_EQ(popup->noadIconRoot.get(), At(root, "Panel/OkButton/NoAdIcon"));
    EXPECT_EQ(popup->delayCloseIconRoot.get(), At(root, "Panel/DelayClose"));
    EXPECT_EQ(popup->delayCloseTimeText.get(), At(root, "Panel/DelayClose/Time")->GetComponent<Text>());
    EXPECT_EQ(popup->indicator, nullptr);
    EXPECT_FALSE(popup->delayCloseIconRoot->activeSelf());
    // The popup brings its own group, so it is destroyed after closing.
    EXPECT_TRUE(popup->ownsTweenGroup());
    ASSERT_NE(popup->tweenGroup, nullptr);
    EXPECT_FALSE(popup->tweenGroup->tweenAnimationList.empty());
    // A full-screen blocker takes the presses meant for what is below.
    auto* blocker = root->GetComponent<Image>();
    ASSERT_NE(blocker, nullptr);
    EXPECT_TRUE(blocker->raycastTarget);
    DestroyImmediate(root);
  }
}

TEST_F(ScreenDesignsTest, RunCanvasStartsOnTheTitleWithTheRunPanelsHidden) {
  GameObject* root = Instantiate(Resources::Load<Prefab>("Prefabs_UI/Canvas_Ui"));
  ASSERT_NE(root, nullptr);
  auto* scaler = root->GetComponent<CanvasScaler>();
  ASSERT_NE(root->GetComponent<Canvas>(), nullptr);
  ASSERT_NE(scaler, nullptr);
  EXPECT_EQ(scaler->referenceResolution, (Vector2{1080, 1920}));
  struct Panel {
    const char* name;
    bool active;
    bool group;
  } panels[] = {{"Main_Ui", true, true},      {"Ingame", false, true}, {"score", false, true},
                {"GameContinue", false, true}, {"Indicator", false, false}, {"Intro", true, false}};
  ASSERT_EQ(root->transform()->children().size(), std::size(panels));
  for (size_t i = 0; i < std::size(panels); ++i) {
    GameObject* go = root->transform()->children()[i]->gameObject();
    EXPECT_EQ(go->name(), panels[i].name);
    EXPECT_EQ(go->activeSelf(), panels[i].active) << go->name();
    EXPECT_EQ(go->GetComponent<TweenPlay>() != nullptr, panels[i].group) << go->name();
  }
  // Showing a hidden panel through its group, then hiding it again.
  GameObject* ingame = At(root, "Ingame");
  TweenPlay::Play(ingame, true);
  EXPECT_TRUE(ingame->activeSelf());
  Frames(30);
  TweenPlay::Play(ingame, false);
  Frames(60);
  EXPECT_FALSE(ingame->activeSelf());
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

// Every label of every screen, in each of the sixteen languages, on a 9:16
// screen and on a tall phone's: nothing may be cut off.
TEST_F(ScreenDesignsTest, EveryLabelFitsItsBoxInAllSixteenLanguages) {
  for (const char* path : kScreens) {
    SCOPED_TRACE(path);
    GameObject* root = Instantiate(Resources::Load<Prefab>(path));
    ASSERT_NE(root, nullptr);
    std::vector<Text*> labels;
    root->GetComponentsInChildren(labels, true);
    // Language buttons name their own language, so every language is looked at.
    EachSizeAndLanguage(kPhones, 2, [&](std::pair<int, int> size, int l) {
      for (Text* t : labels) {
        // Other screens' panels nested in the title are held to this by their own tests.
        std::string where = SceneExtension::GetHierarchy(t->gameObject());
        // The title's cloud pair is temporary (the options screen takes it over) and is
        // re-laid with the left column.
        if (where.find("/RewardOffers/") != std::string::npos || where.find("/TitleServices/Cloud") != std::string::npos)
          continue;
        ASSERT_NE(dynamic_cast<RectTransform*>(t->transform()), nullptr);
        Rect box = DesignBox(t->transform());
        const TextLayout& layout = t->Layout({box.width, box.height});
        EXPECT_TRUE(layout.fits) << where << " in " << LanguageName(l) << " at " << size.first << "x" << size.second
                                 << ": '" << t->text() << "'";
        EXPECT_FALSE(layout.missingGlyphs) << where << " '" << t->text() << "'";
      }
    });
    DestroyImmediate(root);
  }
}

// In Arabic the "best" chips read caption first, from the right, with their gap.
TEST_F(ScreenDesignsTest, BestChipsReadRightToLeftInArabic) {
  GameObject* root = Instantiate(Resources::Load<Prefab>("Prefabs_UI/Canvas_Ui"));
  for (const char* chip : {"Main_Ui/BestPanel", "score/BestChip"}) {
    SCOPED_TRACE(chip);
    GameObject* go = At(root, chip);
    ASSERT_NE(go, nullptr);
    go->transform()->parent()->gameObject()->SetActive(true);
    auto box = [&](const char* child) { return dynamic_cast<RectTransform*>(At(go, child)->transform())->CanvasRect(); };
    GameLanguage::ChangeLanguage(ELanguage::English);
    Frames(2);
    EXPECT_LT(box("Caption").x + box("Caption").width + 30, box("BestLabel").x);
    GameLanguage::ChangeLanguage(ELanguage::Arabic);
    Frames(2);
    EXPECT_LT(box("BestLabel").x + box("BestLabel").width + 30, box("Caption").x);
    EXPECT_EQ(At(go, "Caption")->GetComponent<Text>()->alignment(), TextAnchor::MiddleLeft);
    EXPECT_EQ(At(go, "BestLabel")->GetComponent<Text>()->alignment(), TextAnchor::MiddleRight);
  }
  GameLanguage::ChangeLanguage(ELanguage::English);
  DestroyImmediate(root);
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

// Every button and switch of the screens is at least 132 units square (44 pt on a 360x640 pt
// phone), full-screen backdrops aside.
TEST_F(ScreenDesignsTest, EveryControlIsBigEnoughForAThumb) {
  int savedW = Screen::width(), savedH = Screen::height();
  Screen::SetSize(1080, 1920);
  GameObject* canvas = Instantiate(Resources::Load<Prefab>("Prefabs_UI/Canvas_Ui"));
  for (const char* path : kScreens) {
    SCOPED_TRACE(path);
    GameObject* root = std::string(path) == "Prefabs_UI/Canvas_Ui" ? canvas : Instantiate(Resources::Load<Prefab>(path));
    if (root != canvas) root->transform()->SetParent(canvas->transform(), false);
    std::vector<Component*> controls;
    std::vector<Button*> buttons;
    std::vector<Toggle*> toggles;
    root->GetComponentsInChildren(buttons, true);
    root->GetComponentsInChildren(toggles, true);
    controls.insert(controls.end(), buttons.begin(), buttons.end());
    controls.insert(controls.end(), toggles.begin(), toggles.end());
    for (Component* c : controls) {
      ASSERT_NE(dynamic_cast<RectTransform*>(c->transform()), nullptr);
      Rect box = DesignBox(c->transform());
      if (box.width >= 1000 && box.height >= 1500) continue;  // a backdrop
      EXPECT_GE(std::min(box.width, box.height), 132) << SceneExtension::GetHierarchy(c->gameObject()) << " is "
                                                        << box.width << "x" << box.height;
    }
    if (root != canvas) DestroyImmediate(root);
  }
  DestroyImmediate(canvas);
  Screen::SetSize(savedW, savedH);
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

// The title's items (the chips, the logo, the mission card, the booster card, the bottom row,
// and each button or badge that other screens nest down its two edges) keep clear of one
// another in every language, on a 9:16 screen and on tall phones, whose canvas is only about
// 960 units wide: no drawn part of one (an image, or a label as far as its text reaches)
// overlaps a drawn part of another, and every label fits. Parts shown only at times (the video
// offer, the booster's "on" face) count too.
TEST_F(ScreenDesignsTest, TheTitlesItemsStayClearOfOneAnother) {
  GameObject* root = Instantiate(Resources::Load<Prefab>("Prefabs_UI/Canvas_Ui"));
  ASSERT_NE(root, nullptr);
  GameObject* title = At(root, "Main_Ui");
  ASSERT_NE(title, nullptr);
  struct Part {
    std::string item;
    Graphic* graphic;
  };
  std::vector<Part> parts;
  for (Transform* child : title->transform()->children()) {
    const std::string& name = child->gameObject()->name();
    bool nested = name == "TitleServices" || name == "RewardOffers";
    for (Transform* item : nested ? child->children() : std::vector<Transform*>{child}) {
      std::vector<Graphic*> graphics;
      item->gameObject()->GetComponentsInChildren(graphics, true);
      for (Graphic* g : graphics)
        if (g->color.a > 0) parts.push_back({name + "/" + item->gameObject()->name(), g});
    }
  }
  ASSERT_GT(parts.size(), 20u);
  // Where a part draws: an image its whole box; a label where its text reaches in the box.
  auto drawn = [](Graphic* g, Rect& r) {
    auto* rt = dynamic_cast<RectTransform*>(g->transform());
    if (!rt) return false;
    r = rt->CanvasRect();
    auto* text = dynamic_cast<Text*>(g);
    if (!text) return true;
    if (text->text().empty()) return false;
    const TextLayout& layout = text->Layout({r.width, r.height});
    EXPECT_TRUE(layout.fits) << SceneExtension::GetHierarchy(g->gameObject()) << ": '" << text->text() << "'";
    int column = static_cast<int>(text->alignment()) % 3, row = static_cast<int>(text->alignment()) / 3;
    float spareX = std::max(0.f, r.width - layout.width);
    r.x += column == 0 ? 0 : column == 1 ? spareX / 2 : spareX;
    r.width -= spareX;
    if (row == 1) {
      float spareY = std::max(0.f, r.height - layout.height);
      r.y += spareY / 2;
      r.height -= spareY;
    }
    return true;
  };
  auto overlap = [](const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  std::set<std::string> reported;
  // 9:16, a tall phone, and one between.
  EachSizeAndLanguage({{1080, 1920}, {1170, 2532}, {1080, 2400}}, 2, [&](std::pair<int, int> size, int l) {
    std::vector<std::pair<size_t, Rect>> boxes;
    for (size_t i = 0; i < parts.size(); ++i) {
      Rect r;
      if (drawn(parts[i].graphic, r)) boxes.push_back({i, r});
    }
    for (size_t a = 0; a < boxes.size(); ++a)
      for (size_t b = a + 1; b < boxes.size(); ++b) {
        const Part& pa = parts[boxes[a].first];
        const Part& pb = parts[boxes[b].first];
        if (pa.item == pb.item || !overlap(boxes[a].second, boxes[b].second)) continue;
        // One report for each pair of items.
        if (!reported.insert(pa.item + " | " + pb.item).second) continue;
        ADD_FAILURE() << SceneExtension::GetHierarchy(pa.graphic->gameObject()) << " overlaps "
                      << SceneExtension::GetHierarchy(pb.graphic->gameObject()) << " in " << LanguageName(l) << " at "
                      << size.first << "x" << size.second;
      }
  });
  DestroyImmediate(root);
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

// Where a label's glyphs actually land, left to right, in canvas units.
struct InkSpan {
  float left = 0, right = 0;
  int fontSize = 0;
  int lines = 0;
  bool any = false;
};
InkSpan Ink(Text* t) {
  InkSpan s;
  auto* rt = dynamic_cast<RectTransform*>(t->transform());
  if (!rt) return s;
  Rect box;
  UiAffine map;
  rt->ComputeFromParents(box, map);
  const TextLayout& layout = t->Layout({box.width, box.height});
  s.fontSize = layout.fontSize;
  for (const TextLine& line : layout.lines) s.lines += line.glyphCount > 0;
  for (const ShapedGlyph& g : layout.glyphs) {
    if (g.advance <= 0) continue;
    float a = map.Apply(Vector2{box.x + g.x, 0}).x, b = map.Apply(Vector2{box.x + g.x + g.advance, 0}).x;
    if (!s.any || std::min(a, b) < s.left) s.left = std::min(a, b);
    if (!s.any || std::max(a, b) > s.right) s.right = std::max(a, b);
    s.any = true;
  }
  return s;
}

// A label on a pill-shaped plate must stay inside the plate's outline: at the height of
// the letters the round ends take away part of the width, and a little room is left.
std::string PillOverflow(Text* t) {
  Transform* parent = t->transform()->parent();
  Image* plate = parent ? parent->gameObject()->GetComponent<Image>() : nullptr;
  if (!plate || plate->sprite().find("Textures/UI/Pill") != 0) return {};
  auto* prt = dynamic_cast<RectTransform*>(parent);
  if (!prt) return {};
  Rect pbox;
  UiAffine pmap;
  prt->ComputeFromParents(pbox, pmap);
  Rect pill = pmap.Apply(pbox);
  InkSpan ink = Ink(t);
  if (!ink.any) return {};
  // A small plate (a caption, a chip) holds one line: a second one hangs out of it.
  if (pbox.height < 100 && ink.lines > 1) return std::to_string(ink.lines) + " lines on a plate " +
                                                 std::to_string(static_cast<int>(pbox.height)) + " high";
  const float scale = pill.height / std::max(pbox.height, 1.0f);
  // Letters with their ascenders and marks reach about 1.2 em high (Arabic, Thai and
  // Vietnamese the most); a third of an em more keeps them off the edge.
  const float em = ink.fontSize * scale, r = pill.height / 2, half = std::min(r, 0.6f * em);
  const float inset = r - std::sqrt(r * r - half * half) + 0.35f * em;
  const float lo = pill.x + inset, hi = pill.x + pill.width - inset;
  if (ink.left >= lo - 0.5f && ink.right <= hi + 0.5f) return {};
  std::ostringstream out;
  out << "letters " << ink.left << ".." << ink.right << " outside the plate's room " << lo << ".." << hi;
  return out.str();
}

// Every label on a pill-shaped plate (the title's button captions, chips, pill buttons)
// reads inside its plate in all sixteen languages, also the captions the code fills in.
TEST_F(ScreenDesignsTest, CaptionsStayInsideTheirPillsInAllSixteenLanguages) {
  // Labels whose text the code sets, with every text they can show.
  const std::pair<const char*, std::vector<const char*>> filled[] = {
      {"TitleServices/Login/Caption/Label", {"FEATURED_TEXT_LOGIN", "FEATURED_TEXT_LOGOUT"}}};
  for (const char* path : ScreensAnd({"Prefabs_UI/Shop", "Prefabs_UI/Cloud"})) {
    SCOPED_TRACE(path);
    GameObject* root = Instantiate(Resources::Load<Prefab>(path));
    ASSERT_NE(root, nullptr);
    std::vector<Text*> labels;
    root->GetComponentsInChildren(labels, true);
    int checked = 0;
    EachSizeAndLanguage(kPhones, 2, [&](std::pair<int, int> size, int l) {
      const char* lang = LanguageName(l);
      for (Text* t : labels) {
        std::string why = PillOverflow(t);
        checked += !t->text().empty();
        EXPECT_TRUE(why.empty()) << SceneExtension::GetHierarchy(t->gameObject()) << " in " << lang << " at "
                                 << size.first << "x" << size.second << ": '" << t->text() << "': " << why;
      }
      for (const auto& [where, keys] : filled) {
        GameObject* go = std::string(path) == "Prefabs_UI/Canvas_Ui" ? At(root, std::string("Main_Ui/") + where) : nullptr;
        if (!go) continue;
        Text* t = go->GetComponent<Text>();
        ASSERT_NE(t, nullptr) << where;
        for (const char* k : keys) {
          t->SetText(GameLanguage::GetText(k));
          std::string why = PillOverflow(t);
          EXPECT_TRUE(why.empty()) << where << " in " << lang << ": '" << t->text() << "': " << why;
        }
      }
    });
    EXPECT_GT(checked, 0);
    DestroyImmediate(root);
  }
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

// Every message the game puts in a popup fits the popup's text box, in all sixteen
// languages, and the box ends above the buttons: no line runs under OK or Cancel.
TEST_F(ScreenDesignsTest, EveryPopupMessageFitsAboveItsButtons) {
  const char* messages[] = {"Reward_Desc",     "NotEnoughGem",    "Cloud_Load_OK",         "Cloud_No_Data",
                            "Cloud_Load_Fail", "Cloud_Save_OK",   "Cloud_Save_Fail",       "Error_Login",
                            "Need_Login",      "UI_Ask_Quit",     "TextForm_Title_WatchAD", "ui_please_vote",
                            "Game_PopUpText_CenterNotLoginIOS"};
  for (const char* path : {"Prefabs_UI/GamePopup_OneButton", "Prefabs_UI/GamePopup_TwoButton"}) {
    SCOPED_TRACE(path);
    GameObject* root = Instantiate(Resources::Load<Prefab>(path));
    ASSERT_NE(root, nullptr);
    GameObject* textObject = At(root, "Panel/Text");
    ASSERT_NE(textObject, nullptr);
    Text* text = textObject->GetComponent<Text>();
    for (const char* button : {"Panel/OkButton", "Panel/CancelButton"}) {
      GameObject* b = At(root, button);
      if (!b) continue;
      Rect t = CanvasBox(textObject->transform()), r = CanvasBox(b->transform());
      // Canvas y grows upwards: the text box's lower edge stays above the button's top.
      EXPECT_GE(t.y, r.y + r.height) << button;
    }
    EachSizeAndLanguage(kPhones, 0, [&](std::pair<int, int>, int l) {
      for (const char* key : messages) {
        text->SetText(GameLanguage::GetText(key));
        Rect local = DesignBox(text->transform());
        EXPECT_TRUE(text->Layout({local.width, local.height}).fits)
            << key << " in " << LanguageName(l) << ": '" << text->text() << "'";
      }
    });
    DestroyImmediate(root);
  }
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

// Two labels side by side never share room: a text that fills its box (a long title that
// wraps, a language that runs long) would otherwise write over its neighbour. Deliberate
// layers are listed with their reason.
TEST_F(ScreenDesignsTest, SiblingLabelsNeverShareRoom) {
  // name pairs that are one reading drawn in two pieces, flush or layered on purpose
  const std::pair<const char*, const char*> layered[] = {
      {"Shadow", "TitleText"},  // the logo and its own shadow
      {"Plus", "Amount"},       // the promotion gift's "+30"
      {"Count", "Times"},       // the combo disc's "12" and its "x"
      {"Score", "Percent"},     // the run badges' figure and its unit
  };
  int savedW = Screen::width(), savedH = Screen::height();
  for (const char* path : ScreensAnd({"Prefabs_UI/Cloud"})) {
    SCOPED_TRACE(path);
    GameObject* root = Instantiate(Resources::Load<Prefab>(path));
    ASSERT_NE(root, nullptr);
    std::vector<Text*> labels;
    root->GetComponentsInChildren(labels, true);
    for (const auto& size : kPhones) {
      Screen::SetSize(size.first, size.second);
      for (size_t i = 0; i < labels.size(); ++i)
        for (size_t k = i + 1; k < labels.size(); ++k) {
          if (labels[i]->transform()->parent() != labels[k]->transform()->parent()) continue;
          const std::string a = labels[i]->gameObject()->name(), b = labels[k]->gameObject()->name();
          bool deliberate = false;
          for (const auto& [x, y] : layered) deliberate |= (a == x && b == y) || (a == y && b == x);
          if (deliberate) continue;
          Rect p = CanvasBox(labels[i]->transform()), q = CanvasBox(labels[k]->transform());
          float w = std::min(p.x + p.width, q.x + q.width) - std::max(p.x, q.x);
          float h = std::min(p.y + p.height, q.y + q.height) - std::max(p.y, q.y);
          EXPECT_FALSE(w > 0.5f && h > 0.5f) << SceneExtension::GetHierarchy(labels[i]->gameObject()) << " and " << b
                                             << " share " << w << "x" << h << " at " << size.first << "x"
                                             << size.second;
        }
    }
    DestroyImmediate(root);
  }
  Screen::SetSize(savedW, savedH);
}

}  // namespace
}  // namespace sg::test
