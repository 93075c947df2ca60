#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "lib/clock.h"

namespace velkin {
namespace {

TEST(ParseDay, AcceptsExactlyTheCanonicalForm) {
  for (const char* ok : {"2024-01-05", "2024-02-29", "0999-12-31", "0000-01-01", "9999-12-31", "2000-02-29"}) {
    auto d = parse_day(ok);
    ASSERT_TRUE(d.ok()) << ok;
    EXPECT_EQ(format_day(*d), ok);
  }
}

TEST(ParseDay, RefusesEverythingElseWithOneMessage) {
  const char* bad[] = {
      // no such date
      "2023-02-29", "2024-02-30", "2024-04-31", "2024-13-01", "2024-00-10", "2024-01-00", "1900-02-29",
      // read leniently, but not the written form
      "2024-1-5", "999-12-31", "+2024-01-05", " 2024-01-05", "2024- 01-05", "2024-01- 5",
      // trailing text, wrong separators, non-ASCII digits, empty
      "2024-01-05 ", "2024-01-05T00:00", "", "2024/01/05", "2024-01-0\xd9\xa5", "\xef\xbc\x92\x30\x32\x34-01-05",
      "20240105", "2024--01-05", "-0001-01-01x",
  };
  for (const char* text : bad) {
    auto d = parse_day(text);
    ASSERT_FALSE(d.ok()) << text;
    EXPECT_EQ(d.error(), AppError::invalid("day must be YYYY-MM-DD")) << text;
  }
}

TEST(ParseYmd, IsLenientWhereTheCanonicalCheckCatchesIt) {
  EXPECT_TRUE(parse_ymd("2024-1-5").has_value());
  EXPECT_TRUE(parse_ymd(" 2024-01-05").has_value());
  EXPECT_TRUE(parse_ymd("+2024-01-05").has_value());
  EXPECT_TRUE(parse_ymd("-12-01-05").has_value());
  EXPECT_FALSE(parse_ymd("2024 -01-05").has_value());
  EXPECT_FALSE(parse_ymd("+99999999999999999999-01-01").has_value());
  // Four digits at most without a sign: the fifth is where "-" is required.
  EXPECT_FALSE(parse_ymd("12024-01-05").has_value());
}

TEST(Clock, MillisecondsCutTheRemainder) {
  EXPECT_EQ(ms_from_timespec(0, 999'900'000), 999);
  EXPECT_EQ(ms_from_timespec(1, 0), 1000);
  EXPECT_EQ(ms_from_timespec(1'709'640'000, 123'456'789), 1'709'640'000'123);
}

TEST(Clock, SystemClockAgreesWithTheSystemTime) {
  SystemClock c;
  int64_t before = static_cast<int64_t>(std::time(nullptr)) * 1000;
  int64_t now = c.now_ms();
  EXPECT_GE(now, before);
  EXPECT_LT(now, before + 5000);
  EXPECT_TRUE(parse_day(c.local_today()).ok());
}

#ifndef _WIN32
// Sets TZ for one test and puts it back. (Windows zones are tested in tests/win32.)
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    const char* old = std::getenv("TZ");
    if (old) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTz() {
    if (old_) setenv("TZ", old_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(Clock, LocalTodayFollowsTheTimeZone) {
  // 2024-03-05 23:30 UTC
  const int64_t late_utc = 1709681400000;
  // 2024-03-05 00:30 UTC
  const int64_t early_utc = 1709598600000;
  {
    ScopedTz tz("Asia/Tokyo");  // UTC+9: already the 6th
    ManualClock c(late_utc);
    EXPECT_EQ(c.local_today(), "2024-03-06");
  }
  {
    ScopedTz tz("America/New_York");  // UTC-5: still the 4th
    ManualClock c(early_utc);
    EXPECT_EQ(c.local_today(), "2024-03-04");
  }
  {
    ScopedTz tz("UTC");
    ManualClock c(early_utc);
    EXPECT_EQ(c.local_today(), "2024-03-05");
  }
}

TEST(Clock, LocalTodayAcrossADaylightSavingChange) {
  ScopedTz tz("Europe/Berlin");
  // 2024-03-31 00:30 UTC is 01:30 CET; 01:30 UTC is 03:30 CEST, the same local day.
  EXPECT_EQ(format_day(local_date_of_ms(1711845000000)), "2024-03-31");
  EXPECT_EQ(format_day(local_date_of_ms(1711848600000)), "2024-03-31");
  // 2024-03-31 22:30 UTC is already 00:30 on April 1st in summer time.
  EXPECT_EQ(format_day(local_date_of_ms(1711924200000)), "2024-04-01");
}
#endif

TEST(DayArithmetic, WeekdaysAndOffsets) {
  auto d = *parse_day("2024-02-28");
  EXPECT_EQ(format_day(add_days(d, 1)), "2024-02-29");
  EXPECT_EQ(format_day(add_days(d, 2)), "2024-03-01");
  EXPECT_EQ(format_day(add_days(d, -59)), "2023-12-31");
  EXPECT_EQ(weekday_index(*parse_day("2024-03-04")), 0);  // a Monday
  EXPECT_EQ(weekday_index(*parse_day("2024-03-10")), 6);
}

}  // namespace
}  // namespace velkin
