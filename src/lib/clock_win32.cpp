#include "lib/clock.h"

#include <windows.h>

#include "lib/time_zone.h"

namespace velkin {

int64_t SystemClock::now_ms() const {
  FILETIME ft{};
  GetSystemTimePreciseAsFileTime(&ft);
  // 100 ns steps since 1601-01-01.
  const int64_t ticks = static_cast<int64_t>((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime) -
                        int64_t{116444736000000000};
  int64_t seconds = ticks / 10000000;
  int64_t rest = ticks % 10000000;
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  return ms_from_timespec(seconds, rest * 100);
}

CivilDate local_date_of_ms(int64_t ms) {
  // Floor division so instants before 1970 land on the right second.
  int64_t secs = ms / 1000;
  if (ms % 1000 < 0) --secs;
  // The zone's rules of the instant's UTC year decide standard or daylight time.
  const int64_t local_seconds = secs + utc_offset_at(secs).value_or(0);
  int64_t day = local_seconds / 86400;
  if (local_seconds % 86400 < 0) --day;
  return CivilDate{std::chrono::sys_days{std::chrono::days{day}}};
}

}  // namespace velkin
