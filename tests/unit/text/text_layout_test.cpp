/*
 * Shapes short strings in several scripts through LayoutText and checks the resulting glyphs,
 * lines and flags against what each script needs. Tests read results through the cluster of a
 * glyph, an index into the tag-free plain text, so they can tell which character a glyph came from
 * whatever its visual order. One test counts shaping work through a Text component, and the last
 * works on the pixel pages of the glyph atlas directly. The global language and the atlas are
 * shared state, so the tests that change them reset them.
 */
#include "engine/text/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/resources/resources.h"
#include "engine/text/fonts.h"
#include "engine/text/glyph_atlas.h"
#include "engine/ui/text.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

class TextLayoutTest : public EngineTest {
 protected:
  // The default box is far larger than the short strings used here, so wrapping and fitting matter
  // only to the tests that pass their own box.
  TextLayout Lay(std::string_view s, TextLanguage lang = TextLanguage::English, Vector2 box = {4000, 1000},
                 TextStyle st = {}) {
    TextLayout out;
    LayoutText(s, st, box, lang, out);
    return out;
  }
  // Glyph ids of each character shaped on its own.
  uint32_t Isolated(std::string_view ch, TextLanguage lang) {
    // A letter laid out with no neighbours takes its unjoined form, which gives the joining test
    // something to differ from.
    TextLayout l = Lay(ch, lang);
    EXPECT_EQ(l.glyphs.size(), 1u);
    // The expectation above does not stop the helper, so an empty result returns 0 instead of
    // reading past the end.
    return l.glyphs.empty() ? 0 : l.glyphs[0].glyph;
  }
};

TEST_F(TextLayoutTest, ArabicComesOutRightToLeftInJoinedForms) {
  // beh, yeh, teh: initial, medial and final forms when joined.
  TextLayout l = Lay("بيت", TextLanguage::Arabic);
  ASSERT_EQ(l.glyphs.size(), 3u);
  ASSERT_EQ(l.lines.size(), 1u);
  EXPECT_TRUE(l.lines[0].rightToLeft);
  EXPECT_FALSE(l.missingGlyphs);
  // Visual order left to right is the reverse of the logical order.
  EXPECT_EQ(l.glyphs[0].cluster, 2u);
  EXPECT_EQ(l.glyphs[1].cluster, 1u);
  EXPECT_EQ(l.glyphs[2].cluster, 0u);
  // Clusters alone would not show where the glyphs are placed; x must also grow with the glyph
  // index.
  EXPECT_LT(l.glyphs[0].x, l.glyphs[1].x);
  EXPECT_LT(l.glyphs[1].x, l.glyphs[2].x);
  const char* letters[] = {"ب", "ي", "ت"};
  for (const ShapedGlyph& g : l.glyphs) {
    EXPECT_EQ(g.font, FontSlot::Arabic);
    // The cluster doubles as an index into the letters: cluster 2 is teh, so its glyph in the word
    // is compared with teh shaped alone. A different id means that a joined form was chosen.
    EXPECT_NE(g.glyph, Isolated(letters[g.cluster], TextLanguage::Arabic))
        << "letter " << g.cluster << " was not joined";
  }
}

TEST_F(TextLayoutTest, NumbersKeepTheirOrderInsideEitherDirection) {
  struct Case {
    const char* text;
    size_t firstDigit;  // plain-text index of the first of three digits
    // Expected direction of the line. All cases are laid out as Arabic, yet the one that begins
    // with Latin letters must still run left to right.
    bool rtl;
  };
  // Three letters and a space come before the number in each string, hence index 4.
  const Case cases[] = {
      {"abc ١٢٣", 4, false},
      {"عدد ١٢٣ هنا", 4, true},
      {"عدد 123 هنا", 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextLayout l = Lay(c.text, TextLanguage::Arabic);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.lines[0].rightToLeft, c.rtl);
    EXPECT_FALSE(l.missingGlyphs);
    // Looks a glyph up by character, since glyph order differs from text order in a right-to-left
    // line. A character without a glyph is reported and gives 0.0f, the same type as x, as the
    // lambda's deduced return type requires.
    auto xOf = [&](size_t cluster) {
      for (const ShapedGlyph& g : l.glyphs)
        if (g.cluster == cluster) return g.x;
      ADD_FAILURE() << "no glyph for character " << cluster;
      return 0.0f;
    };
    // Digits read left to right.
    EXPECT_LT(xOf(c.firstDigit), xOf(c.firstDigit + 1));
    EXPECT_LT(xOf(c.firstDigit + 1), xOf(c.firstDigit + 2));
    // The words around them follow the paragraph's direction.
    if (c.rtl) {
      // Character 0 is compared with the digit nearest to it: the rightmost one here, as the first
      // word lies to the right of the number, and the leftmost one in the other branch.
      EXPECT_GT(xOf(0), xOf(c.firstDigit + 2));
    } else {
      EXPECT_LT(xOf(0), xOf(c.firstDigit));
    }
  }
}

