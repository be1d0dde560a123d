/*
 * Builds text from a template with numbered items, in the manner of C# composite formatting.
 * FormatArgsTo scans the template and FormatValueTo picks a formatter by the argument's type; most
 * numeric formats then turn the value into a Number, a string of decimal digits with a scale,
 * which is rounded and laid out by a standard or custom writer. The fixed and scientific writers
 * expect digits already rounded to the wanted place, so Round has to run before them. The current
 * culture is process-wide state, but the formatters take theirs as a parameter. A template that
 * fails is logged and returned unformatted.
 */
#include "game/util/Format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "engine/core/log.h"

namespace sg {

namespace {

// Separators as C# shows them for each language. Every culture groups by
// three; right-to-left and native digits are left to the text renderer.
constexpr NumberCulture kCultures[] = {
    {"en", ",", ".", "", "%"},
    {"fr", "\u202F", ",", "", "\u202F%"},
    {"de", ".", ",", "", "\u00A0%"},
    {"ru", "\u00A0", ",", "", "\u00A0%"},
    {"es", ".", ",", "", "\u00A0%"},
    {"it", ".", ",", "", "%"},
    {"pt", ".", ",", "", "%"},
    {"id", ".", ",", "", "%"},
    {"tr", ".", ",", "%", ""},
    {"vi", ".", ",", "", "%"},
    {"ko", ",", ".", "", "%"},
    {"ja", ",", ".", "", "%"},
    {"zh", ",", ".", "", "%"},
    {"th", ",", ".", "", "%"},
    {"ar", ",", ".", "", "%"},
};

// The pointer always refers to an entry of the static table, so it is never null and never
// dangles.
struct CultureState {
  const NumberCulture* culture = &kCultures[0];
  std::string name = "en-US";
};

CultureState& cultureState() {
  static CultureState s;
  return s;
}

// A number as decimal digits: value = 0.d1d2d3... * 10^scale. No leading
// zeros, trailing zeros stripped, count == 0 means zero.
struct Number {
  // Enough for the 20 digits of the largest 64-bit integer and the 17 requested at most for a
  // double. The digits are not null-terminated; count is their only end.
  static constexpr int kMaxDigits = 32;
  char digits[kMaxDigits] = {};
  int count = 0;
  // 1234.5 is "12345" with scale 4, and 0.05 is "5" with scale -1.
  int scale = 0;
  bool negative = false;
};

void StripTrailingZeros(Number& n) {
  while (n.count > 0 && n.digits[n.count - 1] == '0') n.count--;
  // Zero keeps one form, no digits and scale 0, which the writers rely on when they place the
  // decimal point.
  if (n.count == 0) n.scale = 0;
}

Number FromMagnitude(unsigned long long magnitude, bool negative) {
  Number n;
  if (magnitude == 0) return n;
  auto res = std::to_chars(n.digits, n.digits + Number::kMaxDigits, magnitude);
  n.count = static_cast<int>(res.ptr - n.digits);
  // The scale is taken before the zeros are stripped, so 1200 becomes "12" with scale 4 and keeps
  // its size.
  n.scale = n.count;
  n.negative = negative;
  StripTrailingZeros(n);
  return n;
}

// Reads printf's "%e" output ("d.ddde+XX"); any non-digit before the 'e' is
// the C locale's decimal point.
Number FromScientificText(const char* text, bool negative) {
  Number n;
  const char* p = text;
  for (; *p && *p != 'e' && *p != 'E'; ++p) {
    if (*p < '0' || *p > '9') continue;
    if (n.count == 0 && *p == '0') continue;  // only for zero itself
    if (n.count < Number::kMaxDigits) n.digits[n.count++] = *p;
  }
  int exponent = (*p != 0) ? std::atoi(p + 1) : 0;
  if (n.count == 0) return n;
  // The text has one digit before its point while a Number has none, hence the extra one:
  // "1.2345e+03" gives "12345" with scale 4.
  n.scale = exponent + 1;
  n.negative = negative;
  StripTrailingZeros(n);
  return n;
}

Number FromDouble(double v, int significantDigits) {
  char buf[64];
  // "%e" prints one digit before the point, so the precision is one less than the digits wanted.
  // The sign is removed here and passed on separately.
  std::snprintf(buf, sizeof(buf), "%.*e", significantDigits - 1, std::fabs(v));
  return FromScientificText(buf, std::signbit(v));
}

// Fewest digits that read back as the same value, as C# prints a double or
// float by default. printf rounds correctly, so the search is monotonic.
template <class T>
Number Shortest(T v) {
  constexpr int kMaxRoundTrip = std::is_same_v<T, float> ? 9 : 17;
  char buf[64];
  // The text must be read back in the value's own type. 0.1f passes with one digit through strtof,
  // but would need many more if compared as a double.
  auto roundTrips = [&](int digits) {
    std::snprintf(buf, sizeof(buf), "%.*e", digits - 1, static_cast<double>(v));
    if constexpr (std::is_same_v<T, float>) return std::strtof(buf, nullptr) == v;
    else return std::strtod(buf, nullptr) == v;
  };
  // The upper bound is never tested, because 9 digits always restore a float and 17 a double. NaN
  // equals nothing, so callers must deal with it beforehand.
  int lo = 1, hi = kMaxRoundTrip;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (roundTrips(mid)) hi = mid;
    else lo = mid + 1;
  }
  std::snprintf(buf, sizeof(buf), "%.*e", lo - 1, std::fabs(static_cast<double>(v)));
  return FromScientificText(buf, std::signbit(v));
}

// Keeps `pos` digits, rounding half away from zero on the decimal digits, as
// C# does. A result of zero loses its sign.
void Round(Number& n, int pos) {
  // Rounding up drops trailing nines and raises the digit before them: "12996" kept to 4 digits
  // becomes "13" with the same scale, so 1.2996 turns into 1.3. A negative pos keeps nothing and
  // gives zero.
  int i = 0;
  while (i < pos && i < n.count) i++;
  if (i == pos && i < n.count && n.digits[i] >= '5') {
    while (i > 0 && n.digits[i - 1] == '9') i--;
    if (i > 0) {
      n.digits[i - 1]++;
    } else {
      // All kept digits were nines, or none were kept, so the value gains a place: 9.96 to two
      // digits goes from "996" with scale 1 to "1" with scale 2, which is 10.
      n.scale++;
      n.digits[0] = '1';
      i = 1;
    }
  } else {
    while (i > 0 && n.digits[i - 1] == '0') i--;
  }
  n.count = i;
  if (i == 0) {
    n.scale = 0;
    n.negative = false;
  }
}

// minDigits pads the exponent with zeros: 5 is written as E+005 with three digits and E+05 with
// two.
void AppendExponent(std::string& out, int exponent, char expChar, int minDigits) {
  out += expChar;
  out += exponent < 0 ? '-' : '+';
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof(buf), exponent < 0 ? -exponent : exponent);
  for (int len = static_cast<int>(res.ptr - buf); len < minDigits; ++len) out += '0';
  out.append(buf, res.ptr);
}

