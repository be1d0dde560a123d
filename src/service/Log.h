// One line per event on stderr, with the time; lines from several threads never interleave.
#pragma once

#include <string>

namespace sgs {

enum class LogLevel { Info, Warning, Error };
void LogLine(LogLevel level, const std::string& text);

}  // namespace sgs
