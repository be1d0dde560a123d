#include "game/util/NumberRange.h"

#include <algorithm>
#include <charconv>
// GCC 12 with sanitizers warns falsely inside libstdc++'s regex compiler.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "engine/core/log.h"

namespace sg::PublicMethod {

namespace {

// Groups 1 and 2: the ends of a range; group 3: a single number.
const std::regex& RangePattern() {
  static const std::regex pattern(R"((-?\d+)-(-?\d+)|(-?\d+))", std::regex::ECMAScript | std::regex::optimize);
  return pattern;
}

bool ParseInt(const std::csub_match& group, int& value) {
  auto res = std::from_chars(group.first, group.second, value);
  return res.ec == std::errc() && res.ptr == group.second;
}

// A typo such as "1-1000000000" must not try to fill the memory.
constexpr long long kMaxRangeLength = 100000;

}  // namespace

std::vector<int> ParseNumberRange(std::string_view rangeString) {
  std::vector<int> result;
  if (rangeString.empty()) return result;
  const char* begin = rangeString.data();
  const char* end = begin + rangeString.size();
  for (std::cregex_iterator it(begin, end, RangePattern()), last; it != last; ++it) {
    const std::cmatch& m = *it;
    if (m[3].matched) {
      int value = 0;
      if (ParseInt(m[3], value)) result.push_back(value);
      continue;
    }
    int first = 0, second = 0;
    const bool parsed = ParseInt(m[1], first) && ParseInt(m[2], second);
    const long long length = parsed ? static_cast<long long>(second) - first + 1 : -1;
    if (length < 0 || length > kMaxRangeLength) {
      Log::Error("ParseNumberRange: invalid range [" + m.str() + "] in [" + std::string(rangeString) + "]");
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
