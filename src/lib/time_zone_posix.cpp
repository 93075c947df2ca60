/*
 * Asks the C library for the local zone's UTC offset and makes it reread TZ on request.
 */
#include "lib/time_zone.h"

#include <ctime>

namespace velkin {

std::optional<int64_t> utc_offset_at(int64_t seconds) {
  time_t tt = static_cast<time_t>(seconds);
  tm local{};
  if (!localtime_r(&tt, &local)) return std::nullopt;
  return static_cast<int64_t>(local.tm_gmtoff);
}

void refresh_time_zone() { tzset(); }

}  // namespace velkin
