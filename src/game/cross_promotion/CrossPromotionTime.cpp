/*
 * Gives local time and UTC as ticks, from the device or from a clock set by SetClock. LocalNow and
 * UtcNowTicks both look at fixedLocal first, and TodayTicks goes through LocalNow, so one setting
 * governs all three.
 */
#include "game/cross_promotion/CrossPromotionTime.h"

#include <chrono>

namespace sg::CrossPromotionTime {
namespace {

std::optional<DateTime> fixedLocal;
int fixedOffset = 0;

// Days from 0001-01-01 to the date (proleptic Gregorian).
int64_t DaysFromCivilStart(int y, int m, int d) {
  int64_t days = 0;
  // Whole years before y, plus their leap days. For 1970, yy is 1969: 718685 + 492 - 19 + 4 =
  // 719162 days, which gives kUnixEpochTicks below.
  int64_t yy = y - 1;
  days += yy * 365 + yy / 4 - yy / 100 + yy / 400;
  for (int k = 1; k < m; ++k) days += DateTime::DaysInMonth(y, k);
  return days + (d - 1);
}

}  // namespace

int64_t Ticks(const DateTime& d) {
  int64_t days = DaysFromCivilStart(d.year, d.month, d.day);
  int64_t seconds = days * 86400 + d.hour * 3600 + d.minute * 60 + d.second;
  return seconds * kTicksPerSecond;
}

DateTime LocalNow() { return fixedLocal ? *fixedLocal : DateTime::Now(); }

int64_t UtcNowTicks() {
  if (fixedLocal) return Ticks(*fixedLocal) - static_cast<int64_t>(fixedOffset) * kTicksPerSecond;
  using namespace std::chrono;
  // A microsecond is ten ticks.
  int64_t unixTicks = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() * 10;
  constexpr int64_t kUnixEpochTicks = 621355968000000000LL;  // 1970-01-01 in ticks
  return unixTicks + kUnixEpochTicks;
}

int64_t TodayTicks() {
  DateTime d = LocalNow();
  d.hour = d.minute = d.second = 0;
  return Ticks(d);
}

void SetClock(std::optional<DateTime> local, int utcOffsetSeconds) {
  fixedLocal = local;
  fixedOffset = utcOffsetSeconds;
}

}  // namespace sg::CrossPromotionTime
