// Readable type names for logs and per-type caches ("GameController").
#pragma once

#include <string>
#include <typeinfo>

namespace sg {

// The demangled full name ("sg::GameController").
std::string DemangledName(const std::type_info& t);
// The name without namespaces ("GameController").
std::string ShortTypeName(const std::type_info& t);

template <class T>
const std::string& TypeFullName() {
  static const std::string n = DemangledName(typeid(T));
  return n;
}
template <class T>
const std::string& TypeShortName() {
  static const std::string n = ShortTypeName(typeid(T));
  return n;
}

}  // namespace sg