void AppendFixed(std::string& out, const Number& n, int decimals, bool group, const NumberCulture& c) {
  int digPos = n.scale;
  int d = 0;
  if (digPos > 0) {
    for (int k = 0; k < digPos; ++k) {
      // A separator goes in when the integer digits still to be written are a multiple of three.
      // For 1234567 that is before the second and fifth digits, giving 1,234,567.
      if (group && k > 0 && (digPos - k) % 3 == 0) out += c.groupSeparator;
      // Stripped zeros come back here: "12" with scale 4 prints 1200.
      out += d < n.count ? n.digits[d++] : '0';
    }
  } else {
    out += '0';
  }
  if (decimals > 0) {
    out += c.decimalSeparator;
    if (digPos < 0) {
      // A negative scale means zeros directly after the point: 0.05 has scale -1, so one zero
      // precedes the 5. The minimum keeps a tiny value from writing more places than asked for.
      int zeros = std::min(-digPos, decimals);
      out.append(static_cast<size_t>(zeros), '0');
      decimals -= zeros;
    }
    for (; decimals > 0; --decimals) out += d < n.count ? n.digits[d++] : '0';
  }
}

void AppendScientific(std::string& out, const Number& n, int decimals, char expChar, const NumberCulture& c) {
  int d = 0;
  out += d < n.count ? n.digits[d++] : '0';
  if (decimals > 0) {
    out += c.decimalSeparator;
    for (; decimals > 0; --decimals) out += d < n.count ? n.digits[d++] : '0';
  }
  // Zero has scale 0, which would otherwise show as exponent -1.
  AppendExponent(out, n.count > 0 ? n.scale - 1 : 0, expChar, 3);
}