TEST_F(TextLayoutTest, ThaiMarksTakeNoAdvanceAndSitAboveTheirConsonant) {
  // tho thahan + sara ii + mai ek: one consonant, two stacked marks.
  TextLayout l = Lay("ที่", TextLanguage::Thai);
  ASSERT_EQ(l.glyphs.size(), 3u);
  EXPECT_FALSE(l.missingGlyphs);
  EXPECT_GT(l.glyphs[0].advance, 0);
  // Marks with no advance leave the pen where the consonant put it, so the next consonant is not
  // pushed away.
  EXPECT_EQ(l.glyphs[1].advance, 0);
  EXPECT_EQ(l.glyphs[2].advance, 0);
  // The tone mark goes higher (or takes a raised form) over the vowel than on a bare consonant.
  TextLayout bare = Lay("ท่", TextLanguage::Thai);
  ASSERT_EQ(bare.glyphs.size(), 2u);
  // Smaller y is higher. The tone mark is glyph 2 after the vowel but glyph 1 on the bare
  // consonant. It counts as raised if it sits more than one unit higher or if the font chose
  // another glyph for it.
  bool raised = l.glyphs[2].y < bare.glyphs[1].y - 1 || l.glyphs[2].glyph != bare.glyphs[1].glyph;
  EXPECT_TRUE(raised);
}

TEST_F(TextLayoutTest, HanCharactersUseTheFaceOfTheCurrentLanguage) {
  struct Case {
    TextLanguage lang;
    FontSlot slot;
  };
  const Case cases[] = {{TextLanguage::Japanese, FontSlot::CjkJP},
                        {TextLanguage::Korean, FontSlot::CjkKR},
                        {TextLanguage::ChineseSimplified, FontSlot::CjkSC},
                        {TextLanguage::ChineseTraditional, FontSlot::CjkTC}};
  // Filled in the order of the cases, so index 0 is Japanese and index 2 Simplified Chinese in the
  // comparison below.
  std::vector<std::vector<uint8_t>> shapes;
  for (const Case& c : cases) {
    TextLayout l = Lay("直", c.lang);
    ASSERT_EQ(l.glyphs.size(), 1u);
    EXPECT_EQ(l.glyphs[0].font, c.slot);
    text::GlyphBitmap bm;
    // Glyph numbers from different fonts cannot be compared with each other, so the drawn pixels
    // are.
    ASSERT_TRUE(text::Fonts::Render(c.slot, l.glyphs[0].glyph, 64, bm));
    shapes.push_back(bm.pixels);
  }
  // The Japanese and Simplified Chinese forms of this character are drawn differently.
  EXPECT_NE(shapes[0], shapes[2]);
  // The global language decides when a label does not choose.
  TextSettings::SetLanguage(TextLanguage::ChineseTraditional);
  TextLayout l;
  // This overload takes no language, which leaves the choice to the global setting.
  LayoutText("直", TextStyle{}, {1000, 1000}, l);
  // Restored before the checks, because a failed ASSERT returns at once and would leave
  // Traditional Chinese set.
  TextSettings::SetLanguage(TextLanguage::English);
  ASSERT_EQ(l.glyphs.size(), 1u);
  EXPECT_EQ(l.glyphs[0].font, FontSlot::CjkTC);
}

