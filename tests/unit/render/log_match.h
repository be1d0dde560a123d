// Log lines checked by a part of their text (render messages carry paths and names).
#pragma once

#include <algorithm>
#include <string_view>

#include "engine/core/log.h"

namespace sg::test {

inline bool LogMentions(const Log::Capture& cap, std::string_view part) {
  return std::any_of(cap.lines().begin(), cap.lines().end(),
                     [&](const LogLine& l) { return l.text.find(part) != std::string::npos; });
}
inline bool LogMentions(const Log::Capture& cap, LogLevel level, std::string_view part) {
  return std::any_of(cap.lines().begin(), cap.lines().end(),
                     [&](const LogLine& l) { return l.level == level && l.text.find(part) != std::string::npos; });
}

}  // namespace sg::test
