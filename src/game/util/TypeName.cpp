/*
 * Turns runtime type information into readable names, falling back to the raw name when demangling
 * fails.
 */
#include "game/util/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace sg {

std::string DemangledName(const std::type_info& t) {
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && d ? std::string(d.get()) : std::string(t.name());
}

std::string ShortTypeName(const std::type_info& t) {
  std::string full = DemangledName(t);
  // Strip namespaces but keep template arguments whole.
  size_t depth = 0, cut = 0;
  // Only "::" outside angle brackets moves the cut: "sg::Foo<sg::Bar>" becomes "Foo<sg::Bar>".
  for (size_t i = 0; i < full.size(); ++i) {
    char c = full[i];
    if (c == '<') ++depth;
    else if (c == '>') --depth;
    else if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') cut = i + 2;
  }
  return full.substr(cut);
}

}  // namespace sg
