#include "game/util/NumberRange.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "engine/core/log.h"

namespace sg::PublicMethod {

namespace {

// One match of the pattern (-?\d+)-(-?\d+)|(-?\d+), as an ECMAScript regular expression finds
// it scanning left to right. Scanned by hand: std::regex brings the whole of std::locale into
// the web page's code (a tenth of it), and the pattern needs no backtracking (a run of digits
// never ends in a '-'), so the two agree on every text (tests/unit/util/number_range_test.cpp).
struct RangeMatch {
  const char* begin = nullptr;
  const char* end = nullptr;
  std::string_view first, second, single;  // groups 1 and 2, or group 3
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// -?\d+ at p: the end of the number, or null.
const char* Number(const char* p, const char* end) {
  const char* q = p;
  if (q < end && *q == '-') ++q;
  if (q >= end || !IsDigit(*q)) return nullptr;
  while (q < end && IsDigit(*q)) ++q;
  return q;
}

bool NextMatch(const char*& pos, const char* end, RangeMatch& m) {
  for (const char* p = pos; p < end; ++p) {
    const char* a = Number(p, end);
    if (!a) continue;
    if (a < end && *a == '-') {
      if (const char* b = Number(a + 1, end)) {
        m = RangeMatch{p, b, std::string_view(p, static_cast<size_t>(a - p)),
                       std::string_view(a + 1, static_cast<size_t>(b - a - 1)), {}};
        pos = b;
        return true;
      }
    }
    m = RangeMatch{p, a, {}, {}, std::string_view(p, static_cast<size_t>(a - p))};
    pos = a;
    return true;
  }
  pos = end;
  return false;
}

bool ParseInt(std::string_view group, int& value) {
  auto res = std::from_chars(group.data(), group.data() + group.size(), value);
  return res.ec == std::errc() && res.ptr == group.data() + group.size();
}

// A typo such as "1-1000000000" must not try to fill the memory.
constexpr long long kMaxRangeLength = 100000;

}  // namespace

std::vector<int> ParseNumberRange(std::string_view rangeString) {
  std::vector<int> result;
  if (rangeString.empty()) return result;
  const char* pos = rangeString.data();
  const char* end = pos + rangeString.size();
  RangeMatch m;
  while (NextMatch(pos, end, m)) {
    if (!m.single.empty()) {
      int value = 0;
      if (ParseInt(m.single, value)) result.push_back(value);
      continue;
    }
    int first = 0, second = 0;
    const bool parsed = ParseInt(m.first, first) && ParseInt(m.second, second);
    const long long length = parsed ? static_cast<long long>(second) - first + 1 : -1;
    if (length < 0 || length > kMaxRangeLength) {
      Log::Error("ParseNumberRange: invalid range [" + std::string(m.begin, m.end) + "] in [" +
                 std::string(rangeString) + "]");
      return result;
    }
    for (long long i = 0; i < length; ++i) result.push_back(static_cast<int>(first + i));
  }
  return result;
}

bool HasnumberIndex(std::string_view numberRangeString, int index) {
  const std::vector<int> list = ParseNumberRange(numberRangeString);
  return std::find(list.begin(), list.end(), index) != list.end();
}

std::vector<int> GetIndex(std::string_view name) {
  const size_t underscore = name.find('_');
  if (underscore == std::string_view::npos) return {};
  std::string_view piece = name.substr(underscore + 1);
  return ParseNumberRange(piece.substr(0, piece.find('_')));
}

bool HasIndex(std::string_view name, int index) {
  const std::vector<int> list = GetIndex(name);
  return std::find(list.begin(), list.end(), index) != list.end();
}

}  // namespace sg::PublicMethod
