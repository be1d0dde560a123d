// Fonts missing from the content folder (the web page ships only the Latin one):
// labels draw with the fallback, the font is fetched once, and when it lands the
// labels shape again with its glyphs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/text/fonts.h"
#include "engine/text/text_layout.h"
#include "engine/ui/text.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

namespace fs = std::filesystem;

struct FakeRequest {
  std::string fileName, dest;
  std::function<void(bool, const std::string&)> done;
};

class FontFetchTest : public EngineTest {
 protected:
  // A content folder holding only the Latin font, as the page's package does.
  std::string contentDir() override {
    root_ = fs::temp_directory_path() / ("sg-fontfetch-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Fonts");
    fs::copy_file(kFonts / "NotoSans-Regular.ttf", root_ / "Fonts/NotoSans-Regular.ttf");
    return root_.string();
  }
  void SetUp() override {
    EngineTest::SetUp();
    text::Fonts::Unload();
    text::Fonts::SetFetch([this](const std::string& name, const std::string& dest, auto done) {
      requests_.push_back({name, dest, std::move(done)});
      return true;
    });
  }
  void TearDown() override {
    text::Fonts::SetFetch({});
    TextSettings::SetLanguage(TextLanguage::English);
    text::Fonts::Unload();  // later tests load the fonts from the real content again
    EngineTest::TearDown();
    fs::remove_all(root_);
  }
  // Back to the page's start: only the Latin font on disk, nothing loaded or asked for.
  void Restart() {
    text::Fonts::Unload();
    requests_.clear();
    for (const auto& e : fs::directory_iterator(root_ / "Fonts"))
      if (e.path().filename() != "NotoSans-Regular.ttf") fs::remove(e.path());
  }
  // Answers a request as the download would: the real file written to its destination.
  void Arrive(FakeRequest& r) {
    fs::copy_file(kFonts / r.fileName, r.dest, fs::copy_options::overwrite_existing);
    r.done(true, {});
  }
  Text* Label(const char* s, TextLanguage lang) {
    Text* t = GameObject::Create("label")->AddComponent<Text>();
    t->SetText(s);
    t->SetLanguage(lang);
    return t;
  }
  static int Errors(const Log::Capture& log, std::string_view part) {
    int n = 0;
    for (const LogLine& l : log.lines()) n += l.level == LogLevel::Error && l.text.find(part) != std::string::npos;
    return n;
  }
  static bool AllReal(const TextLayout& l) {
    for (const ShapedGlyph& g : l.glyphs)
      if (g.glyph == 0) return false;
    return !l.glyphs.empty() && !l.missingGlyphs;
  }

  const fs::path kFonts = SKYGLIDE_SOURCE_DIR "/content/Fonts";
  fs::path root_;
  std::vector<FakeRequest> requests_;
};

