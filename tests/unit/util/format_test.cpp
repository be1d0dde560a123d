/*
 * Checks a text formatter that follows the composite format rules of C#, mostly through tables of
 * format, arguments and expected text. The tables call FormatArgs with the invariant culture, so
 * they test number rules alone; Format and FormatTo take their arguments directly, and Format
 * follows the culture set by SetCultureName. Later tests cover alignment and escapes, reuse of the
 * output buffer, rejected formats and the separators of each culture. Culture and log echo are
 * global state, which the fixture sets before each test and restores afterwards.
 */
#include "game/util/Format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/log.h"

namespace sg {
namespace {

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Some tests provoke errors and warnings deliberately; they are read through Log::Capture, so
    // the echo to stderr is switched off meanwhile.
    Log::SetEchoToStderr(false);
    SetCultureName("en-US");
  }
  void TearDown() override {
    SetCultureName("en-US");
    Log::SetEchoToStderr(true);
  }
};

struct ValueCase {
  const char* fmt;
  FormatArg arg;
  const char* expected;
};

void ExpectValueCases(const std::vector<ValueCase>& cases) {
  for (const ValueCase& c : cases) {
    // The braces pass a pointer and a length of 1, a view of the case's own argument as a list
    // with one entry.
    EXPECT_EQ(FormatArgs(InvariantCulture(), c.fmt, {&c.arg, 1}), c.expected) << "format " << c.fmt;
  }
}

TEST_F(FormatTest, IntegersWithStandardFormats) {
  // The limits matter here: the magnitude of LLONG_MIN does not fit in a signed long long, and
  // ULLONG_MAX must not turn negative. Hex shows two's complement in the argument's own width, so
  // -1 gives 8 digits as int and 16 as long long. D3 counts digits without the sign, hence "-007".
  // G switches to an exponent once the value has more integer digits than the precision, so G2
  // writes 100 as "1E+02".
  ExpectValueCases({
      {"{0:N0}", 1234567, "1,234,567"},
      {"{0:N0}", -1234567, "-1,234,567"},
      {"{0:N0}", 999, "999"},
      {"{0:N0}", 1000, "1,000"},
      {"{0:N0}", 0, "0"},
      {"{0:N}", 1234, "1,234.00"},
      {"{0:N1}", -5, "-5.0"},
      {"{0:N0}", LLONG_MIN, "-9,223,372,036,854,775,808"},
      {"{0:N0}", 4000000000u, "4,000,000,000"},
      {"{0:N0}", ULLONG_MAX, "18,446,744,073,709,551,615"},
      {"{0:F}", 7, "7.00"},
      {"{0:D2}", 7, "07"},
      {"{0:D3}", -7, "-007"},
      {"{0:D2}", 123, "123"},
      {"{0:D}", INT_MIN, "-2147483648"},
      {"{0:X2}", 255, "FF"},
      {"{0:x4}", 255, "00ff"},
      {"{0:X}", 3054, "BEE"},
      {"{0:X}", -1, "FFFFFFFF"},
      {"{0:X}", -1LL, "FFFFFFFFFFFFFFFF"},
      {"{0:X2}", static_cast<uint8_t>(171), "AB"},
      {"{0:P0}", 1, "100%"},
      {"{0:E3}", 12345, "1.235E+004"},
      {"{0:G3}", 12345, "1.23E+04"},
      {"{0:G2}", 100, "1E+02"},
      {"{0}", -42, "-42"},
  });
}

