/*
 * Turns a UTF-8 string into positioned glyphs inside a box. LayoutText decodes the bytes, strips
 * the markup and splits the text at newlines; each paragraph then gets bidi levels, a font per
 * character and break points, and is shaped once to learn its advances. Those advances are per
 * unit of font size, so line breaking and the best-fit search can try many sizes without shaping
 * again. Once the size is settled, each line's runs are put in visual order, re-shaped if the
 * paragraph was split, and aligned. The working arrays and the HarfBuzz buffer are static and
 * shared, so calls must not overlap.
 */
#include "engine/text/text_layout.h"

#include <fribidi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/text/fonts_local.h"

namespace sg {

using text::GetFont;
using text::LoadedFont;

// ---- language ------------------------------------------------------------------

namespace {
TextLanguage g_language = TextLanguage::English;
unsigned g_languageVersion = 1;
// Counts ShapeRun calls, including those that find no font and emit placeholders.
uint64_t g_shapeCount = 0;

// Indexed by the value of TextLanguage, so the order here must match the enum's.
constexpr std::array<const char*, 16> kLanguageNames = {"Korean",     "Japanese",          "English",
                                                        "French",     "Italian",           "German",
                                                        "Spanish",    "ChineseSimplified", "ChineseTraditional",
                                                        "Indonesian", "Portuguese",        "Russian",
                                                        "Thai",       "Turkish",           "Arabic",
                                                        "Vietnamese"};
}  // namespace

namespace TextSettings {
void SetLanguage(TextLanguage lang) {
  // Setting the same language again leaves the version alone, so labels that compare versions are
  // not re-shaped for nothing.
  if (lang == g_language) return;
  g_language = lang;
  ++g_languageVersion;
  // On the web its font may still have to arrive; start it before the first label needs it.
  text::Fonts::Prefetch(lang);
}
TextLanguage language() { return g_language; }
unsigned languageVersion() { return g_languageVersion; }
const char* LanguageName(TextLanguage lang) {
  auto i = static_cast<size_t>(lang);
  // A value outside the table reads as "English" instead of indexing past the end.
  return i < kLanguageNames.size() ? kLanguageNames[i] : "English";
}
// The match is exact, including case. On failure `out` keeps its old value.
bool LanguageFromName(std::string_view name, TextLanguage& out) {
  for (size_t i = 0; i < kLanguageNames.size(); ++i)
    if (name == kLanguageNames[i]) {
      out = static_cast<TextLanguage>(i);
      return true;
    }
  return false;
}
}  // namespace TextSettings

uint64_t TextShapeCount() { return g_shapeCount; }

namespace {

// ---- characters ----------------------------------------------------------------

bool IsThai(char32_t c) { return c >= 0x0E00 && c <= 0x0E7F; }
// Includes the presentation forms (U+FB50 and U+FE70 blocks) as well as the ordinary letters.
bool IsArabic(char32_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
         (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}
// Contains every range that IsHangul accepts. AssignFonts depends on that: it asks IsCjk first and
// tests for Hangul only inside that branch.
bool IsCjk(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x9FFF) ||
         (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}
bool IsHangul(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x3130 && c <= 0x318F);
}
// Characters that belong to whatever script surrounds them.
bool IsNeutral(char32_t c) {
  // ASCII digits and punctuation count as neutral, so "12" within Thai text is looked up in the
  // Thai font first.
  if (c < 0x80) return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
  return c == 0xA0 || (c >= 0x2000 && c <= 0x206F);
}
// U+00A0 is not listed, so a no-break space is not trimmed at a line end and keeps its width.
bool IsSpace(char32_t c) { return c == ' ' || c == 0x3000 || c == '\t'; }
// Thai characters that attach to the consonant before them.
bool IsThaiMark(char32_t c) { return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E); }
// Thai leading vowels: written before, spoken after the next consonant.
bool IsThaiLeadingVowel(char32_t c) { return c >= 0x0E40 && c <= 0x0E44; }
// Serves two rules: such a character stays in the font of the text before it, and an overlong word
// is not cut right before it. Besides accents it covers the zero-width joiner and the variation
// selectors.
bool IsCombining(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 || IsThaiMark(c) || c == 0x200D ||
         (c >= 0xFE00 && c <= 0xFE0F);
}
// No line may start with these (closing punctuation, small kana).
bool NoBreakBefore(char32_t c) {
  static constexpr char32_t kList[] = {U'、', U'。', U'，', U'．', U'！', U'？', U'）', U'」', U'』', U'】', U'〉',
                                       U'》', U'ー', U'…',  U'：', U'；', U'ぁ', U'ぃ', U'ぅ', U'ぇ', U'ぉ', U'っ',
                                       U'ゃ', U'ゅ', U'ょ', U'ァ', U'ィ', U'ゥ', U'ェ', U'ォ', U'ッ', U'ャ', U'ュ',
                                       U'ョ', U'!',  U'?',  U'.',  U',',  U')',  U':',  U';',  U'%'};
  return std::find(std::begin(kList), std::end(kList), c) != std::end(kList);
}
// Matters mainly beside CJK characters, where a break would otherwise be allowed. A space after
// the bracket still permits one, because BreakOpportunities tests spaces first.
bool NoBreakAfter(char32_t c) {
  static constexpr char32_t kList[] = {U'（', U'「', U'『', U'【', U'〈', U'《', U'(', U'¡', U'¿'};
  return std::find(std::begin(kList), std::end(kList), c) != std::end(kList);
}

FontSlot CjkSlotFor(TextLanguage lang) {
  switch (lang) {
    case TextLanguage::Japanese:
      return FontSlot::CjkJP;
    case TextLanguage::ChineseSimplified:
      return FontSlot::CjkSC;
    case TextLanguage::ChineseTraditional:
      return FontSlot::CjkTC;
    default:
      return FontSlot::CjkKR;  // Hangul reads best in the Korean face
  }
}

// Decodes by the lead byte: its high bits give the sequence length, its low bits the top of the
// code point, and each continuation byte adds six more bits. C3 A9 gives 0x03, then (0x03 << 6) |
// 0x29 = 0xE9. Malformed input becomes U+FFFD instead of failing.
void DecodeUtf8(std::string_view s, std::u32string& out) {
  out.clear();
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    char32_t c;
    int n;
    if (b < 0x80) {
      c = b;
      n = 1;
    } else if ((b >> 5) == 6) {
      c = b & 0x1F;
      n = 2;
    } else if ((b >> 4) == 14) {
      c = b & 0x0F;
      n = 3;
    } else if ((b >> 3) == 30) {
      c = b & 0x07;
      n = 4;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // A sequence cut off by the end of the string yields a single U+FFFD and ends decoding, which
    // also keeps the loop below from reading past the end.
    if (i + n > s.size()) {
      out.push_back(0xFFFD);
      break;
    }
    bool bad = false;
    for (int k = 1; k < n; ++k) {
      auto cb = static_cast<unsigned char>(s[i + k]);
      if ((cb >> 6) != 2) {
        bad = true;
        break;
      }
      c = (c << 6) | (cb & 0x3F);
    }
    // Only the lead byte is skipped, so the byte that broke the sequence is examined again as a
    // possible start of its own.
    if (bad) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(c);
    i += n;
  }
}

bool NamedColor(std::u32string_view name, Color& out) {
  struct Named {
    std::u32string_view n;
    Color c;
  };
  static const Named kNames[] = {
      {U"red", {1, 0, 0, 1}},           {U"green", {0, 0.5f, 0, 1}},
      {U"blue", {0, 0, 1, 1}},          {U"white", {1, 1, 1, 1}},
      {U"black", {0, 0, 0, 1}},         {U"yellow", {1, 1, 0, 1}},
      {U"cyan", {0, 1, 1, 1}},          {U"magenta", {1, 0, 1, 1}},
      {U"orange", {1, 0.647f, 0, 1}},   {U"grey", {0.5f, 0.5f, 0.5f, 1}},
      {U"gray", {0.5f, 0.5f, 0.5f, 1}}, {U"lime", {0, 1, 0, 1}},
      {U"purple", {0.5f, 0, 0.5f, 1}},  {U"brown", {0.647f, 0.165f, 0.165f, 1}},
  };
  for (auto& n : kNames)
    if (n.n == name) {
      out = n.c;
      return true;
    }
  return false;
}

int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Accepts a colour name, #RGB, #RRGGBB or #RRGGBBAA, with or without quotes. `out` is written only
// on success, so a bad value leaves it unchanged.
bool ParseColor(std::u32string_view v, Color& out) {
  if (!v.empty() && (v.front() == '"' || v.front() == '\'')) v.remove_prefix(1);
  if (!v.empty() && (v.back() == '"' || v.back() == '\'')) v.remove_suffix(1);
  if (v.empty()) return false;
  if (v[0] != '#') return NamedColor(v, out);
  v.remove_prefix(1);
  if (v.size() != 6 && v.size() != 8 && v.size() != 3) return false;
  // Alpha starts at 1 and is replaced only by the eight-digit form.
  float ch[4] = {1, 1, 1, 1};
  if (v.size() == 3) {
    for (int i = 0; i < 3; ++i) {
      int d = HexDigit(v[i]);
      if (d < 0) return false;
      // Multiplying by 17 doubles the digit: 8 becomes 136, which is 0x88, and F becomes 255. So
      // #F80 equals #FF8800.
      ch[i] = d * 17 / 255.0f;
    }
  } else {
    for (size_t i = 0; i < v.size(); i += 2) {
      int hi = HexDigit(v[i]), lo = HexDigit(v[i + 1]);
      if (hi < 0 || lo < 0) return false;
      ch[i / 2] = (hi * 16 + lo) / 255.0f;
    }
  }
  out = {ch[0], ch[1], ch[2], ch[3]};
  return true;
}

// One record per character of the plain text, at the same index. It is filled in stages: StripTags
// sets the colour, LayoutText the level and advance, AssignFonts the slot, and BreakOpportunities
// the break flag.
struct CharInfo {
  Color color;
  bool tagged = false;
  FontSlot slot = FontSlot::Latin;
  // An odd level means the character runs right to left.
  FriBidiLevel level = 0;
  float advance = 0;         // per unit of font size
  bool breakBefore = false;  // a line may start at this character
};

// Removes the markup the labels understand; unknown tags stay as written.
void StripTags(const std::u32string& in, bool rich, std::u32string& plain, std::vector<CharInfo>& info) {
  plain.clear();
  info.clear();
  // Open colours, innermost last, so nested tags restore the outer colour when they close.
  std::vector<Color> stack;
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (rich && c == '<') {
      // Without a closing '>' the '<' is ordinary text. For an unknown tag only the '<' itself is
      // copied and scanning goes on from the next character, so in "<<b>" the first '<' is kept
      // and <b> is still recognised.
      size_t close = in.find('>', i);
      if (close != std::u32string::npos) {
        std::u32string_view tag(in.data() + i + 1, close - i - 1);
        bool known = true;
        if (tag.substr(0, 6) == U"color=") {
          Color col;
          if (ParseColor(tag.substr(6), col))
            stack.push_back(col);
          else
            known = false;
        } else if (tag == U"/color") {
          // A stray </color> is removed without effect.
          if (!stack.empty()) stack.pop_back();
        } else if (tag == U"b" || tag == U"/b" || tag == U"i" || tag == U"/i" || tag == U"/size" ||
                   tag.substr(0, 5) == U"size=") {
          // Weights, slants and sizes inside a label are not drawn differently.
        } else {
          known = false;
        }
        if (known) {
          // Lands on the '>', and the loop's own increment steps past it.
          i = close;
          continue;
        }
      }
    }
    // Dropping carriage returns makes "\r\n" act like "\n" when paragraphs are split.
    if (c == '\r') continue;
    plain.push_back(c);
    CharInfo ci;
    if (!stack.empty()) {
      ci.color = stack.back();
      ci.tagged = true;
    }
    info.push_back(ci);
  }
}