TEST_F(FontFetchTest, MissingFontDrawsWithFallbackThenReshapesWhenItArrives) {
  struct Case {
    const char* text;
    TextLanguage lang;
    const char* file;
    FontSlot slot;
  };
  const Case cases[] = {
      {"直角の骨", TextLanguage::Japanese, "NotoSansCJK-JP.otf", FontSlot::CjkJP},
      {"สวัสดี", TextLanguage::Thai, "NotoSansThai-Regular.ttf", FontSlot::Thai},
      {"مرحبا", TextLanguage::Arabic, "NotoSansArabic-Regular.ttf", FontSlot::Arabic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Restart();
    Text* t = Label(c.text, c.lang);
    Vector2 box{1000, 200};
    const TextLayout& before = t->Layout(box);
    EXPECT_FALSE(AllReal(before));
    EXPECT_GE(text::Fonts::Pending(), 1);
    // The label's own font was asked for, into the content folder, and only once.
    int asked = 0;
    FakeRequest* mine = nullptr;
    for (FakeRequest& r : requests_)
      if (r.fileName == c.file) {
        ++asked;
        mine = &r;
      }
    ASSERT_EQ(asked, 1);
    EXPECT_EQ(requests_.size(), 1u) << "only the font the text needs is fetched";
    EXPECT_EQ(fs::path(mine->dest), root_ / "Fonts" / c.file);
    // Nothing changed yet: no re-shaping, no second request.
    unsigned layouts = t->layoutCount();
    size_t requested = requests_.size();
    t->Layout(box);
    EXPECT_EQ(t->layoutCount(), layouts);
    EXPECT_EQ(requests_.size(), requested);

    unsigned version = text::Fonts::Version();
    Arrive(*mine);
    EXPECT_GT(text::Fonts::Version(), version);
    const TextLayout& after = t->Layout(box);
    EXPECT_EQ(t->layoutCount(), layouts + 1);
    EXPECT_TRUE(AllReal(after));
    for (const ShapedGlyph& g : after.glyphs) EXPECT_EQ(g.font, c.slot);
    EXPECT_EQ(text::Fonts::Pending(), 0);
  }
}

TEST_F(FontFetchTest, FailedOrBrokenDownloadIsReportedOnceAndKeepsTheFallback) {
  struct Case {
    const char* name;
    std::function<void(FakeRequest&)> answer;
    const char* logged;
  };
  const Case cases[] = {
      {"network", [](FakeRequest& r) { r.done(false, "HTTP 404"); }, "font download failed"},
      {"corrupt",
       [](FakeRequest& r) {
         std::ofstream(r.dest, std::ios::binary) << "not a font";
         r.done(true, {});
       },
       "not a font file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Log::Capture log;
    Text* t = Label("안녕", TextLanguage::Korean);
    t->Layout({500, 100});
    ASSERT_EQ(requests_.size(), 1u);
    ASSERT_EQ(requests_[0].fileName, "NotoSansCJK-KR.otf");
    c.answer(requests_[0]);
    for (int i = 0; i < 3; ++i) {
      t->MarkLayoutDirty();
      EXPECT_FALSE(AllReal(t->Layout({500, 100})));
    }
    // The others may be searched for a stand-in glyph now, but the failed font is not asked again.
    int korean = 0;
    for (const FakeRequest& r : requests_) korean += r.fileName == "NotoSansCJK-KR.otf";
    EXPECT_EQ(korean, 1);
    EXPECT_EQ(Errors(log, c.logged), 1);
  }
}

TEST_F(FontFetchTest, SettingTheLanguageStartsItsFontAndStaleAnswersAreDropped) {
  TextSettings::SetLanguage(TextLanguage::English);
  TextSettings::SetLanguage(TextLanguage::ChineseTraditional);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].fileName, "NotoSansCJK-TC.otf");
  EXPECT_EQ(text::Fonts::Pending(), 1);
  // Back and forth: the download already running is not started twice.
  TextSettings::SetLanguage(TextLanguage::English);
  TextSettings::SetLanguage(TextLanguage::ChineseTraditional);
  EXPECT_EQ(requests_.size(), 1u);

  // An answer to a download from before Unload() changes nothing.
  text::Fonts::Unload();
  unsigned version = text::Fonts::Version();
  Arrive(requests_[0]);
  EXPECT_EQ(text::Fonts::Version(), version);
  EXPECT_EQ(text::Fonts::Pending(), 0);
  // The file is there now: the label loads it from disk without asking.
  requests_.clear();
  EXPECT_TRUE(AllReal(Label("你好", TextLanguage::ChineseTraditional)->Layout({500, 100})));
  EXPECT_TRUE(requests_.empty());
}

TEST_F(FontFetchTest, WithoutAFetchMissingFontsAreReportedAsBefore) {
  text::Fonts::SetFetch([](const std::string&, const std::string&, auto) { return false; });
  Log::Capture log;
  EXPECT_FALSE(AllReal(Label("直角", TextLanguage::Japanese)->Layout({500, 100})));
  EXPECT_EQ(text::Fonts::Pending(), 0);
  EXPECT_EQ(Errors(log, "font not found: Fonts/NotoSansCJK-JP"), 1);
}

