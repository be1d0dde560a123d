// skyglide-service's command line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "service/Api.h"

namespace sgs {

struct Options {
  std::string db = "sqlite:skyglide-service.db";
  std::string host = "127.0.0.1";
  int port = 8090;
  int threads = 8;
  size_t maxBody = 80 * 1024;
  int64_t sqliteMaxMb = 0;
  std::string trustedProxy;  // its X-Forwarded-For names the caller
  ApiSettings api;
};

// Nothing, with `error` set, for a bad command line; `help` for --help.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error, bool& help);
const char* Usage();

}  // namespace sgs
