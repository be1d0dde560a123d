/*
 * Checks how PublicMethod reads numbers and ranges such as "1-3,7" out of free text, and how the
 * index lookups on object names build on that reading. Tables of texts pin down the valid and the
 * invalid forms, then a seeded random test compares the parser with a regular expression on 5000
 * short texts. The later tests use names like Block_3-5, where a number or range after an
 * underscore says which indices the name stands for. A Log::Capture made for each text shows
 * whether parsing it logged anything.
 */
#include "game/util/NumberRange.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace sg {
namespace {

class NumberRangeTest : public ::testing::Test {
 protected:
  // Error lines are expected here, so they are kept off stderr while a test runs; TearDown has to
  // turn the echo on again because the setting is shared by the whole process.
  void SetUp() override { Log::SetEchoToStderr(false); }
  void TearDown() override { Log::SetEchoToStderr(true); }
};

TEST_F(NumberRangeTest, ParsesNumbersAndRangesInOrder) {
  struct Case {
    const char* text;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"-2-1", {-2, -1, 0, 1}},
      {"3", {3}},
      {"", {}},
      {"abc", {}},
      {"1-3,7", {1, 2, 3, 7}},
      {"7,1-3", {7, 1, 2, 3}},
      {"-5", {-5}},
      {"3-3", {3}},
      {"3-", {3}},
      {"10-12 x 20", {10, 11, 12, 20}},
      {"lv2to4", {2, 4}},
      // A range ending one below its start is empty, not an error.
      {"4-3", {}},
      // A lone number past 32 bits is skipped.
      {"1,99999999999,2", {1, 2}},
      {"2147483647", {2147483647}},
  };
  for (const Case& c : cases) {
    Log::Capture capture;
    EXPECT_EQ(PublicMethod::ParseNumberRange(c.text), c.expected) << c.text;
    // Even texts with no number at all, or with an empty range such as "4-3", must stay silent;
    // the capture lives for one case, so a line logged by an earlier text can't be counted here.
    EXPECT_TRUE(capture.lines().empty()) << c.text;
  }
}

// A range is refused when its end lies more than one below its start, or when it is too long or
// too large. Parsing stops there: "1,5-2,9" gives only 1, and the 9 after the bad range is not
// read.
TEST_F(NumberRangeTest, InvalidRangeLogsAndKeepsWhatCameBefore) {
  struct Case {
    const char* text;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"5-2", {}},
      {"1,5-2,9", {1}},
      {"2--1", {}},
      {"0,1-99999999999", {0}},
      {"1-1000000000", {}},
  };
  for (const Case& c : cases) {
    Log::Capture capture;
    EXPECT_EQ(PublicMethod::ParseNumberRange(c.text), c.expected) << c.text;
    ASSERT_EQ(capture.lines().size(), 1u) << c.text;
    EXPECT_EQ(capture.lines()[0].level, LogLevel::Error);
    // The error has to quote the text, so that whoever reads the log can find the bad name or data
    // entry.
    EXPECT_NE(capture.lines()[0].text.find(c.text), std::string::npos) << capture.lines()[0].text;
  }
}