// The page's first frame: only the Latin font's cut in the content folder. Its characters draw
// at once from the cut, the whole font is fetched beside it, and letters beyond the cut come
// when it lands; a failed download keeps the cut.
class FirstFrameCutTest : public FontFetchTest {
 protected:
  std::string contentDir() override {
    root_ = fs::temp_directory_path() / ("sg-fontcut-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Fonts");
    fs::copy_file(kFonts / "NotoSans-FirstFrame.ttf", root_ / "Fonts/NotoSans-FirstFrame.ttf");
    return root_.string();
  }
  void Restart() {
    text::Fonts::Unload();
    requests_.clear();
    fs::remove(root_ / "Fonts/NotoSans-Regular.ttf");
  }
  FakeRequest* Latin() {
    for (FakeRequest& r : requests_)
      if (r.fileName == "NotoSans-Regular.ttf") return &r;
    return nullptr;
  }
};

TEST_F(FirstFrameCutTest, CutDrawsAtOnceAndTheWholeFontFollows) {
  Text* english = Label("Play 1,234 m!", TextLanguage::English);
  Text* russian = Label("Где", TextLanguage::Russian);
  Vector2 box{1000, 200};
  EXPECT_TRUE(AllReal(english->Layout(box))) << "the cut has the first frame's characters";
  EXPECT_FALSE(AllReal(russian->Layout(box)));
  ASSERT_NE(Latin(), nullptr) << "the whole Latin font is asked for as soon as the cut is used";
  EXPECT_EQ(requests_.size(), 1u);
  EXPECT_EQ(fs::path(Latin()->dest), root_ / "Fonts/NotoSans-Regular.ttf");
  EXPECT_TRUE(text::Fonts::Arriving(FontSlot::Latin));
  EXPECT_TRUE(text::Fonts::LettersOnTheirWay(TextLanguage::Russian));
  EXPECT_TRUE(text::Fonts::LettersOnTheirWay(TextLanguage::French));
  EXPECT_FALSE(text::Fonts::LettersOnTheirWay(TextLanguage::English));
  EXPECT_FALSE(text::Fonts::LettersOnTheirWay(TextLanguage::Japanese));
  // The same glyph numbers in both: what the cut shaped is what the whole font shapes.
  std::vector<uint32_t> before;
  for (const ShapedGlyph& g : english->Layout(box).glyphs) before.push_back(g.glyph);

  unsigned version = text::Fonts::Version();
  Arrive(*Latin());
  EXPECT_GT(text::Fonts::Version(), version);
  EXPECT_TRUE(AllReal(russian->Layout(box)));
  std::vector<uint32_t> after;
  for (const ShapedGlyph& g : english->Layout(box).glyphs) after.push_back(g.glyph);
  EXPECT_EQ(before, after);
  EXPECT_FALSE(text::Fonts::LettersOnTheirWay(TextLanguage::Russian));
  EXPECT_EQ(requests_.size(), 1u);
}

TEST_F(FirstFrameCutTest, FailedDownloadKeepsTheCut) {
  Restart();
  Log::Capture log;
  Text* english = Label("Best 42", TextLanguage::English);
  Vector2 box{1000, 200};
  english->Layout(box);
  ASSERT_NE(Latin(), nullptr);
  Latin()->done(false, "HTTP 404");
  EXPECT_FALSE(text::Fonts::LettersOnTheirWay(TextLanguage::Russian));
  english->MarkLayoutDirty();
  EXPECT_TRUE(AllReal(english->Layout(box)));
  EXPECT_FALSE(AllReal(Label("Где", TextLanguage::Russian)->Layout(box)));
  EXPECT_EQ(Errors(log, "font download failed: NotoSans-Regular.ttf"), 1);
  // The other fonts may be searched for a stand-in glyph now, but the failed one is not asked again.
  int latin = 0;
  for (const FakeRequest& r : requests_) latin += r.fileName == "NotoSans-Regular.ttf";
  EXPECT_EQ(latin, 1);
}

}  // namespace
}  // namespace sg::test
