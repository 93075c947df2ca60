#include <gtest/gtest.h>

#include "lib/time_zone.h"

namespace velkin {
namespace {

// Central Europe: UTC+1, summer UTC+2 from the last Sunday of March 02:00 to the last
// Sunday of October 03:00.
ZoneRules central_europe() {
  ZoneRules r;
  r.bias = -60;
  r.standard_bias = 0;
  r.daylight_bias = -60;
  r.standard_date = ZoneChange{0, 10, 0, 5, 3, 0, 0, 0};
  r.daylight_date = ZoneChange{0, 3, 0, 5, 2, 0, 0, 0};
  return r;
}

// Sydney: UTC+10, summer UTC+11 from the first Sunday of October 02:00 to the first
// Sunday of April 03:00.
ZoneRules sydney() {
  ZoneRules r;
  r.bias = -600;
  r.daylight_bias = -60;
  r.standard_date = ZoneChange{0, 4, 0, 1, 3, 0, 0, 0};
  r.daylight_date = ZoneChange{0, 10, 0, 1, 2, 0, 0, 0};
  return r;
}

TEST(ZoneRulesTest, ChangeOversByTheYearsRules) {
  struct Case {
    ZoneRules rules;
    int64_t utc;
    int64_t offset;
  } cases[] = {
      {central_europe(), 1711846799, 3600},  // 2024-03-31 00:59:59 UTC: still winter
      {central_europe(), 1711846800, 7200},  // 01:00 UTC = 02:00 CET: summer begins
      {central_europe(), 1729990799, 7200},  // 2024-10-27 00:59:59 UTC
      {central_europe(), 1729990800, 3600},  // 01:00 UTC = 03:00 CEST: back
      {central_europe(), 1704067200, 3600},  // new year
      {sydney(), 1704067200, 39600},         // January: summer
      {sydney(), 1712419199, 39600},         // 2024-04-06 15:59:59 UTC = 02:59:59 AEDT
      {sydney(), 1712419200, 36000},         // 16:00 UTC = 03:00 AEDT: back to standard
      {sydney(), 1728143999, 36000},         // 2024-10-05 15:59:59 UTC = 01:59:59 AEST
      {sydney(), 1728144000, 39600},         // 16:00 UTC = 02:00 AEST: summer again
  };
  for (const auto& c : cases) EXPECT_EQ(zone_offset_at(c.rules, utc_year_of(c.utc), c.utc), c.offset) << c.utc;
}

TEST(ZoneRulesTest, NoDaylightTimeAndFixedDates) {
  ZoneRules tokyo;
  tokyo.bias = -540;
  EXPECT_EQ(zone_offset_at(tokyo, 2024, 1719792000), 32400);
  // A fifth Sunday that a month lacks means its last one: February 2026 has four.
  ZoneRules r = central_europe();
  r.daylight_date = ZoneChange{0, 2, 0, 5, 2, 0, 0, 0};
  EXPECT_EQ(zone_offset_at(r, 2026, 1771721999), 3600);  // 2026-02-22 00:59:59 UTC
  EXPECT_EQ(zone_offset_at(r, 2026, 1771722000), 7200);  // the last Sunday, 02:00 local
  // A one-off date of this year.
  r.daylight_date = ZoneChange{2026, 3, 0, 15, 2, 0, 0, 0};
  EXPECT_EQ(zone_offset_at(r, 2026, 1773536400), 7200);  // 2026-03-15 01:00 UTC
  EXPECT_EQ(zone_offset_at(r, 2026, 1773536399), 3600);
}

TEST(ZoneRulesTest, UtcYearOfInstants) {
  EXPECT_EQ(utc_year_of(0), 1970);
  EXPECT_EQ(utc_year_of(-1), 1969);
  EXPECT_EQ(utc_year_of(1704067199), 2023);
  EXPECT_EQ(utc_year_of(1704067200), 2024);
}

}  // namespace
}  // namespace velkin
