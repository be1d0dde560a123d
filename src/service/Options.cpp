/*
 * Turns the command line into an Options value, starting from the defaults in the struct.
 * ParseOptions walks the arguments once, and its two lambdas fetch an option's value and check its
 * range. The first bad argument ends the parse with a message in `error`, so a caller gets a
 * complete set of options or none.
 */
#include "service/Options.h"

#include <cstdlib>
#include <cstring>

namespace sgs {
namespace {

bool ToNumber(const char* s, double lo, double hi, double& out) {
  char* end = nullptr;
  out = std::strtod(s, &end);
  // `end != s` refuses empty text and `*end` refuses trailing characters such as "80x". NaN fails
  // both comparisons, so it is refused as well.
  return end && *end == '\0' && end != s && out >= lo && out <= hi;
}

}  // namespace

const char* Usage() {
  return "usage: skyglide-service [--db sqlite:FILE | --db postgresql://...] [--port PORT] [--host ADDR]\n"
         "  [--origin https://page.example] [--threads N] [--max-body BYTES] [--sqlite-max-mb N]\n"
         "  [--max-speed UNITS_PER_S] [--distance-allowance UNITS] [--rate-address PER_S] [--rate-token PER_S]\n"
         "  [--rate-create PER_MIN] [--trusted-proxy ADDR] [--access-log]\n"
         "Listens on 127.0.0.1 unless --host says otherwise. A rate of 0 switches that limit off.\n";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error, bool& help) {
  Options o;
  help = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Captures `i` by reference: taking the value also moves the loop past it, so it is not read
    // as an option next time round.
    auto value = [&](const char*& v) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    auto number = [&](double lo, double hi, double& out) {
      const char* v;
      if (!value(v)) return false;
      if (!ToNumber(v, lo, hi, out)) {
        error = a + ": '" + v + "' is not a number in " + std::to_string(lo) + " .. " + std::to_string(hi);
        return false;
      }
      return true;
    };
    const char* v = nullptr;
    double n = 0;
    // Returns at once, so arguments after --help are not checked, while a bad one before it still
    // fails.
    if (a == "--help" || a == "-h") {
      help = true;
      return o;
    } else if (a == "--db") {
      if (!value(v)) return std::nullopt;
      o.db = v;
    } else if (a == "--host") {
      if (!value(v)) return std::nullopt;
      o.host = v;
    } else if (a == "--port") {
      // A fraction passes the range check and the cast then drops it: "8090.7" gives port 8090.
      if (!number(1, 65535, n)) return std::nullopt;
      o.port = static_cast<int>(n);
    } else if (a == "--threads") {
      if (!number(1, 256, n)) return std::nullopt;
      o.threads = static_cast<int>(n);
    } else if (a == "--max-body") {
      if (!number(1024, 64 * 1024 * 1024, n)) return std::nullopt;
      o.maxBody = static_cast<size_t>(n);
    } else if (a == "--sqlite-max-mb") {
      if (!number(0, 1 << 20, n)) return std::nullopt;
      o.sqliteMaxMb = static_cast<int64_t>(n);
    } else if (a == "--origin") {
      if (!value(v)) return std::nullopt;
      o.api.allowedOrigin = v;
    } else if (a == "--max-speed") {
      // Written straight into the settings, even when out of range; that does no harm because `o`
      // is thrown away on failure.
      if (!number(1, 1e6, o.api.plausibility.maxSpeed)) return std::nullopt;
    } else if (a == "--distance-allowance") {
      if (!number(0, 1e9, o.api.plausibility.allowance)) return std::nullopt;
    } else if (a == "--rate-address") {
      if (!number(0, 1e6, o.api.ratePerAddress)) return std::nullopt;
      // The burst follows the rate and replaces its default: a rate of 20 gives a burst of 40.
      o.api.burstPerAddress = 2 * o.api.ratePerAddress;
    } else if (a == "--rate-token") {
      if (!number(0, 1e6, o.api.ratePerToken)) return std::nullopt;
      o.api.burstPerToken = 3 * o.api.ratePerToken;
    } else if (a == "--rate-create") {
      if (!number(0, 1e6, o.api.createsPerMinute)) return std::nullopt;
    } else if (a == "--trusted-proxy") {
      if (!value(v)) return std::nullopt;
      o.trustedProxy = v;
    } else if (a == "--access-log") {
      o.api.accessLog = true;
    } else {
      error = "unknown option '" + a + "'";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace sgs