// "G": plain digits unless the exponent falls outside [-5, maxDigits).
void AppendGeneral(std::string& out, const Number& n, int maxDigits, char expChar, const NumberCulture& c) {
  int digPos = n.scale;
  bool scientific = false;
  // 0.0001 has scale -3 and stays plain, while 0.00001 has scale -4 and becomes 1E-05. At the
  // other end, 123456 with three digits has scale 6 and becomes 1.23E+05.
  if (digPos > maxDigits || digPos < -3) {
    digPos = 1;
    scientific = true;
  }
  int d = 0;
  if (digPos > 0) {
    do {
      out += d < n.count ? n.digits[d++] : '0';
    } while (--digPos > 0);
  } else {
    out += '0';
  }
  // Whole numbers get no decimal separator, as no digits are left and no zeros are due.
  if (d < n.count || digPos < 0) {
    out += c.decimalSeparator;
    for (; digPos < 0; ++digPos) out += '0';
    while (d < n.count) out += n.digits[d++];
  }
  if (scientific) AppendExponent(out, n.scale - 1, expChar, 2);
}

// Start of section 0 (positive), 1 (negative) or 2 (zero) of a custom
// format; 0 when that section is missing or empty.
size_t FindSection(std::string_view f, int section) {
  if (section == 0) return 0;
  size_t i = 0;
  while (i < f.size()) {
    char ch = f[i++];
    // Quoted and escaped characters are skipped, so a ';' inside them does not split sections.
    if (ch == '\'' || ch == '"') {
      while (i < f.size() && f[i++] != ch) {
      }
    } else if (ch == '\\') {
      if (i < f.size()) i++;
    } else if (ch == ';') {
      if (--section != 0) continue;
      // An empty section counts as missing: in "0;;none" a negative number falls back to section
      // 0.
      return (i < f.size() && f[i] != ';') ? i : 0;
    }
  }
  return 0;
}

constexpr std::string_view kPerMille = "\u2030";

