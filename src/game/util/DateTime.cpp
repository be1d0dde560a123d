/*
 * Converts between calendar fields and text by walking a pattern, and checks dates against the
 * calendar. ToString and ParseExact share TokenAt and FieldOf, so both read a pattern the same
 * way. ParseExact accepts a result only after IsValid has passed it.
 */
#include "game/util/DateTime.h"

#include <ctime>

namespace sg {

namespace {

enum class DateField { None, Year, Month, Day, Hour, Minute, Second };

struct Token {
  std::string_view text;
  DateField field;
};

// The length of the text is also the field's digit count. Case matters: "MM" is the month and "mm"
// the minute.
constexpr Token kTokens[] = {
    {"yyyy", DateField::Year}, {"MM", DateField::Month},  {"dd", DateField::Day},
    {"HH", DateField::Hour},   {"mm", DateField::Minute}, {"ss", DateField::Second},
};

// The field token at the start of `pattern`, or none.
const Token* TokenAt(std::string_view pattern) {
  for (const Token& t : kTokens) {
    if (pattern.substr(0, t.text.size()) == t.text) return &t;
  }
  return nullptr;
}

int* FieldOf(DateTime& dt, DateField f) {
  switch (f) {
    case DateField::Year: return &dt.year;
    case DateField::Month: return &dt.month;
    case DateField::Day: return &dt.day;
    case DateField::Hour: return &dt.hour;
    case DateField::Minute: return &dt.minute;
    case DateField::Second: return &dt.second;
    case DateField::None: break;
  }
  return nullptr;
}

// The cast only lets FieldOf be reused for reading; nothing is written. The field must not be
// None, for which FieldOf returns null.
int ValueOf(const DateTime& dt, DateField f) { return *FieldOf(const_cast<DateTime&>(dt), f); }

}  // namespace

DateTime DateTime::Now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The C library counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
          // A leap second reads as the last ordinary one.
          local.tm_sec > 59 ? 59 : local.tm_sec};
}

// 2024 and 2000 are leap years, 1900 is not.
bool DateTime::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DateTime::DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Zero for an impossible month also keeps the table index in range.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool DateTime::IsValid() const {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) &&
         hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

std::string DateTime::ToString(std::string_view pattern) const {
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    const Token* t = TokenAt(pattern.substr(i));
    if (!t) {
      out += pattern[i++];
      continue;
    }
    std::string digits = std::to_string(ValueOf(*this, t->field));
    // Pads with zeros to the token's width, so month 3 becomes "03". A longer number is not cut.
    if (digits.size() < t->text.size()) out.append(t->text.size() - digits.size(), '0');
    out += digits;
    i += t->text.size();
  }
  return out;
}

std::optional<DateTime> DateTime::ParseExact(std::string_view text, std::string_view pattern) {
  // Fields the pattern does not name keep their defaults, so a "yyyyMMdd" text gives midnight.
  DateTime dt;
  size_t pos = 0;
  for (size_t i = 0; i < pattern.size();) {
    const Token* t = TokenAt(pattern.substr(i));
    if (!t) {
      if (pos >= text.size() || text[pos] != pattern[i]) return std::nullopt;
      pos++;
      i++;
      continue;
    }
    int value = 0;
    for (size_t k = 0; k < t->text.size(); ++k, ++pos) {
      // Exactly as many digits as the token has letters: no signs, spaces or shorter numbers.
      if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return std::nullopt;
      value = value * 10 + (text[pos] - '0');
    }
    *FieldOf(dt, t->field) = value;
    i += t->text.size();
  }
  // Left-over text fails, as do impossible dates: with "yyyyMMdd", "20240229" parses but
  // "20230229" does not, since that February has 28 days.
  if (pos != text.size() || !dt.IsValid()) return std::nullopt;
  return dt;
}

}  // namespace sg
