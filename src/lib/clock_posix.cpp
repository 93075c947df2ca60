#include "lib/clock.h"

#include <ctime>

namespace velkin {

int64_t SystemClock::now_ms() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ms_from_timespec(ts.tv_sec, ts.tv_nsec);
}

CivilDate local_date_of_ms(int64_t ms) {
  // Floor division so instants before 1970 land on the right second.
  int64_t secs = ms / 1000;
  if (ms % 1000 < 0) --secs;
  time_t t = static_cast<time_t>(secs);
  tm local{};
  localtime_r(&t, &local);
  return CivilDate{std::chrono::year{local.tm_year + 1900}, std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                   std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

}  // namespace velkin