// Custom numeric formats: 0 and # digit placeholders, '.' decimal point, ','
// grouping (or, right before the point, scaling by 1000), '%' and per mille,
// quoted and backslash-escaped literals, up to three ';' sections. No
// exponent notation.
void AppendCustom(std::string& out, Number n, std::string_view f, const NumberCulture& c) {
  size_t section = FindSection(f, n.count == 0 ? 2 : (n.negative ? 1 : 0));
  int digitCount, decimalPos, firstDigit, lastDigit;
  bool thousandSeps;
  // Runs a second time only when rounding leaves zero and the format has a separate zero section,
  // whose placeholders must then be counted afresh. With "0.00;-0.00;none", 0.004 rounds to zero
  // and prints "none". The second pass starts with no digits, so it neither scales again nor
  // repeats.
  while (true) {
    digitCount = 0;
    decimalPos = -1;
    firstDigit = INT_MAX;
    lastDigit = 0;
    thousandSeps = false;
    int scaleAdjust = 0, thousandPos = -1, thousandCount = 0;
    for (size_t i = section; i < f.size() && f[i] != ';';) {
      if (f.substr(i, kPerMille.size()) == kPerMille) {
        scaleAdjust += 3;
        i += kPerMille.size();
        continue;
      }
      char ch = f[i++];
      switch (ch) {
        case '#':
          digitCount++;
          break;
        case '0':
          // firstDigit counts the placeholders before the first '0', and lastDigit those up to and
          // including the last one. Everything between is shown even when the number has no digit
          // there.
          if (firstDigit == INT_MAX) firstDigit = digitCount;
          digitCount++;
          lastDigit = digitCount;
          break;
        case '.':
          if (decimalPos < 0) decimalPos = digitCount;
          break;
        case ',':
          // A comma counts only after a digit placeholder and before the point. Adjacent commas
          // add up in thousandCount, while a comma at a new position turns the earlier one into a
          // grouping mark.
          if (digitCount > 0 && decimalPos < 0) {
            if (thousandPos >= 0) {
              if (thousandPos == digitCount) {
                thousandCount++;
                break;
              }
              thousandSeps = true;
            }
            thousandPos = digitCount;
            thousandCount = 1;
          }
          break;
        case '%':
          scaleAdjust += 2;
          break;
        case '\'':
        case '"':
          while (i < f.size() && f[i++] != ch) {
          }
          break;
        case '\\':
          if (i < f.size()) i++;
          break;
        default:
          break;
      }
    }
    if (decimalPos < 0) decimalPos = digitCount;
    if (thousandPos >= 0) {
      // Commas right before the point, or at the end when there is none, divide by 1000 each:
      // "0,," prints 1234567 as 1. "#,##0," both groups and divides, giving 1,235.
      if (thousandPos == decimalPos) scaleAdjust -= thousandCount * 3;
      else thousandSeps = true;
    }
    if (n.count > 0) {
      n.scale += scaleAdjust;
      // Keeps the integer digits plus one digit for each placeholder after the point.
      Round(n, n.scale + digitCount - decimalPos);
      if (n.count == 0) {
        size_t zeroSection = FindSection(f, 2);
        if (zeroSection != section) {
          section = zeroSection;
          continue;
        }
      }
    }
    break;
  }

  // From here both are positions relative to the point, positive for integer places and zero or
  // below for decimals. "#00.0#" gives firstDigit 2 and lastDigit -1: two integer digits and one
  // decimal are forced.
  firstDigit = firstDigit < decimalPos ? decimalPos - firstDigit : 0;
  lastDigit = lastDigit > decimalPos ? decimalPos - lastDigit : 0;
  // digPos is the place of the next digit: 1 for units, 0 for the first decimal.
  int digPos = std::max(n.scale, decimalPos);
  // Positive when the number has more integer digits than the format has placeholders, negative
  // when leading placeholders have no digit to show.
  int adjust = n.scale - decimalPos;
  // A group separator follows the digit at position p (counted from the
  // point) when p is a positive multiple of 3 below the digits shown.
  const int groupedDigits = std::max(firstDigit, digPos + std::min(adjust, 0));
  // Takes the position of the digit just written, so it must be called before digPos moves on. In
  // 1234567 it holds at positions 7 and 4.
  auto separatorAfter = [&](int pos) {
    int p = pos - 1;
    return thousandSeps && p >= 3 && p % 3 == 0 && p < groupedDigits;
  };

  // A section of its own for negatives supplies its own sign: -5 in "0;(0)" prints (5). Only the
  // first section gets an automatic minus.
  if (n.negative && section == 0 && n.count > 0) out += '-';
  bool decimalWritten = false;
  int d = 0;
  for (size_t i = section; i < f.size() && f[i] != ';';) {
    if (f.substr(i, kPerMille.size()) == kPerMille) {
      out += kPerMille;
      i += kPerMille.size();
      continue;
    }
    char ch = f[i++];
    // The point triggers this too, so that a format without integer placeholders still shows them:
    // 12.5 in ".00" prints 12.50.
    if (adjust > 0 && (ch == '#' || ch == '0' || ch == '.')) {
      // More integer digits than placeholders: all go out at the first one.
      for (; adjust > 0; --adjust, --digPos) {
        out += d < n.count ? n.digits[d++] : '0';
        if (separatorAfter(digPos)) out += c.groupSeparator;
      }
    }
    switch (ch) {
      case '#':
      case '0': {
        char digit;
        // A placeholder above the number's leading digit prints '0' or nothing: 7 in "#00" skips
        // the first, writes 0 for the second and gives 07. The same branch writes the zeros after
        // the point in 0.05.
        if (adjust < 0) {
          adjust++;
          digit = digPos <= firstDigit ? '0' : '\0';
        } else {
          // Once the digits run out, zeros continue only up to the last '0' placeholder: 1.5 in
          // "0.00#" prints 1.50.
          digit = d < n.count ? n.digits[d++] : (digPos > lastDigit ? '0' : '\0');
        }
        if (digit != '\0') {
          out += digit;
          if (separatorAfter(digPos)) out += c.groupSeparator;
        }
        digPos--;
        break;
      }
      case '.':
        if (digPos != 0 || decimalWritten) break;
        // The separator appears only if a decimal is forced or digits remain, so 3 in "0.##"
        // prints 3 without a point.
        if (lastDigit < 0 || (decimalPos < digitCount && d < n.count)) {
          out += c.decimalSeparator;
          decimalWritten = true;
        }
        break;
      case ',':
        break;
      case '%':
        out += '%';
        break;
      case '\'':
      case '"':
        while (i < f.size() && f[i] != ch) out += f[i++];
        if (i < f.size()) i++;
        break;
      case '\\':
        if (i < f.size()) out += f[i++];
        break;
      default:
        out += ch;
        break;
    }
  }
}

