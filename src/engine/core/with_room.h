#pragma once
#include <cstddef>
#include <vector>

namespace sg {

// A list made with room for `n` from the start, so the frames that fill it later do not grow it.
template <class T>
std::vector<T> WithRoom(size_t n) {
  std::vector<T> v;
  v.reserve(n);
  return v;
}

}  // namespace sg