TEST_F(FormatTest, FixedDecimalsRoundHalfAwayFromZero) {
  // Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. A carry may add a
  // group, as 999.96 becomes "1,000.0". A negative value that rounds to zero loses its sign, so
  // -0.4 prints "0". Percent scales before it rounds: 0.256 becomes 25.6, then "26%".
  ExpectValueCases({
      {"{0:N0}", 1234.5, "1,235"},
      {"{0:N0}", 2.5, "3"},
      {"{0:N0}", -2.5, "-3"},
      {"{0:N0}", 0.5, "1"},
      {"{0:N0}", -0.4, "0"},
      {"{0:N1}", 1234.56, "1,234.6"},
      {"{0:N1}", -1234.56, "-1,234.6"},
      {"{0:N1}", 999.96, "1,000.0"},
      {"{0:N2}", 0.125, "0.13"},
      // 1.005 is stored just below itself; C# still rounds it up.
      {"{0:N2}", 1.005, "1.01"},
      {"{0:N3}", 0.001234, "0.001"},
      {"{0:N0}", 1e21, "1,000,000,000,000,000,000,000"},
      {"{0:N0}", 1234.5f, "1,235"},
      {"{0:N2}", 2.675f, "2.68"},
      {"{0:N0}", 16777216.0f, "16,777,216"},
      {"{0:F2}", 3.14159, "3.14"},
      {"{0:F0}", 2.0, "2"},
      {"{0:F0}", 1.5, "2"},
      {"{0:F2}", -0.001, "0.00"},
      {"{0:F1}", 12345.678, "12345.7"},
      {"{0:P0}", 0.256, "26%"},
      {"{0:P}", 0.5, "50.00%"},
      {"{0:P1}", -0.125, "-12.5%"},
      {"{0:P1}", 12.3456, "1,234.6%"},
      {"{0:E2}", 1234.5678, "1.23E+003"},
      {"{0:E}", 0.0, "0.000000E+000"},
      {"{0:e1}", -0.00012, "-1.2e-004"},
      {"{0:G3}", 1234.5, "1.23E+03"},
      {"{0:G2}", 0.000012345, "1.2E-05"},
  });
}

TEST_F(FormatTest, PlainFloatingPointIsShortestRoundTrip) {
  // The text is the shortest that reads back as the same value in its own type, so 0.1f prints
  // "0.1" and not the longer digits of its double value. Exponents begin at 1E+15 for double and
  // below 0.0001. For float, 1e7f turns to an exponent while 16777216.0f, which needs all eight
  // digits, stays plain. NaN and infinities ignore the format.
  ExpectValueCases({
      {"{0}", 1.5, "1.5"},
      {"{0}", 2.0, "2"},
      {"{0}", -1.25, "-1.25"},
      {"{0}", 0.1, "0.1"},
      {"{0}", 0.1f, "0.1"},
      {"{0}", 1.0 / 3.0, "0.3333333333333333"},
      {"{0}", 1.0f / 3.0f, "0.33333334"},
      {"{0}", 0.1 + 0.2, "0.30000000000000004"},
      {"{0}", 123456789012345.0, "123456789012345"},
      {"{0}", 1e15, "1E+15"},
      {"{0}", 0.0001, "0.0001"},
      {"{0}", 1e-5, "1E-05"},
      {"{0}", -0.0, "0"},
      {"{0}", 16777216.0f, "16777216"},
      {"{0}", 1e7f, "1E+07"},
      {"{0}", 3.4028235e38f, "3.4028235E+38"},
      {"{0:G}", 1234.5, "1234.5"},
      {"{0:R}", 0.1, "0.1"},
      {"{0}", std::nan(""), "NaN"},
      {"{0}", std::numeric_limits<double>::infinity(), "Infinity"},
      {"{0:N0}", -std::numeric_limits<double>::infinity(), "-Infinity"},
  });
}

TEST_F(FormatTest, CustomNumericPatterns) {
  // In a custom pattern 0 forces a digit and # writes one only if needed, so zero under "#" gives
  // an empty string. A comma between digit places groups, while each one at the end divides by
  // 1000: 1234567 under ",," is about 1.23 and prints "1". Semicolons separate the forms for
  // positive, negative and zero values, and the negative form supplies its own sign, as in "(5)".
  // Quotes or a backslash make # literal.
  ExpectValueCases({
      {"{0:#,0.###}", 1234.5, "1,234.5"},
      {"{0:#,0.###}", 1000.0, "1,000"},
      {"{0:#,0.###}", 0.5, "0.5"},
      {"{0:#,0.###}", 1234.5678, "1,234.568"},
      {"{0:#,0.###}", -1234.5, "-1,234.5"},
      {"{0:#,0.###}", 0.0, "0"},
      {"{0:#,0.###}", -0.0004, "0"},
      {"{0:#,0.###}", 0.0005, "0.001"},
      {"{0:#,0.###}", 1234, "1,234"},
      {"{0:#,0.00}", 1234.5, "1,234.50"},
      {"{0:0.00}", 1.5, "1.50"},
      {"{0:0.00}", 9.995, "10.00"},
      {"{0:0.0}", 0.05, "0.1"},
      {"{0:#,0}", 1234567, "1,234,567"},
      {"{0:#,#}", 1234.5, "1,235"},
      {"{0:0}", 0.4, "0"},
      {"{0:0}", 0.5, "1"},
      {"{0:#}", 0, ""},
      {"{0:#}", 5, "5"},
      {"{0:00000}", 123, "00123"},
      {"{0:000.0}", 42, "042.0"},
      {"{0:#,##0,,}", 1234567, "1"},
      {"{0:0%}", 0.75, "75%"},
      {"{0:0 pts}", 12, "12 pts"},
      {"{0:'#'0}", 5, "#5"},
      {"{0:\\#0}", 5, "#5"},
      {"{0:(###) ###-####}", 1234567890LL, "(123) 456-7890"},
      {"{0:0;(0)}", -5, "(5)"},
      {"{0:0;(0);zero}", 0, "zero"},
      {"{0:0;(0);zero}", 5, "5"},
  });
}

