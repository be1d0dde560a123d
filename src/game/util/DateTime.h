// A local calendar date and time of day, to the second. Enough for the day
// keys ("yyyyMMdd") and time stamps the game stores as text.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace sg {

struct DateTime {
  int year = 1;
  int month = 1;   // 1..12
  int day = 1;     // 1..DaysInMonth
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59

  // The device's local time.
  static DateTime Now();

  static bool IsLeapYear(int year);
  static int DaysInMonth(int year, int month);
  bool IsValid() const;

  // Patterns use yyyy, MM, dd, HH, mm and ss; every other character is copied.
  std::string ToString(std::string_view pattern) const;
  // The exact inverse of ToString: each field has its fixed width of digits,
  // other characters must match. Empty for text that is not a valid date.
  static std::optional<DateTime> ParseExact(std::string_view text, std::string_view pattern);

  auto operator<=>(const DateTime&) const = default;
};

}  // namespace sg