// A standard format is one letter and an optional precision ("N2", "X8").
bool ParseStandard(std::string_view f, char& letter, int& precision) {
  letter = 'G';
  precision = -1;
  if (f.empty()) return true;
  if (!std::isalpha(static_cast<unsigned char>(f[0]))) return false;
  for (size_t i = 1; i < f.size(); ++i) {
    // One character that is not a digit makes the whole format custom, and the caller then uses
    // AppendCustom.
    if (!std::isdigit(static_cast<unsigned char>(f[i]))) return false;
  }
  letter = f[0];
  if (f.size() > 1) {
    precision = 0;
    // Stops as soon as the value passes 99, so a long run of digits cannot overflow; the result is
    // still above kMaxPrecision and the callers reject it.
    for (size_t i = 1; i < f.size() && precision <= 99; ++i) precision = precision * 10 + (f[i] - '0');
  }
  return true;
}

constexpr int kMaxPrecision = 99;

// F, N, P, E and G with a precision, on a number already in digits.
bool AppendStandard(std::string& out, Number n, char letter, int precision, const NumberCulture& c) {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  switch (upper) {
    case 'F':
    case 'N': {
      int decimals = precision < 0 ? 2 : precision;
      // 1234.567 has scale 4, so two decimals keep six digits, "123457", printed by N2 as
      // 1,234.57.
      Round(n, n.scale + decimals);
      // The sign is read after rounding, because -0.001 with two decimals becomes zero and loses
      // its minus.
      if (n.negative) out += '-';
      AppendFixed(out, n, decimals, upper == 'N', c);
      return true;
    }
    case 'P': {
      int decimals = precision < 0 ? 2 : precision;
      // Multiplies by 100 by moving the point. Zero is left alone to keep its scale of 0.
      if (n.count > 0) n.scale += 2;
      Round(n, n.scale + decimals);
      if (n.negative) out += '-';
      out += c.percentPrefix;
      AppendFixed(out, n, decimals, true, c);
      out += c.percentSuffix;
      return true;
    }
    case 'E': {
      int decimals = precision < 0 ? 6 : precision;
      // One more than the decimals, for the digit before the point.
      Round(n, decimals + 1);
      if (n.negative) out += '-';
      AppendScientific(out, n, decimals, letter, c);
      return true;
    }
    case 'G': {
      // precision is at least 1 here, as both callers handle G without a positive precision
      // themselves.
      Round(n, precision);
      if (n.negative) out += '-';
      AppendGeneral(out, n, precision, letter == 'g' ? 'e' : 'E', c);
      return true;
    }
    default:
      return false;
  }
}

