/*
 * Checks conversions between text and values: grouped numbers, rich text markup, fixed-form dates
 * and hex colours. Extension and SceneExtension are tried side by side where both offer a
 * conversion, since their rich text rules differ. Number output follows a culture set globally
 * through SetCultureName, so the fixture puts it back to en-US around each test. Parsers return an
 * optional, and malformed input must give an empty one.
 */
#include "game/util/Extension.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "game/util/DateTime.h"
#include "game/util/Format.h"

namespace sg {
namespace {

class ExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override { SetCultureName("en-US"); }
  void TearDown() override { SetCultureName("en-US"); }
};

TEST_F(ExtensionTest, NumberStrings) {
  EXPECT_EQ(Extension::ToNumberString(1234567), "1,234,567");
  EXPECT_EQ(Extension::ToNumberString(-1234), "-1,234");
  EXPECT_EQ(Extension::ToNumberString(9876543210LL), "9,876,543,210");
  EXPECT_EQ(Extension::ToNumberString(static_cast<int64_t>(-9876543210)), "-9,876,543,210");
  EXPECT_EQ(Extension::ToNumberString(static_cast<size_t>(4000000000u)), "4,000,000,000");
  // At most three decimals are written and trailing zeros are dropped, so 1000.0 gives "1,000" and
  // 2.0004 rounds to "2".
  EXPECT_EQ(Extension::ToNumberString(1234.5), "1,234.5");
  EXPECT_EQ(Extension::ToNumberString(1000.0), "1,000");
  EXPECT_EQ(Extension::ToNumberString(2.0004), "2");
  EXPECT_EQ(Extension::ToNumberString(0.1f), "0.1");
  EXPECT_EQ(SceneExtension::ToNumberString(1234567), "1,234,567");
  EXPECT_EQ(SceneExtension::ToNumberString(1234.5678), "1,234.568");
  // From here the culture is German, which swaps the two separators. TearDown undoes this even if
  // the assertion ends the test early.
  ASSERT_TRUE(SetCultureName("de-DE"));
  EXPECT_EQ(Extension::ToNumberString(1234.5), "1.234,5");
  EXPECT_EQ(SceneExtension::ToNumberString(1234567), "1.234.567");
}

TEST_F(ExtensionTest, RichTextFormats) {
  struct Case {
    const char* text;
    const char* scene;      // SceneExtension: literal backslash-n only
    const char* extension;  // Extension: <br> and <font color=>
  };
  const Case cases[] = {
      {"a\\nb\\n", "a\nb\n", "a\\nb\\n"},
      {"\\\\n", "\\\n", "\\\\n"},
      {"line\nkept", "line\nkept", "line\nkept"},
      {"<font color=#FF0000>Hi</font><br>there", "<font color=#FF0000>Hi</font><br>there",
       "<color=#FF0000>Hi</color>\nthere"},
      {"<br><br>", "<br><br>", "\n\n"},
      {"<BR>", "<BR>", "<BR>"},
      {"", "", ""},
  };
  // The two functions handle separate markup and leave the other's alone. In the second case the
  // text is two backslashes and an n: only the last backslash and the n become a line break, so
  // one backslash remains. Tags are matched by case, which is why <BR> stays.
  for (const Case& c : cases) {
    EXPECT_EQ(SceneExtension::ToRichTextFormat(c.text), c.scene) << c.text;
    EXPECT_EQ(Extension::ToRichTextFormat(c.text), c.extension) << c.text;
  }
}

TEST_F(ExtensionTest, ToDateTimeParsesTheFixedForm) {
  const std::optional<DateTime> leap = Extension::ToDateTime("20240229235958");
  ASSERT_TRUE(leap.has_value());
  EXPECT_EQ(*leap, (DateTime{2024, 2, 29, 23, 59, 58}));
  EXPECT_EQ(leap->ToString("yyyyMMdd"), "20240229");
  EXPECT_EQ(leap->ToString("yyyy-MM-dd HH:mm:ss"), "2024-02-29 23:59:58");
  // Each field is padded with zeros to its full width, so year 5 is written as 0005.
  EXPECT_EQ((DateTime{5, 1, 2, 3, 4, 5}).ToString("yyyyMMddHHmmss"), "00050102030405");

  const char* bad[] = {
      "20230229000000",   // not a leap year
      "20240431000000",   // April has 30 days
      "20241301000000",   // month 13
      "20240001000000",   // month 0
      "20240101240000",   // hour 24
      "20240101006000",   // minute 60
      "2024010100000",    // too short
      "202401010000000",  // too long
      "2024010100000a",   // not a digit
      " 20240101000000",  // whitespace
      "",
  };
  for (const char* text : bad) EXPECT_FALSE(Extension::ToDateTime(text).has_value()) << text;
}

TEST_F(ExtensionTest, DateTimeOrderAndNow) {
  // The earlier date has the larger month, day and time, so this holds only if the year is
  // compared first.
  EXPECT_LT((DateTime{2023, 12, 31, 23, 59, 59}), (DateTime{2024, 1, 1, 0, 0, 0}));
  EXPECT_LT((DateTime{2024, 1, 1, 0, 0, 0}), (DateTime{2024, 1, 1, 0, 0, 1}));
  const DateTime now = DateTime::Now();
  EXPECT_TRUE(now.IsValid());
  EXPECT_GE(now.year, 2024);
  // Parsing a date without a time leaves hour, minute and second at the same defaults as the
  // three-value DateTime. Now is read once, so midnight cannot fall between the two sides.
  EXPECT_EQ(DateTime::ParseExact(now.ToString("yyyyMMdd"), "yyyyMMdd"), (DateTime{now.year, now.month, now.day}));
}

TEST_F(ExtensionTest, ColorHex) {
  EXPECT_EQ(Extension::ColorToHex(Color(1, 0, 0)), "FF0000");
  // 127.5 and 63.75 round to 128 and 64; alpha is not written.
  EXPECT_EQ(Extension::ColorToHex(Color(0.5f, 0.25f, 1, 0)), "8040FF");
  // Channels are clamped to 0..1 before scaling: -1 gives 00 and 2 gives FF, while 0.0039 * 255 is
  // about 0.99 and rounds to 01.
  EXPECT_EQ(Extension::ColorToHex(Color(-1, 2, 0.0039f)), "00FF01");

  struct Case {
    const char* text;
    Color32 expected;
  };
  // The leading # is optional and letter case is ignored. Six digits mean opaque, alpha 255; eight
  // carry the alpha last, so 80 gives 128.
  const Case good[] = {
      {"#FF8000", {255, 128, 0, 255}},
      {"ff8000", {255, 128, 0, 255}},
      {"1a2B3c80", {26, 43, 60, 128}},
      {"#00000000", {0, 0, 0, 0}},
  };
  for (const Case& c : good) {
    const std::optional<Color> color = Extension::HexToColor(c.text);
    ASSERT_TRUE(color.has_value()) << c.text;
    EXPECT_EQ(Color32::From(*color), c.expected) << c.text;
  }
  // Just six or eight hex digits may follow a single optional #. "12 345" and "0x1234" have the
  // right length but contain a character that is not a hex digit.
  const char* bad[] = {"", "#", "#12345", "1234567", "#1234567", "GG0000", "12 345", "##123456", "0x1234"};
  for (const char* text : bad) EXPECT_FALSE(Extension::HexToColor(text).has_value()) << text;
  EXPECT_EQ(Extension::ColorToHex(*Extension::HexToColor("1A2B3C")), "1A2B3C");
}

}  // namespace
}  // namespace sg