// ---- shaping -------------------------------------------------------------------

struct RawGlyph {
  FontSlot font;
  uint32_t glyph;
  uint32_t cluster;                  // paragraph index
  float xAdvance, xOffset, yOffset;  // per unit of font size
};

struct Run {
  size_t start, end;  // paragraph indices
  FontSlot slot;
  FriBidiLevel level;
};

// Created on first use and kept for the life of the program. ShapeRun empties it before each use,
// and the glyph arrays it returns are valid only until then.
hb_buffer_t* SharedBuffer() {
  static hb_buffer_t* buf = hb_buffer_create();
  return buf;
}

// Latin and CJK slots each serve several scripts, so they return "invalid" and leave HarfBuzz to
// guess from the characters.
hb_script_t ScriptFor(FontSlot slot) {
  switch (slot) {
    case FontSlot::Thai:
      return HB_SCRIPT_THAI;
    case FontSlot::Arabic:
      return HB_SCRIPT_ARABIC;
    default:
      return HB_SCRIPT_INVALID;
  }
}

// Listed in the enum's order. There is no range check, so `lang` must be one of the sixteen
// enumerators.
const char* LanguageTag(TextLanguage lang) {
  static constexpr const char* kTags[] = {"ko",      "ja", "en", "fr", "it", "de", "es", "zh-Hans",
                                          "zh-Hant", "id", "pt", "ru", "th", "tr", "ar", "vi"};
  return kTags[static_cast<size_t>(lang)];
}

