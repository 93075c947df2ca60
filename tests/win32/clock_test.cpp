#include <gtest/gtest.h>

#include <windows.h>

#include <ctime>

#include "lib/clock.h"
#include "lib/time_zone.h"

namespace velkin {
namespace {

int64_t system_offset_at(int64_t seconds) {
  // The system's own conversion of the same instant, for comparison.
  const uint64_t ticks = static_cast<uint64_t>(seconds + 11644473600LL) * 10000000ULL;
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{}, local{};
  FileTimeToSystemTime(&ft, &utc);
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  FILETIME lf{};
  SystemTimeToFileTime(&local, &lf);
  const int64_t local_ticks = static_cast<int64_t>((uint64_t{lf.dwHighDateTime} << 32) | lf.dwLowDateTime);
  return local_ticks / 10000000 - 11644473600LL - seconds;
}

TEST(Win32Clock, NowIsTheSystemTimeInMilliseconds) {
  SystemClock c;
  int64_t before = static_cast<int64_t>(std::time(nullptr)) * 1000;
  int64_t now = c.now_ms();
  EXPECT_GE(now, before - 1000);
  EXPECT_LT(now, before + 5000);
  EXPECT_TRUE(parse_day(c.local_today()).ok());
}

TEST(Win32Clock, ZoneOffsetsAgreeWithTheSystemAllYear) {
  // Every six hours through two years, and the minutes around each hour of a change.
  for (int64_t t = 1704067200; t < 1704067200 + 2 * 366 * 86400; t += 6 * 3600) {
    auto ours = utc_offset_at(t);
    ASSERT_TRUE(ours);
    ASSERT_EQ(*ours, system_offset_at(t)) << t;
  }
  for (int64_t t = 1711839600; t < 1711839600 + 4 * 3600; t += 60) ASSERT_EQ(*utc_offset_at(t), system_offset_at(t)) << t;
  for (int64_t t = 1729983600; t < 1729983600 + 4 * 3600; t += 60) ASSERT_EQ(*utc_offset_at(t), system_offset_at(t)) << t;
}

TEST(Win32Clock, LocalDatesFollowTheZone) {
  // The script runs this binary in Central European time; elsewhere only the
  // agreement above is checked.
  TIME_ZONE_INFORMATION tzi{};
  GetTimeZoneInformation(&tzi);
  if (tzi.Bias != -60) GTEST_SKIP() << "not in Central European time (bias " << tzi.Bias << ")";
  // 2024-03-31 00:30 UTC is 01:30 CET; 01:30 UTC is 03:30 CEST, the same local day.
  EXPECT_EQ(format_day(local_date_of_ms(1711845000000)), "2024-03-31");
  EXPECT_EQ(format_day(local_date_of_ms(1711848600000)), "2024-03-31");
  // 2024-03-31 22:30 UTC is already 00:30 on April 1st in summer time.
  EXPECT_EQ(format_day(local_date_of_ms(1711924200000)), "2024-04-01");
  EXPECT_EQ(format_day(local_date_of_ms(1709681400000)), "2024-03-06");  // 23:30 UTC in winter
  EXPECT_EQ(*utc_offset_at(1719792000), 7200);
  EXPECT_EQ(*utc_offset_at(1704067200), 3600);
}

}  // namespace
}  // namespace velkin
