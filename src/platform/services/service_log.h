// The stand-ins' diagnostics reach the engine's log through this hook (the
// platform layer sits below the engine and cannot call it directly).
#pragma once

#include <functional>
#include <string>

namespace sg::platform::services {

enum class LogLevel { Info, Warning, Error };
void SetLogSink(std::function<void(LogLevel, const std::string&)> sink);
void ServiceLog(LogLevel level, const std::string& text);

}  // namespace sg::platform::services