template <class T>
bool FormatInteger(std::string& out, T value, std::string_view format, const NumberCulture& c) {
  using U = std::make_unsigned_t<T>;
  const bool negative = value < 0;
  // Negating in unsigned arithmetic is defined even for the smallest value: -2147483648 gives
  // 2147483648, which a signed int could not hold.
  const unsigned long long magnitude =
      negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  char letter;
  int precision;
  if (!ParseStandard(format, letter, precision)) {
    AppendCustom(out, FromMagnitude(magnitude, negative), format, c);
    return true;
  }
  if (precision > kMaxPrecision) return false;
  // Holds the 20 decimal or 16 hexadecimal digits of a 64-bit value; padding goes straight to the
  // output.
  char buf[24];
  switch (letter) {
    case 'G':
    case 'g':
    case 'R':
    case 'r':
    case 'D':
    case 'd': {
      // Only D pads to its precision, with the zeros after the sign: -5 in D3 prints -005.
      const bool general = letter != 'D' && letter != 'd';
      if (general && precision > 0) return AppendStandard(out, FromMagnitude(magnitude, negative), letter, precision, c);
      auto res = std::to_chars(buf, buf + sizeof(buf), magnitude);
      if (negative) out += '-';
      if (!general) {
        for (int len = static_cast<int>(res.ptr - buf); len < precision; ++len) out += '0';
      }
      out.append(buf, res.ptr);
      return true;
    }
    case 'X':
    case 'x': {
      // Negative values print their two's complement at the type's width.
      auto res = std::to_chars(buf, buf + sizeof(buf), static_cast<U>(value), 16);
      if (letter == 'X') std::transform(buf, res.ptr, buf, [](char ch) { return static_cast<char>(std::toupper(ch)); });
      for (int len = static_cast<int>(res.ptr - buf); len < precision; ++len) out += '0';
      out.append(buf, res.ptr);
      return true;
    }
    default:
      return AppendStandard(out, FromMagnitude(magnitude, negative), letter, precision, c);
  }
}

template <class T>
bool FormatFloating(std::string& out, T value, std::string_view format, const NumberCulture& c) {
  constexpr bool kIsFloat = std::is_same_v<T, float>;
  char letter;
  int precision;
  const bool standard = ParseStandard(format, letter, precision);
  if (standard && precision > kMaxPrecision) return false;
  // D and X apply to integers only; false makes the composite formatter report an error.
  if (standard && (letter == 'D' || letter == 'd' || letter == 'X' || letter == 'x')) return false;
  // Handled before any digits are extracted, as these values have none. A custom format is ignored
  // for them.
  if (std::isnan(value)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-Infinity" : "Infinity";
    return true;
  }
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (standard && (upper == 'R' || (upper == 'G' && precision <= 0))) {
    // G without a precision, G0 and R print the shortest text that reads back. For a double, 1e14
    // has scale 15 and prints in full, while 1e15 has scale 16 and prints as 1E+15.
    Number n = Shortest(value);
    if (n.count == 0) n.negative = false;
    if (n.negative) out += '-';
    // Plain digits up to 15 (double) or 7 (float) places before the point.
    AppendGeneral(out, n, std::max(n.count, kIsFloat ? 7 : 15), letter == 'g' || letter == 'r' ? 'e' : 'E', c);
    return true;
  }
  // Floats go by the digits they print as; doubles by 15 significant digits,
  // which hides binary noise (1.005 rounds to 1.01, as in C#).
  Number n;
  if constexpr (kIsFloat) {
    n = Shortest(value);
  } else {
    int digits = 15;
    if (standard && upper == 'G') digits = precision;
    if (standard && upper == 'E') digits = (precision < 0 ? 6 : precision) + 1;
    // Even G3 starts from 15 digits and leaves the final rounding to Round. Beyond 17 no further
    // digits are taken, and the writers fill with zeros where the format demands places.
    n = FromDouble(value, std::clamp(digits, 15, 17));
  }
  if (!standard) {
    AppendCustom(out, n, format, c);
    return true;
  }
  return AppendStandard(out, n, letter, precision, c);
}

// Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a two-byte letter
// takes one column of the width.
int CodePointCount(std::string_view s) {
  int count = 0;
  for (char ch : s) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) count++;
  }
  return count;
}

// Keeps readNumber's accumulation far below the int limit.
constexpr int kMaxIndexOrWidth = 1000000;

// On failure error is set and out holds partial text, which the caller must replace.
bool FormatComposite(std::string& out, const NumberCulture& culture, std::string_view fmt,
                     std::span<const FormatArg> args, const char*& error) {
  const size_t n = fmt.size();
  size_t i = 0;
  auto readNumber = [&](int& value) {
    if (i >= n || !std::isdigit(static_cast<unsigned char>(fmt[i]))) return false;
    value = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(fmt[i]))) {
      value = value * 10 + (fmt[i++] - '0');
      if (value >= kMaxIndexOrWidth) return false;
    }
    return true;
  };
  auto skipSpaces = [&] {
    while (i < n && fmt[i] == ' ') i++;
  };
  while (i < n) {
    const char ch = fmt[i];
    if (ch == '}') {
      if (i + 1 < n && fmt[i + 1] == '}') {
        out += '}';
        i += 2;
        continue;
      }
      error = "unescaped '}'";
      return false;
    }
    if (ch != '{') {
      // Plain text is copied in one piece up to the next brace.
      size_t next = fmt.find_first_of("{}", i);
      if (next == std::string_view::npos) next = n;
      out.append(fmt.substr(i, next - i));
      i = next;
      continue;
    }
    if (i + 1 < n && fmt[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    i++;
    int index = 0;
    if (!readNumber(index)) {
      error = "bad argument index";
      return false;
    }
    skipSpaces();
    int width = 0;
    bool leftAlign = false;
    if (i < n && fmt[i] == ',') {
      i++;
      skipSpaces();
      if (i < n && fmt[i] == '-') {
        leftAlign = true;
        i++;
      }
      if (!readNumber(width)) {
        error = "bad alignment";
        return false;
      }
      skipSpaces();
    }
    std::string_view itemFormat;
    if (i < n && fmt[i] == ':') {
      // The item's format ends at either brace, so it cannot contain one; stopping at '{' leads to
      // the unclosed item error below.
      size_t start = ++i;
      while (i < n && fmt[i] != '}' && fmt[i] != '{') i++;
      itemFormat = fmt.substr(start, i - start);
    }
    if (i >= n || fmt[i] != '}') {
      error = "unclosed format item";
      return false;
    }
    i++;
    // The cast cannot hide a negative index, since readNumber accepts digits only.
    if (static_cast<size_t>(index) >= args.size()) {
      error = "argument index out of range";
      return false;
    }
    // Marks where this item begins, so that the width counts its text alone and right alignment
    // can insert in front of it.
    const size_t start = out.size();
    if (!FormatValueTo(out, args[static_cast<size_t>(index)], itemFormat, culture)) {
      error = "format does not apply to the argument";
      return false;
    }
    // 42 in "{0,5}" gets three spaces before it, and in "{0,-5}" three after. Text wider than the
    // width is kept whole.
    const int pad = width - CodePointCount(std::string_view(out).substr(start));
    if (pad > 0) {
      if (leftAlign) out.append(static_cast<size_t>(pad), ' ');
      else out.insert(start, static_cast<size_t>(pad), ' ');
    }
  }
  return true;
}

}  // namespace

