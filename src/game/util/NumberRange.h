// Digit ranges that tag resources and settings with the difficulty levels
// they belong to: a name such as "Block_3-5" belongs to levels 3, 4 and 5.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sg::PublicMethod {

// Every number of the text in order: "1-3,7" gives 1, 2, 3, 7; "-2-1" gives
// -2, -1, 0, 1; a single number that does not fit 32 bits is skipped. A range
// whose end lies more than one below its start (or whose ends do not fit) is
// bad data: it is logged and the numbers gathered before it are returned. A
// range whose end is its start minus one adds nothing.
std::vector<int> ParseNumberRange(std::string_view rangeString);

bool HasnumberIndex(std::string_view numberRangeString, int index);

// The levels of a resource name: the range after its first '_' (up to the
// next one); empty when the name has no '_'.
std::vector<int> GetIndex(std::string_view name);
bool HasIndex(std::string_view name, int index);

namespace detail {
// name() may return a temporary string, so it is used within one expression.
template <class T>
bool ItemHasIndex(const T& item, int index) {
  if constexpr (requires { item.name(); }) return HasIndex(item.name(), index);
  else return HasIndex(item.name, index);
}
}  // namespace detail

// The objects of `list` tagged with `index`, in list order. With maxIndex > 0
// the levels repeat: index becomes index % maxIndex (C++'s truncating
// remainder, so a negative index stays negative).
template <class T>
void GetIndexList(int index, int maxIndex, const std::vector<T*>& list, std::vector<T*>& result) {
  if (maxIndex > 0) index %= maxIndex;
  result.clear();
  for (T* item : list) {
    if (item && detail::ItemHasIndex(*item, index)) result.push_back(item);
  }
}

}  // namespace sg::PublicMethod