TEST_F(TextLayoutTest, LinesBreakWhereTheScriptAllows) {
  struct Case {
    const char* name;
    const char* text;
    TextLanguage lang;
    float width;
  };
  const Case cases[] = {
      {"latin", "Glide through the sky and collect the gems before the track ends", TextLanguage::English, 400},
      {"japanese", "こんにちは！今日も空を駆け抜けよう。今日も空を駆け抜けよう。", TextLanguage::Japanese, 300},
      {"thai", "ร่อนผ่านท้องฟ้าและเก็บอัญมณีให้ได้มากที่สุด", TextLanguage::Thai, 300},
      {"arabic", "حلّق في السماء واجمع الجواهر قبل نهاية الطريق", TextLanguage::Arabic, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextStyle st;
    st.hAlign = TextHAlign::Left;
    // The height of 4000 leaves the width as the only real limit, so fits should stay true however
    // many lines are made.
    TextLayout l = Lay(c.text, c.lang, {c.width, 4000}, st);
    EXPECT_GT(l.lines.size(), 1u);
    EXPECT_TRUE(l.fits);
    EXPECT_FALSE(l.missingGlyphs);
    size_t glyphs = 0;
    for (const TextLine& line : l.lines) {
      // Half a unit of slack allows for rounding in the summed advances.
      EXPECT_LE(line.width, c.width + 0.5f);
      glyphs += static_cast<size_t>(line.glyphCount);
      ASSERT_GT(line.glyphCount, 0);
      // No line starts with a space or a mark that belongs to the line before.
      uint32_t first = ~0u;
      // The line's first character is the one with the lowest cluster, not the one at firstGlyph:
      // in a right-to-left line the leftmost glyph comes from the end of the text. Starting from
      // the largest value lets any cluster replace it.
      for (int i = 0; i < line.glyphCount; ++i)
        first = std::min(first, l.glyphs[static_cast<size_t>(line.firstGlyph + i)].cluster);
      char32_t ch = l.plain[first];
      EXPECT_NE(ch, U' ');
      // These ranges hold the Thai vowel signs and tone marks that attach to the consonant before
      // them.
      EXPECT_FALSE(ch == 0x0E31 || (ch >= 0x0E34 && ch <= 0x0E3A) || (ch >= 0x0E47 && ch <= 0x0E4E))
          << "line starts with a Thai mark";
      EXPECT_NE(ch, U'。');
      if (first > 0) {
        // The Thai vowels from 0x0E40 to 0x0E44 are written before their consonant, so a break
        // right after one would split the syllable.
        char32_t before = l.plain[first - 1];
        EXPECT_FALSE(before >= 0x0E40 && before <= 0x0E44) << "line break after a Thai leading vowel";
      }
    }
    // The counts of the lines must add up to the whole list, which shows up glyphs that no line
    // covers.
    EXPECT_EQ(l.glyphs.size(), glyphs);
  }
}

TEST_F(TextLayoutTest, ColourTagsAndLineBreaks) {
  TextLayout l = Lay("<color=#FF000080>ab</color>c\n<color=red>d</color><b>e</b><color=nonsense>");
  // Tags that are understood vanish from the plain text, but one with an unknown colour stays as
  // ordinary characters.
  EXPECT_EQ(l.plain, U"abc\nde<color=nonsense>");
  ASSERT_EQ(l.lines.size(), 2u);
  EXPECT_GT(l.lines[1].baseline, l.lines[0].baseline);
  for (const ShapedGlyph& g : l.glyphs) {
    char32_t ch = l.plain[g.cluster];
    if (ch == 'a' || ch == 'b') {
      EXPECT_TRUE(g.tagged);
      // Alpha 80 in hex is 128 of 255, about 0.502, hence the tolerance.
      EXPECT_NEAR(g.color.a, 0.5f, 0.01f);
      EXPECT_EQ(g.color.r, 1.0f);
    } else if (ch == 'd') {
      EXPECT_TRUE(g.tagged);
      EXPECT_EQ(g.color, Color::red());
    } else {
      // Covers c, e and the letters of the leftover tag, which contains no a, b or d. The bold tag
      // is removed without marking its letter as tagged.
      EXPECT_FALSE(g.tagged) << static_cast<int>(ch);
    }
  }
  TextStyle plain;
  plain.richText = false;
  EXPECT_EQ(Lay("<color=red>d</color>", TextLanguage::English, {4000, 1000}, plain).plain, U"<color=red>d</color>");
}

TEST_F(TextLayoutTest, BestFitShrinksUntilTheTextFits) {
  const char* text = "Glide through the sky and collect every gem you can find on the way down";
  TextStyle st;
  st.fontSize = 80;
  Vector2 box{300, 200};
  TextLayout big = Lay(text, TextLanguage::English, box, st);
  // Without best fit the size stays at 80 and the overflow is only reported through fits.
  EXPECT_FALSE(big.fits);
  EXPECT_EQ(big.fontSize, 80);
  st.bestFit = true;
  st.minSize = 8;
  TextLayout fit = Lay(text, TextLanguage::English, box, st);
  EXPECT_TRUE(fit.fits);
  EXPECT_LT(fit.fontSize, 80);
  EXPECT_GE(fit.fontSize, 8);
  EXPECT_LE(fit.height, box.y);
  for (const TextLine& line : fit.lines) EXPECT_LE(line.width, box.x + 0.5f);
  // The largest size that fits: one point more does not.
  st.bestFit = false;
  // The chosen size is fed back as a fixed one, a point larger: had best fit picked 24, then 25
  // would have to overflow.
  st.fontSize = fit.fontSize + 1;
  EXPECT_FALSE(Lay(text, TextLanguage::English, box, st).fits);
}

TEST_F(TextLayoutTest, LabelsReshapeOnlyWhenTextSizeBoxOrLanguageChange) {
  GameObject* go = GameObject::Create("label");
  Text* t = go->AddComponent<Text>();
  t->SetText("直 hello");
  Vector2 box{500, 100};
  // Runs a change, lays the label out twice and tells whether the global shape count moved. The
  // second Layout must find nothing to do, so at most one new layout is allowed. The box is
  // captured by reference, so a change may replace it too.
  auto shapesFor = [&](auto&& change) {
    uint64_t before = TextShapeCount();
    unsigned layouts = t->layoutCount();
    change();
    t->Layout(box);
    t->Layout(box);
    EXPECT_LE(t->layoutCount(), layouts + 1);
    return TextShapeCount() != before;
  };
  // Takes the first shaping out of the way, or the case with no change would be charged for it.
  t->Layout(box);
  EXPECT_FALSE(shapesFor([] {}));
  EXPECT_FALSE(shapesFor([&] { t->SetText("直 hello"); }));
  EXPECT_FALSE(shapesFor([&] { t->SetColor(Color::red()); }));
  EXPECT_TRUE(shapesFor([&] { t->SetText("直 bye"); }));
  EXPECT_TRUE(shapesFor([&] { t->SetFontSize(30); }));
  EXPECT_TRUE(shapesFor([&] { box = {400, 100}; }));
  EXPECT_TRUE(shapesFor([&] { TextSettings::SetLanguage(TextLanguage::Japanese); }));
  // The text starts with the Han character, so glyph 0 shows which regional face was picked.
  EXPECT_EQ(t->Layout(box).glyphs[0].font, FontSlot::CjkJP);
  // A label with its own language ignores the game's.
  t->SetLanguage(TextLanguage::ChineseSimplified);
  // Absorbs the reshape caused by the label's own new language, so that the next check sees only
  // the global change.
  t->Layout(box);
  EXPECT_FALSE(shapesFor([&] { TextSettings::SetLanguage(TextLanguage::Korean); }));
  TextSettings::SetLanguage(TextLanguage::English);
}

// Every character the content uses has a glyph in the subset fonts, in every
// CJK region (tools/fonts/subset_fonts.py rebuilds them).
TEST_F(TextLayoutTest, EveryContentCharacterHasAGlyph) {
  namespace fs = std::filesystem;
  const fs::path root = SKYGLIDE_SOURCE_DIR "/content";
  int checked = 0;
  for (auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    if (ext != ".csv" && ext != ".json" && ext != ".txt") continue;
    if (entry.path().string().find("/Fonts/") != std::string::npos) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      // Each region has its own font, so a character present in one may be lacking in another.
      for (TextLanguage lang : {TextLanguage::Japanese, TextLanguage::Korean, TextLanguage::ChineseSimplified,
                                TextLanguage::ChineseTraditional}) {
        TextStyle st;
        // With rich text off, tags are checked as plain characters too; no wrapping and a huge box
        // keep each line of the file whole.
        st.richText = false;
        st.wrap = false;
        TextLayout l;
        LayoutText(line, st, {1e6f, 1e6f}, lang, l);
        // Glyph 0 is the font's missing-glyph entry. Tabs are exempt, as they need no picture.
        for (const ShapedGlyph& g : l.glyphs)
          if (g.glyph == 0 && l.plain[g.cluster] != '\t')
            ADD_FAILURE() << entry.path() << ": U+" << std::hex << static_cast<uint32_t>(l.plain[g.cluster])
                          << " has no glyph (" << TextSettings::LanguageName(lang) << " fonts)";
      }
      ++checked;
    }
  }
  // Counts lines, not files, and keeps the test from passing when nothing was read.
  EXPECT_GT(checked, 16);
}