const NumberCulture& InvariantCulture() { return kCultures[0]; }

const NumberCulture* FindCulture(std::string_view name) {
  // Only the language part matters: "pt-BR" is looked up as "pt". Without a separator npos is cut
  // to the name's length and the whole name is used.
  std::string_view language = name.substr(0, std::min(name.find_first_of("-_"), name.size()));
  for (const NumberCulture& c : kCultures) {
    std::string_view cname = c.name;
    // Equal lengths are checked first because std::equal reads as many characters from language as
    // the table name has.
    if (cname.size() == language.size() &&
        std::equal(cname.begin(), cname.end(), language.begin(), [](char a, char b) {
          return a == std::tolower(static_cast<unsigned char>(b));
        })) {
      return &c;
    }
  }
  return nullptr;
}

bool SetCultureName(std::string_view name) {
  CultureState& s = cultureState();
  // The name is kept as the caller wrote it, region included, though only the language selects the
  // separators.
  if (const NumberCulture* c = FindCulture(name)) {
    s.culture = c;
    s.name = std::string(name);
    return true;
  }
  Log::Warning("Format: unknown culture [" + std::string(name) + "], using en-US");
  // An unknown name resets to the default and does not keep the previous culture.
  s.culture = &kCultures[0];
  s.name = "en-US";
  return false;
}

// The reference is to the live state, so its text changes with the next SetCultureName.
const std::string& GetCultureName() { return cultureState().name; }

const NumberCulture& CurrentCulture() { return *cultureState().culture; }

bool FormatValueTo(std::string& out, const FormatArg& value, std::string_view format, const NumberCulture& culture) {
  return std::visit(
      [&](const auto& v) -> bool {
        using T = std::decay_t<decltype(v)>;
        // bool needs its own branch ahead of the last one, which takes every remaining type and
        // uses make_unsigned, which does not accept bool. Bools and strings ignore the format.
        if constexpr (std::is_same_v<T, bool>) {
          out += v ? "True" : "False";
          return true;
        } else if constexpr (std::is_same_v<T, const char*>) {
          if (v) out += v;
          return true;
        } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
          out += v;
          return true;
        } else if constexpr (std::is_floating_point_v<T>) {
          return FormatFloating(out, v, format, culture);
        } else {
          return FormatInteger(out, v, format, culture);
        }
      },
      value.value());
}

void FormatArgsTo(std::string& out, const NumberCulture& culture, std::string_view fmt,
                  std::span<const FormatArg> args) {
  // A format that views the output buffer would be overwritten as we go.
  const std::less<const char*> before;
  // std::less orders pointers into unrelated buffers, which the built-in comparison does not
  // guarantee.
  const bool aliases =
      !fmt.empty() && !before(fmt.data(), out.data()) && before(fmt.data(), out.data() + out.size());
  if (aliases) {
    // The copy has its own storage, so the nested call finds no overlap and goes no deeper.
    std::string copy(fmt);
    FormatArgsTo(out, culture, copy, args);
    return;
  }
  out.clear();
  const char* error = nullptr;
  if (!FormatComposite(out, culture, fmt, args, error)) {
    Log::Error("Format: " + std::string(error) + " in \"" + std::string(fmt) + "\"");
    // Drops the partial output and shows the raw template instead.
    out.assign(fmt);
  }
}

std::string FormatArgs(const NumberCulture& culture, std::string_view fmt, std::span<const FormatArg> args) {
  std::string out;
  FormatArgsTo(out, culture, fmt, args);
  return out;
}

}  // namespace sg
