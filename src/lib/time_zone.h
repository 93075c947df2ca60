#pragma once

// The local time zone's offset from UTC. On Windows the zone's rules for a year (base
// offset, standard and daylight offsets, the two change-over dates) decide it; they
// are also written out here so the rule itself is tested on every build.

#include <cstdint>
#include <optional>

namespace velkin {

// Local time minus UTC at the instant (seconds since the epoch), in seconds; none when
// the system cannot tell.
std::optional<int64_t> utc_offset_at(int64_t seconds);

// A change-over date as the Windows zone records give it (the SYSTEMTIME fields). With
// year 0 it recurs: the day-th (5: the last) weekday (0: Sunday) of the month; with a
// year it is that one date. The time is local, in the regime that it ends.
struct ZoneChange {
  uint16_t year = 0;
  uint16_t month = 0;  // 0: the zone has no daylight time
  uint16_t weekday = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t millisecond = 0;
};

// The rules of one year; biases in minutes, UTC = local + bias.
struct ZoneRules {
  int32_t bias = 0;
  int32_t standard_bias = 0;
  int32_t daylight_bias = 0;
  ZoneChange standard_date;  // daylight time ends
  ZoneChange daylight_date;  // daylight time begins
};

// The offset (seconds) the rules give at a UTC instant of the given year.
int64_t zone_offset_at(const ZoneRules& rules, int year, int64_t seconds);

// The UTC year of an instant (seconds since the epoch).
int utc_year_of(int64_t seconds);

// Reads the zone the process has now where the C library keeps it from its start (TZ);
// Windows is asked anew at every instant, so there it does nothing.
void refresh_time_zone();

}  // namespace velkin
