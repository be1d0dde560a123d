// C#-style composite formatting: "{index[,alignment][:format]}" with the
// standard (N, F, D, X, P, E, G, R) and custom ("#,0.###") numeric formats,
// in the process-wide number culture. Every format string of the game goes
// through here, so a broken one must never take the game down: it is logged
// and the format text comes back unchanged.
#pragma once

#include <concepts>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace sg {

// One argument of a Format call. Strings passed as lvalues are held as views,
// so a FormatArg must not outlive the call it was made for.
class FormatArg {
 public:
  using Value = std::variant<int, long long, unsigned, unsigned long long, double, float, bool, const char*,
                             std::string, std::string_view>;

  FormatArg(bool v) : value_(v) {}
  FormatArg(double v) : value_(v) {}
  FormatArg(float v) : value_(v) {}
  // A char prints as the character, as it does in C#.
  FormatArg(char c) : value_(std::string(1, c)) {}
  FormatArg(const char* s) : value_(s) {}
  FormatArg(std::string_view s) : value_(s) {}
  FormatArg(const std::string& s) : value_(std::string_view(s)) {}
  FormatArg(std::string&& s) : value_(std::move(s)) {}

  // Every other integer type lands on the narrowest alternative that holds it
  // (int64_t is long on one platform and long long on another).
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  FormatArg(T v) : value_(Widen(v)) {}

  const Value& value() const { return value_; }

 private:
  template <class T>
  static Value Widen(T v) {
    if constexpr (std::is_signed_v<T>) {
      if constexpr (sizeof(T) <= sizeof(int)) return static_cast<int>(v);
      else return static_cast<long long>(v);
    } else {
      if constexpr (sizeof(T) <= sizeof(unsigned)) return static_cast<unsigned>(v);
      else return static_cast<unsigned long long>(v);
    }
  }

  Value value_;
};

// Number symbols of one culture. Group sizes are 3 in every culture we ship.
struct NumberCulture {
  const char* name;              // language part of the culture name, e.g. "fr"
  const char* groupSeparator;
  const char* decimalSeparator;
  const char* percentPrefix;     // around the number in "P" and custom "%"
  const char* percentSuffix;
};

// Culture-independent symbols (same as English): for data written to disk.
const NumberCulture& InvariantCulture();
// Looks a culture up by name ("de-DE", "pt_BR", "ko"); null when unknown.
const NumberCulture* FindCulture(std::string_view name);
// Sets the process-wide culture. An unknown name logs a warning, selects
// English and returns false.
bool SetCultureName(std::string_view name);
// The name last set ("en-US" at start).
const std::string& GetCultureName();
const NumberCulture& CurrentCulture();

// Formats one value as "{0:format}" would, without the braces. Returns false
// (leaving out untouched) when the format does not apply to the value.
bool FormatValueTo(std::string& out, const FormatArg& value, std::string_view format, const NumberCulture& culture);

// Replaces out's contents, reusing its capacity (labels that change every
// frame format into a kept buffer).
void FormatArgsTo(std::string& out, const NumberCulture& culture, std::string_view fmt,
                  std::span<const FormatArg> args);
std::string FormatArgs(const NumberCulture& culture, std::string_view fmt, std::span<const FormatArg> args);

template <class... Args>
std::string FormatWith(const NumberCulture& culture, std::string_view fmt, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return FormatArgs(culture, fmt, {});
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    return FormatArgs(culture, fmt, list);
  }
}

template <class... Args>
std::string Format(std::string_view fmt, const Args&... args) {
  return FormatWith(CurrentCulture(), fmt, args...);
}

template <class... Args>
void FormatTo(std::string& out, std::string_view fmt, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    FormatArgsTo(out, CurrentCulture(), fmt, {});
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    FormatArgsTo(out, CurrentCulture(), fmt, list);
  }
}

}  // namespace sg