TEST_F(TextLayoutTest, ShowcaseLabelsShapeInTheirOwnLanguages) {
  std::ifstream in(SKYGLIDE_SOURCE_DIR "/content/Showcase/labels.txt");
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Each line holds a language name, a tab and the label text.
    size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    TextLanguage lang;
    ASSERT_TRUE(TextSettings::LanguageFromName(line.substr(0, tab), lang)) << line;
    TextLayout l = Lay(line.substr(tab + 1), lang, {1000, 400});
    EXPECT_FALSE(l.missingGlyphs) << line;
    EXPECT_FALSE(l.glyphs.empty());
    if (lang == TextLanguage::Arabic) {
      EXPECT_TRUE(l.lines[0].rightToLeft);
    }
    ++n;
  }
  // Adding a label to the file means changing this number. It also fails the test if the file
  // cannot be opened, since the loop then never runs.
  EXPECT_EQ(n, 16);
}

// The UI pass copies only a page's rows between the final and the used ones after new glyphs:
// rows above the final ones must never change and rows from the used ones on must be empty.
TEST_F(TextLayoutTest, NewGlyphsLandBetweenThePagesFinalAndUsedRows) {
  // The atlas is shared, so it is emptied first to make the row counts depend on this test's
  // glyphs alone.
  GlyphAtlas& atlas = GlyphAtlas::Get();
  atlas.Clear();
  constexpr int n = GlyphAtlas::kPageSize;
  for (int size = 12; size <= 60; size += 4) {
    SCOPED_TRACE(size);
    // Finding glyphs may open new pages, so the count is taken first: only pages that existed
    // before the round have a snapshot to compare with.
    const int pages = atlas.pageCount();
    std::vector<std::vector<uint8_t>> before;
    std::vector<int> finalRows;
    for (int p = 0; p < pages; ++p) {
      // A page is n by n pixels of one byte each; the copy is needed because the atlas goes on
      // writing to its own buffer.
      before.emplace_back(atlas.pagePixels(p), atlas.pagePixels(p) + n * n);
      finalRows.push_back(atlas.pageFinalRows(p));
    }
    // Thirty glyphs in each of thirteen sizes, 390 in all, enough to fill several shelves.
    for (uint32_t glyph = 30; glyph < 60; ++glyph) atlas.Find(FontSlot::Latin, glyph, size);
    for (int p = 0; p < atlas.pageCount(); ++p) {
      const uint8_t* px = atlas.pagePixels(p);
      if (p < pages) {
        // Compares up to the final row count from before the round. Rows that became final during
        // the round could still change within it.
        EXPECT_TRUE(std::equal(px, px + finalRows[p] * n, before[p].data())) << "page " << p;
      }
      const int used = atlas.pageUsedRows(p);
      ASSERT_LE(used, n);
      EXPECT_TRUE(std::all_of(px + used * n, px + n * n, [](uint8_t v) { return v == 0; })) << "page " << p;
    }
  }
  // Shelves were closed on the way, so the check above covered final rows.
  EXPECT_GT(atlas.pageFinalRows(0), 100);
  atlas.Clear();
}

}  // namespace
}  // namespace sg::test