// The scanner finds what the regular expression of the data format finds, on texts built from
// the characters that matter (digits, '-', separators), so every odd corner comes up.
TEST_F(NumberRangeTest, FindsWhatTheRegularExpressionFinds) {
  // The range alternative comes first, so "2--1" matches as 2 to -1 and not as two separate
  // numbers; group 3 is set only for a lone number.
  const std::regex pattern(R"((-?\d+)-(-?\d+)|(-?\d+))", std::regex::ECMAScript);
  auto viaRegex = [&](const std::string& text) {
    std::vector<int> out;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), last; it != last; ++it) {
      const std::smatch& m = *it;
      if (m[3].matched) {
        out.push_back(std::stoi(m[3].str()));
        continue;
      }
      long long a = std::stoll(m[1].str()), b = std::stoll(m[2].str());
      // Returning here drops the values gathered so far, so for an invalid range the loop below
      // checks only that an error was logged, not which numbers were kept.
      if (b < a - 1 || b - a >= 100000) return std::vector<int>{-999};  // invalid: the error below
      for (long long i = a; i <= b; ++i) out.push_back(static_cast<int>(i));
    }
    return out;
  };
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  const char alphabet[] = "0123456789--,, x_";
  for (int n = 0; n < 5000; ++n) {
    std::string text;
    // At most nine characters means at most 999999999, which std::stoi can hold without throwing.
    const int length = static_cast<int>(rng() % 10);  // numbers stay within 32 bits
    // Subtracting one leaves out the terminating zero of the array. The dash and the comma stand
    // in it twice, so ranges and separators come up more often.
    for (int i = 0; i < length; ++i) text += alphabet[rng() % (sizeof alphabet - 1)];
    Log::Capture capture;
    std::vector<int> got = PublicMethod::ParseNumberRange(text);
    std::vector<int> want = viaRegex(text);
    if (want == std::vector<int>{-999}) {
      EXPECT_FALSE(capture.lines().empty()) << text;
      continue;
    }
    EXPECT_EQ(got, want) << "text: '" << text << "'";
  }
}

// The two lookups differ on names with several number parts: in Gem_2_1-9 the index 5 is found
// only by HasnumberIndex, while 2, the part right after the first underscore, satisfies both. In
// a__3 that first part is empty, so HasIndex fails there too.
TEST_F(NumberRangeTest, IndexLookups) {
  struct Case {
    const char* name;
    int index;
    bool inName;   // HasIndex(name, index)
    bool inRange;  // HasnumberIndex(name, index)
  };
  const Case cases[] = {
      {"Block_3-5", 4, true, true},  {"Block_3-5", 6, false, false}, {"Block_3-5", 3, true, true},
      {"Gem_2_1-9", 5, false, true}, {"Gem_2_1-9", 2, true, true},   {"Block", 0, false, false},
      {"Block_", 0, false, false},   {"a__3", 3, false, true},       {"Sky_-1", -1, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PublicMethod::HasIndex(c.name, c.index), c.inName) << c.name << " " << c.index;
    EXPECT_EQ(PublicMethod::HasnumberIndex(c.name, c.index), c.inRange) << c.name << " " << c.index;
  }
  EXPECT_EQ(PublicMethod::GetIndex("Block_3-5_A"), (std::vector<int>{3, 4, 5}));
  EXPECT_TRUE(PublicMethod::GetIndex("Block").empty());
}

struct Tagged {
  std::string label;
  std::string name() const { return label; }  // by value, as a scene object may give it
};

TEST_F(NumberRangeTest, GetIndexListWrapsTheLevelAndKeepsListOrder) {
  Tagged a{"A_1"}, b{"B_2"}, c{"C_2-3"}, d{"D_7"}, e{"E"}, f{"F_0-9"}, g{"G_-2"};
  const std::vector<Tagged*> list = {&a, &b, nullptr, &c, &d, &e, &f, &g};
  struct Case {
    int index;
    int maxIndex;
    std::vector<Tagged*> expected;
  };
  // The index is first reduced by the maximum: 7 % 5 is 2, which fits B_2, C_2-3 and F_0-9. A
  // maximum of 0 means no wrapping, so 7 stays 7 and picks D_7 and F_0-9 without dividing by zero.
  const Case cases[] = {
      {7, 5, {&b, &c, &f}},
      {7, 0, {&d, &f}},
      {2, 5, {&b, &c, &f}},
      // Truncating remainder: -7 % 5 is -2, not 3.
      {-7, 5, {&g}},
      {12, 10, {&b, &c, &f}},
  };
  for (const Case& cs : cases) {
    // Starting with an entry that never matches shows that the call replaces the old content of
    // the result instead of appending to it. The null in the list must be skipped.
    std::vector<Tagged*> result = {&e};
    PublicMethod::GetIndexList(cs.index, cs.maxIndex, list, result);
    EXPECT_EQ(result, cs.expected) << cs.index << " % " << cs.maxIndex;
  }
}

}  // namespace
}  // namespace sg
