#include "platform/small_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace sg::test {
namespace {

// Same order as std::stable_sort: by key, equal keys in the order they came. The values are
// strings so a lost or doubled move shows.
TEST(SmallStableSortTest, GivesTheStableSortOrder) {
  struct Item {
    int key;
    std::string tag;
    bool operator==(const Item&) const = default;
  };
  auto byKey = [](const Item& a, const Item& b) { return a.key < b.key; };
  std::mt19937 rng(7);
  for (int size : {0, 1, 2, 3, 5, 17, 64, 200}) {
    for (int keys : {1, 3, 1000}) {
      std::vector<Item> items;
      for (int i = 0; i < size; ++i)
        items.push_back({static_cast<int>(rng() % keys), "item " + std::to_string(i)});
      std::vector<Item> want = items;
      std::stable_sort(want.begin(), want.end(), byKey);
      SmallStableSort(items.begin(), items.end(), byKey);
      EXPECT_EQ(items, want) << size << " items, " << keys << " keys";
    }
  }
  std::vector<Item> backwards;
  for (int i = 0; i < 9; ++i) backwards.push_back({9 - i, std::to_string(i)});
  SmallStableSort(backwards.begin(), backwards.end(), byKey);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(backwards[i].key, i + 1);
}

}  // namespace
}  // namespace sg::test
