// A stable insertion sort for the short lists sorted at load or on a service answer (a
// curve's keys, the calls due this frame, a leaderboard): the same order std::stable_sort
// gives, without its merge code for every element type (a few KB of the page each).
#pragma once

#include <utility>

namespace sg {

template <class It, class Less>
void SmallStableSort(It first, It last, Less less) {
  if (first == last) return;
  for (It i = first + 1; i != last; ++i) {
    if (!less(*i, *(i - 1))) continue;
    auto moving = std::move(*i);
    It j = i;
    do {
      *j = std::move(*(j - 1));
      --j;
    } while (j != first && less(moving, *(j - 1)));
    *j = std::move(moving);
  }
}

}  // namespace sg