// Unlike ValueCase, this holds a list of arguments, so items can be reordered, repeated or absent.
struct CompositeCase {
  const char* fmt;
  std::vector<FormatArg> args;
  const char* expected;
};

TEST_F(FormatTest, CompositeItems) {
  // Doubled braces stand for one literal brace, so "{{{0}}}" is a brace, the item and a brace. A
  // positive width pads on the left and a negative one on the right, but text longer than the
  // width is kept whole, as with 12345 in width 2. A number format on text is ignored, and a null
  // C string prints as nothing.
  const std::vector<CompositeCase> cases = {
      {"{0}{1:N0}{2}", {"x", 1234567, "y"}, "x1,234,567y"},
      {"{1} {0}", {"a", "b"}, "b a"},
      {"{0} {0:D3}", {7}, "7 007"},
      {"{{0}}", {5}, "{0}"},
      {"{{{0}}}", {5}, "{5}"},
      {"{0,5}|", {42}, "   42|"},
      {"{0,-5}|", {42}, "42   |"},
      {"{0, 4}|", {"ab"}, "  ab|"},
      {"{0,8:N1}", {1234.56}, " 1,234.6"},
      {"{0,2}", {12345}, "12345"},
      // Width counts characters, not UTF-8 bytes.
      {"{0,4}", {"\u00E9"}, "   \u00E9"},
      {"{0} {1} {2}", {true, false, std::string("s")}, "True False s"},
      {"[{0:N0}]", {"text"}, "[text]"},
      {"[{0}]", {static_cast<const char*>(nullptr)}, "[]"},
      {"no items", {}, "no items"},
  };
  for (const CompositeCase& c : cases) {
    EXPECT_EQ(FormatArgs(InvariantCulture(), c.fmt, c.args), c.expected) << "format " << c.fmt;
  }
}

TEST_F(FormatTest, VariadicCallTakesEveryArgumentType) {
  const std::string best = "Best ";
  EXPECT_EQ(Format("{0}{1:N0}{2}", best, 1234567LL, std::string_view(" m")), "Best 1,234,567 m");
  // size_t is 32 bits in WebAssembly, 64 natively: its largest value must print whole either way.
  const size_t biggest = std::numeric_limits<size_t>::max();
  // The expected text is built with std::to_string because the largest size_t differs between the
  // platforms. The char must come out as a letter, not as its numeric code.
  EXPECT_EQ(Format("{0:N0}/{1}/{2}", 1234567L, biggest, 'c'), "1,234,567/" + std::to_string(biggest) + "/c");
  EXPECT_EQ(Format("{0:N1}|{1:D2}", 0.25f, static_cast<short>(-3)), "0.3|-03");
}

TEST_F(FormatTest, FormatToReplacesTheBufferEvenWhenTheFormatViewsIt) {
  std::string buffer = "old text";
  FormatTo(buffer, "{0:N0}", 1234);
  EXPECT_EQ(buffer, "1,234");
  std::string self = "{0}!";
  // The same string is both destination and format, so the format must be fully read before the
  // destination is overwritten; clearing it first would lose "{0}!".
  FormatTo(self, self, 3);
  EXPECT_EQ(self, "3!");
}

