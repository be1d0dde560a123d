/*
 * Passes each diagnostic line to the one installed sink, or to stderr while there is none; giving
 * SetLogSink an empty function brings stderr back.
 */
#include "platform/services/service_log.h"

#include <cstdio>

namespace sg::platform::services {

namespace {
std::function<void(LogLevel, const std::string&)>& Sink() {
  static std::function<void(LogLevel, const std::string&)> s;
  return s;
}
}  // namespace

void SetLogSink(std::function<void(LogLevel, const std::string&)> sink) { Sink() = std::move(sink); }

void ServiceLog(LogLevel level, const std::string& text) {
  if (Sink()) Sink()(level, text);
  else std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace sg::platform::services