// Shapes text[runStart, runEnd) seeing text[ctxStart, ctxEnd) as context; clusters
// come out as indices into `text`.
void ShapeRun(const char32_t* text, size_t ctxStart, size_t ctxEnd, const Run& run, TextLanguage lang,
              std::vector<RawGlyph>& out) {
  ++g_shapeCount;
  LoadedFont* f = GetFont(run.slot);
  // Without a font each character gets glyph 0 and an advance of half the font size, 20 units at
  // size 40. Lines still take up space, and the zero glyph sets missingGlyphs later.
  if (!f) {
    for (size_t i = run.start; i < run.end; ++i) out.push_back({run.slot, 0, static_cast<uint32_t>(i), 0.5f, 0, 0});
    return;
  }
  hb_buffer_t* buf = SharedBuffer();
  hb_buffer_clear_contents(buf);
  // HarfBuzz receives the whole context but shapes only the run, so letters at the run's edges can
  // join according to their neighbours. Clusters are counted from ctxStart: with ctxStart 10 and a
  // run starting at 12, the first character is cluster 2, and adding ctxStart below gives 12
  // again.
  hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(text + ctxStart), static_cast<int>(ctxEnd - ctxStart),
                      static_cast<unsigned>(run.start - ctxStart), static_cast<int>(run.end - run.start));
  hb_buffer_set_direction(buf, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  if (hb_script_t s = ScriptFor(run.slot); s != HB_SCRIPT_INVALID) hb_buffer_set_script(buf, s);
  static hb_language_t langs[16] = {};
  auto li = static_cast<size_t>(lang);
  if (!langs[li]) langs[li] = hb_language_from_string(LanguageTag(lang), -1);
  hb_buffer_set_language(buf, langs[li]);
  // Keeps marks in clusters of their own where possible, instead of merging them into their base,
  // so advances and colours can be looked up per character.
  hb_buffer_set_cluster_level(buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  // Fills in only the properties still unset, so it must come after the direction, script and
  // language above.
  hb_buffer_guess_segment_properties(buf);
  hb_shape(f->hbFont, buf, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  // Turns font units into fractions of the font size: an advance of 512 at 1024 units per em is
  // 0.5, or 20 layout units at size 40.
  float inv = 1.0f / static_cast<float>(f->unitsPerEm);
  for (unsigned i = 0; i < n; ++i)
    out.push_back({run.slot, info[i].codepoint, static_cast<uint32_t>(info[i].cluster + ctxStart),
                   pos[i].x_advance * inv, pos[i].x_offset * inv, pos[i].y_offset * inv});
}

// Assigns a font to every character: its script's font, neutral characters the
// font of their neighbours, and any font that has the glyph when the first has none.
void AssignFonts(const std::u32string& text, size_t p0, size_t p1, TextLanguage lang, std::vector<CharInfo>& info) {
  const FontSlot cjk = CjkSlotFor(lang);
  auto preferred = [&](char32_t c) {
    if (IsThai(c)) return FontSlot::Thai;
    if (IsArabic(c)) return FontSlot::Arabic;
    if (IsCjk(c))
      return IsHangul(c)
                 ? (cjk == FontSlot::CjkJP || cjk == FontSlot::CjkSC || cjk == FontSlot::CjkTC ? cjk : FontSlot::CjkKR)
                 : cjk;
    return FontSlot::Latin;
  };
  // The first strong character's font colours leading neutrals.
  FontSlot current = FontSlot::Latin;
  for (size_t i = p0; i < p1; ++i)
    if (!IsNeutral(text[i])) {
      current = preferred(text[i]);
      break;
    }
  // `current` carries over neutral and combining characters, so they share a run with the text
  // before them where the font has the glyph.
  for (size_t i = p0; i < p1; ++i) {
    char32_t c = text[i];
    FontSlot s;
    if (IsNeutral(c) || IsCombining(c))
      s = current;
    else
      s = current = preferred(c);
    // A font still downloading keeps its characters: searching the others would only
    // start their downloads too.
    if (text::Fonts::GlyphIndex(s, c) == 0 && !text::Fonts::Arriving(s)) {
      // A fallback changes the slot of this character only. `current` stays, so following neutrals
      // still start from the surrounding script's font.
      static constexpr FontSlot kFallback[] = {FontSlot::Latin, FontSlot::Arabic, FontSlot::Thai};
      bool found = false;
      for (FontSlot f : kFallback)
        if (text::Fonts::GlyphIndex(f, c) != 0) {
          s = f;
          found = true;
          break;
        }
      // The CJK face is tried last. If it lacks the glyph too, the preferred slot stays, and
      // shaping reports glyph 0.
      if (!found && text::Fonts::GlyphIndex(cjk, c) != 0) s = cjk;
    }
    info[i].slot = s;
  }
}

// Where a line may start (the first character of a paragraph never needs it).
void BreakOpportunities(const std::u32string& t, size_t p0, size_t p1, std::vector<CharInfo>& info) {
  for (size_t i = p0 + 1; i < p1; ++i) {
    char32_t prev = t[i - 1], c = t[i];
    bool brk = false;
    // Tested first, so a space allows a break even before characters that otherwise may not start
    // a line. The flag goes on the first character after the spaces, which therefore stay at the
    // end of the previous line.
    if (IsSpace(prev) && !IsSpace(c))
      brk = true;  // after a run of spaces
    else if (IsCombining(c) || NoBreakBefore(c) || NoBreakAfter(prev))
      brk = false;
    else if (IsCjk(c) || IsCjk(prev)) {
      // Korean breaks at spaces like Latin text; Han and kana between characters.
      brk = !(IsHangul(c) && IsHangul(prev));
    } else if (IsThai(c) && IsThai(prev)) {
      // Without a word dictionary Thai breaks between grapheme clusters: never
      // before a mark and never after a leading vowel.
      brk = !IsThaiLeadingVowel(prev);
    }
    info[i].breakBefore = brk;
  }
}

struct LineRange {
  size_t start, end;  // paragraph indices, trailing spaces excluded from end
  size_t next;        // where the next line starts
};

// Greedy line breaking at font size `size`; false when a line overflows the width.
bool BreakLines(const std::u32string& t, size_t p0, size_t p1, const std::vector<CharInfo>& info, float size,
                float maxWidth, bool wrap, std::vector<LineRange>& lines) {
  bool fits = true;
  size_t lineStart = p0;
  while (true) {
    float width = 0, widthAtBreak = 0;
    size_t lastBreak = 0;  // 0: none yet
    size_t i = lineStart;
    size_t end = p1;
    bool broke = false;
    for (; i < p1; ++i) {
      // A break at the line's own first character is ignored, since it would produce an empty
      // line.
      if (i > lineStart && info[i].breakBefore) {
        lastBreak = i;
        widthAtBreak = width;
      }
      float w = info[i].advance * size;
      bool spaceChar = IsSpace(t[i]);
      // Spaces do not trigger a wrap; they hang past the edge and are trimmed. Requiring i >
      // lineStart puts at least one character on each line, so the loop advances even in a very
      // narrow box. The 0.01 absorbs float rounding.
      if (wrap && !spaceChar && width + w > maxWidth + 0.01f && i > lineStart) {
        // Take "ab cd" with advances of 0.5, size 10 and width 22. The 'd' would reach 25, so the
        // line ends at the last break, index 3; trimming the space leaves "ab", 10 wide, and the
        // next line starts at 'c'.
        if (lastBreak > lineStart) {
          end = lastBreak;
        } else {
          // One word wider than the box: break inside it at a character boundary.
          size_t j = i;
          while (j > lineStart + 1 && IsCombining(t[j])) --j;
          // Splitting a word counts as not fitting, which makes best fit try a smaller size.
          end = j;
          fits = false;
        }
        broke = true;
        break;
      }
      width += w;
    }
    (void)widthAtBreak;
    if (!broke) end = p1;
    size_t trimmed = end;
    while (trimmed > lineStart && IsSpace(t[trimmed - 1])) --trimmed;
    lines.push_back({lineStart, trimmed, end});
    float lineWidth = 0;
    for (size_t k = lineStart; k < trimmed; ++k) lineWidth += info[k].advance * size;
    // Catches what wrapping cannot cure: an unwrapped line, or a single character wider than the
    // box.
    if (lineWidth > maxWidth + 0.01f) fits = false;
    if (!broke) break;
    lineStart = end;
    while (lineStart < p1 && IsSpace(t[lineStart])) ++lineStart;
    if (lineStart >= p1) break;
  }
  return fits;
}

// Groups [s, e) into the longest stretches sharing one font and one level, in logical order. The
// ranges are half-open, adjoin each other and are not empty.
void MakeRuns(size_t s, size_t e, const std::vector<CharInfo>& info, std::vector<Run>& runs) {
  runs.clear();
  for (size_t i = s; i < e;) {
    size_t j = i + 1;
    while (j < e && info[j].slot == info[i].slot && info[j].level == info[i].level) ++j;
    runs.push_back({i, j, info[i].slot, info[i].level});
    i = j;
  }
}

// Orders runs visually: reverse every maximal sequence at each level from the
// highest down to the lowest odd one.
void ReorderRuns(std::vector<Run>& runs) {
  if (runs.empty()) return;
  int hi = 0, lowOdd = 1000;
  for (const Run& r : runs) {
    hi = std::max(hi, static_cast<int>(r.level));
    if (r.level & 1) lowOdd = std::min(lowOdd, static_cast<int>(r.level));
  }
  // No odd level means no right-to-left text, so logical order is already visual order.
  if (lowOdd == 1000) return;
  // Runs A b 2 c D at levels 0 1 2 1 0 become A c 2 b D: level 2 reverses one run, changing
  // nothing, and level 1 reverses the middle three. Only whole runs move, because HarfBuzz already
  // returns the glyphs inside a run in visual order.
  for (int lvl = hi; lvl >= lowOdd; --lvl) {
    for (size_t i = 0; i < runs.size();) {
      if (runs[i].level < lvl) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < runs.size() && runs[j].level >= lvl) ++j;
      std::reverse(runs.begin() + static_cast<ptrdiff_t>(i), runs.begin() + static_cast<ptrdiff_t>(j));
      i = j;
    }
  }
}

// Working arrays kept between calls so that their capacity is reused.
struct Scratch {
  std::u32string decoded;
  std::vector<CharInfo> info;
  std::vector<FriBidiCharType> types;
  std::vector<FriBidiBracketType> brackets;
  std::vector<FriBidiLevel> levels;
  std::vector<Run> runs;
  std::vector<RawGlyph> raw, lineRaw;
  std::vector<LineRange> lines;
  struct Para {
    size_t start, end;
    bool rtl;
  };
  std::vector<Para> paras;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

}  // namespace

void LayoutText(std::string_view utf8, const TextStyle& style, Vector2 boxSize, TextLayout& out) {
  LayoutText(utf8, style, boxSize, TextSettings::language(), out);
}

void LayoutText(std::string_view utf8, const TextStyle& style, Vector2 boxSize, TextLanguage lang, TextLayout& out) {
  Scratch& s = scratch();
  // Clearing keeps the vectors' capacity, so a caller that reuses `out` avoids new allocations.
  out.glyphs.clear();
  out.lines.clear();
  out.width = out.height = 0;
  out.fits = true;
  out.missingGlyphs = false;
  DecodeUtf8(utf8, s.decoded);
  StripTags(s.decoded, style.richText, out.plain, s.info);
  const std::u32string& t = out.plain;

  // Paragraphs, fonts, bidi levels, and one shaping pass for the advances.
  s.paras.clear();
  s.raw.clear();
  // The <= gives an empty string one empty paragraph, and "a\n" a second one after the newline.
  for (size_t p0 = 0; p0 <= t.size();) {
    size_t p1 = t.find(U'\n', p0);
    if (p1 == std::u32string::npos) p1 = t.size();
    bool rtl = false;
    if (p1 > p0) {
      size_t n = p1 - p0;
      s.types.resize(n);
      s.brackets.resize(n);
      s.levels.resize(n);
      const FriBidiChar* str = reinterpret_cast<const FriBidiChar*>(t.data() + p0);
      fribidi_get_bidi_types(str, static_cast<FriBidiStrIndex>(n), s.types.data());
      fribidi_get_bracket_types(str, static_cast<FriBidiStrIndex>(n), s.types.data(), s.brackets.data());
      // A neutral start lets FriBidi take the direction from the first strong character and write
      // it back into `dir`.
      FriBidiParType dir = FRIBIDI_PAR_ON;
      if (!fribidi_get_par_embedding_levels_ex(s.types.data(), s.brackets.data(), static_cast<FriBidiStrIndex>(n), &dir,
                                               s.levels.data()))
        std::fill(s.levels.begin(), s.levels.end(), FriBidiLevel{0});
      rtl = FRIBIDI_IS_RTL(dir);
      for (size_t i = 0; i < n; ++i) s.info[p0 + i].level = s.levels[i];
      AssignFonts(t, p0, p1, lang, s.info);
      BreakOpportunities(t, p0, p1, s.info);
      MakeRuns(p0, p1, s.info, s.runs);
      for (const Run& r : s.runs) ShapeRun(t.data(), p0, p1, r, lang, s.raw);
    }
    s.paras.push_back({p0, p1, rtl});
    if (p1 >= t.size()) break;
    p0 = p1 + 1;
  }
  for (CharInfo& ci : s.info) ci.advance = 0;
  for (const RawGlyph& g : s.raw) {
    // Sums all glyphs of a cluster onto its first character. When letters form a ligature, that
    // character carries the full advance and the others stay at 0.
    if (g.cluster < s.info.size()) s.info[g.cluster].advance += g.xAdvance;
    if (g.glyph == 0) out.missingGlyphs = true;
  }

  // The Latin font sets the line metrics for all scripts, so line spacing does not change with the
  // text's content.
  const text::FontMetrics m = text::Fonts::Metrics(FontSlot::Latin);
  const float lineFactor = m.lineHeight * style.lineSpacing;
  auto layoutLines = [&](float size) {
    s.lines.clear();
    bool fits = true;
    for (const auto& p : s.paras) {
      size_t before = s.lines.size();
      // &= does not short-circuit, so later paragraphs still get their lines after one overflows.
      if (p.end > p.start) fits &= BreakLines(t, p.start, p.end, s.info, size, boxSize.x, style.wrap, s.lines);
      // An empty paragraph still takes up a line: "a\n\nb" has three. There is thus at least one
      // line, and size() - 1 below cannot wrap around.
      if (s.lines.size() == before) s.lines.push_back({p.start, p.start, p.start});
    }
    // The first line counts from ascender to descender, and each further line adds one line step.
    // With ascender 0.8, descender -0.2 and factor 1.2, three lines at size 40 take 40 + 96 = 136
    // units.
    float height = (m.ascender - m.descender) * size + lineFactor * size * static_cast<float>(s.lines.size() - 1);
    if (height > boxSize.y + 0.01f) fits = false;
    return fits;
  };

  int size = std::max(1, style.fontSize);
  bool fits = layoutLines(static_cast<float>(size));
  if (style.bestFit && !fits) {
    // Fitting shrinks with the size: search for the largest size that fits.
    int lo = std::max(1, std::min(style.minSize, size)), hi = size - 1, best = lo;
    // From 40 down to 10, the search covers 10 to 39 and tries 24 first, then 32 if that fits or
    // 16 if not. `best` starts at the minimum, so that size is used even when nothing fits.
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (layoutLines(static_cast<float>(mid))) {
        best = mid;
        lo = mid + 1;
      } else
        hi = mid - 1;
    }
    size = best;
    // The last size tried may not be the chosen one, so the lines are rebuilt to match it.
    fits = layoutLines(static_cast<float>(size));
  }
  out.fontSize = size;
  out.fits = fits;
  const float fs = static_cast<float>(size);

  // Lines: re-shape when a paragraph was broken (joining and marks at the ends),
  // then order runs visually and place glyphs.
  size_t para = 0;
  float blockWidth = 0;
  for (size_t li = 0; li < s.lines.size(); ++li) {
    const LineRange& L = s.lines[li];
    while (para + 1 < s.paras.size() && L.start > s.paras[para].end) ++para;
    const auto& P = s.paras[para];
    TextLine line;
    line.rightToLeft = P.rtl;
    line.firstGlyph = static_cast<int>(out.glyphs.size());
    line.baseline = m.ascender * fs + lineFactor * fs * static_cast<float>(li);
    if (L.end > L.start) {
      MakeRuns(L.start, L.end, s.info, s.runs);
      ReorderRuns(s.runs);
      // An unsplit paragraph reuses its glyphs from the first pass. Trailing spaces make L.end
      // differ from P.end, so such a line is shaped again.
      const bool wholeParagraph = L.start == P.start && L.end == P.end;
      float pen = 0;
      for (const Run& r : s.runs) {
        s.lineRaw.clear();
        if (wholeParagraph) {
          for (const RawGlyph& g : s.raw)
            if (g.cluster >= r.start && g.cluster < r.end && g.font == r.slot) s.lineRaw.push_back(g);
          // Logical order was kept per run, which for right-to-left runs is already visual.
        } else {
          // The context is the line alone, so a letter at its end does not take a form that joins
          // to one on the next line.
          ShapeRun(t.data(), L.start, L.end, r, lang, s.lineRaw);
        }
        for (const RawGlyph& g : s.lineRaw) {
          ShapedGlyph sg;
          sg.font = g.font;
          sg.glyph = g.glyph;
          sg.x = pen + g.xOffset * fs;
          // Font offsets point up while layout y points down, hence the subtraction.
          sg.y = line.baseline - g.yOffset * fs;
          sg.advance = g.xAdvance * fs;
          sg.cluster = g.cluster;
          if (g.cluster < s.info.size()) {
            sg.color = s.info[g.cluster].color;
            sg.tagged = s.info[g.cluster].tagged;
          }
          if (g.glyph == 0) out.missingGlyphs = true;
          out.glyphs.push_back(sg);
          // The pen moves by the advance only; offsets shift a single glyph and do not carry over
          // to the next.
          pen += g.xAdvance * fs;
        }
      }
      line.width = pen;
    }
    line.glyphCount = static_cast<int>(out.glyphs.size()) - line.firstGlyph;
    blockWidth = std::max(blockWidth, line.width);
    out.lines.push_back(line);
  }
  out.width = blockWidth;
  out.height = (m.ascender - m.descender) * fs + lineFactor * fs * static_cast<float>(s.lines.size() - 1);

  // Alignment inside the box.
  float dy = 0;
  if (style.vAlign == TextVAlign::Middle)
    dy = (boxSize.y - out.height) * 0.5f;
  else if (style.vAlign == TextVAlign::Bottom)
    dy = boxSize.y - out.height;
  // Each line gets its own horizontal shift, while the block moves vertically as one. Text larger
  // than the box gives a negative shift: 136 units centred in 100 move up by 18, overflowing
  // equally at top and bottom.
  for (TextLine& line : out.lines) {
    float dx = 0;
    if (style.hAlign == TextHAlign::Center)
      dx = (boxSize.x - line.width) * 0.5f;
    else if (style.hAlign == TextHAlign::Right)
      dx = boxSize.x - line.width;
    line.baseline += dy;
    for (int i = 0; i < line.glyphCount; ++i) {
      ShapedGlyph& g = out.glyphs[static_cast<size_t>(line.firstGlyph + i)];
      g.x += dx;
      g.y += dy;
    }
  }
}

}  // namespace sg