TEST_F(FormatTest, BadFormatIsLoggedAndReturnedUnchanged) {
  struct BadCase {
    const char* fmt;
    std::vector<FormatArg> args;
  };
  // Among the rejected formats are unclosed or stray braces, a missing argument, a bad index or
  // width, unknown specifiers, and D or X on a floating-point value. In "{0:N0}{1}" the first item
  // is valid, yet the whole format comes back with no partial output.
  const std::vector<BadCase> cases = {
      {"{0", {1}},         {"value {1}", {1}},  {"}", {}},          {"{", {}},
      {"{a}", {1}},        {"{-1}", {1}},       {"{0,}", {1}},      {"{0,x}", {1}},
      {"{0:N0", {1}},      {"abc}def", {}},     {"{0:D}", {1.5}},   {"{0:X}", {1.5f}},
      {"{0:Q}", {1}},      {"{0:C}", {1}},      {"{0:N100}", {1}},  {"{0:N0}{1}", {1}},
  };
  for (const BadCase& c : cases) {
    // A new capture for each case keeps an error logged by an earlier one from counting here.
    Log::Capture capture;
    EXPECT_EQ(FormatArgs(InvariantCulture(), c.fmt, c.args), c.fmt);
    bool logged = false;
    for (const LogLine& line : capture.lines()) {
      // One error line that quotes the format text is enough; other lines may be logged as well.
      logged |= line.level == LogLevel::Error && line.text.find(c.fmt) != std::string::npos;
    }
    EXPECT_TRUE(logged) << "format " << c.fmt;
  }
}

TEST_F(FormatTest, CultureDecidesSeparatorsAndPercent) {
  struct CultureCase {
    const char* culture;
    const char* grouped;   // {0:N2} of 1234567.891
    const char* plain;     // {0} of 1.5
    const char* percent;   // {0:P0} of -0.5
    const char* custom;    // {0:#,0.###} of 1234.5
  };
  // Names are accepted with an underscore, as a bare language or in another letter case: "pt_BR",
  // "id" and "AR-sa" all work. The separators include no-break spaces, which look like plain ones
  // but differ in bytes: U+202F for French, U+00A0 for Russian. Turkish puts the percent sign
  // before the digits but after the minus.
  const CultureCase cases[] = {
      {"en-US", "1,234,567.89", "1.5", "-50%", "1,234.5"},
      {"fr-FR", "1\u202F234\u202F567,89", "1,5", "-50\u202F%", "1\u202F234,5"},
      {"de-DE", "1.234.567,89", "1,5", "-50\u00A0%", "1.234,5"},
      {"ru-RU", "1\u00A0234\u00A0567,89", "1,5", "-50\u00A0%", "1\u00A0234,5"},
      {"es-ES", "1.234.567,89", "1,5", "-50\u00A0%", "1.234,5"},
      {"it-IT", "1.234.567,89", "1,5", "-50%", "1.234,5"},
      {"pt_BR", "1.234.567,89", "1,5", "-50%", "1.234,5"},
      {"id", "1.234.567,89", "1,5", "-50%", "1.234,5"},
      {"tr-TR", "1.234.567,89", "1,5", "-%50", "1.234,5"},
      {"vi-VN", "1.234.567,89", "1,5", "-50%", "1.234,5"},
      {"ko-KR", "1,234,567.89", "1.5", "-50%", "1,234.5"},
      {"ja-JP", "1,234,567.89", "1.5", "-50%", "1,234.5"},
      {"zh-Hans", "1,234,567.89", "1.5", "-50%", "1,234.5"},
      {"th-TH", "1,234,567.89", "1.5", "-50%", "1,234.5"},
      {"AR-sa", "1,234,567.89", "1.5", "-50%", "1,234.5"},
  };
  for (const CultureCase& c : cases) {
    ASSERT_TRUE(SetCultureName(c.culture)) << c.culture;
    // The name is handed back exactly as it was given, not in a normalised spelling.
    EXPECT_EQ(GetCultureName(), c.culture);
    EXPECT_EQ(Format("{0:N2}|{1}|{2:P0}|{3:#,0.###}", 1234567.891, 1.5, -0.5, 1234.5),
              std::string(c.grouped) + "|" + c.plain + "|" + c.percent + "|" + c.custom)
        << c.culture;
  }
}

TEST_F(FormatTest, UnknownCultureFallsBackToEnglish) {
  // Starting from German makes the fallback visible: had the failed call kept the old culture, the
  // number below would read "1.234,5".
  ASSERT_TRUE(SetCultureName("de-DE"));
  Log::Capture capture;
  EXPECT_FALSE(SetCultureName("xx-YY"));
  EXPECT_EQ(GetCultureName(), "en-US");
  EXPECT_EQ(Format("{0:N1}", 1234.5), "1,234.5");
  // Stops the test here if nothing was logged, since back() on an empty list is undefined.
  ASSERT_FALSE(capture.lines().empty());
  EXPECT_EQ(capture.lines().back().level, LogLevel::Warning);
}

}  // namespace
}  // namespace sg
