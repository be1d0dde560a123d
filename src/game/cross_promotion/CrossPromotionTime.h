// The clock the cross promotion judges its daily rewards by: the device's
// local date and UTC, both as ticks (100 ns since 0001-01-01). Tests set the
// clock; the game reads the device's.
#pragma once

#include <cstdint>
#include <optional>

#include "game/util/DateTime.h"

namespace sg::CrossPromotionTime {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerHour = 3600 * kTicksPerSecond;

int64_t Ticks(const DateTime& d);
DateTime LocalNow();
int64_t UtcNowTicks();
// Today's local date at midnight, in ticks.
int64_t TodayTicks();

// Tests: a fixed local time, and UTC as that time minus `utcOffsetSeconds`.
void SetClock(std::optional<DateTime> local, int utcOffsetSeconds = 0);

}  // namespace sg::CrossPromotionTime
