// Log lines from a printf format, for the per-step paths: no heap allocation.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "engine/core/log.h"

namespace sg::Log {

// An Info line of at most 255 characters.
template <class... A>
void Infof(const char* fmt, A... args) {
  char line[256];
  int n = std::snprintf(line, sizeof line, fmt, args...);
  if (n > 0) Info(std::string_view(line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1)));
}

}  // namespace sg::Log
