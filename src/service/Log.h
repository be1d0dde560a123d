// One line per event on stderr, with the time; lines from several threads never interleave.
#pragma once

#include <string>

namespace sgs {

enum class LogLevel { Info, Warning, Error };
void LogLine(LogLevel level, const std::string& text);
// The fuzz target runs millions of refused requests: their lines would only slow it.
void SetLogQuiet(bool quiet);

}  // namespace sgs
