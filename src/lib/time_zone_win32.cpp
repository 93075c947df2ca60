/*
 * Fetches the system's zone record for the UTC year of the instant, copies it into the portable
 * rule structure and leaves the choice between standard and daylight offset to zone_offset_at.
 */
#include "lib/time_zone.h"

#include <windows.h>

namespace velkin {

std::optional<int64_t> utc_offset_at(int64_t seconds) {
  const int year = utc_year_of(seconds);
  // The system keeps rules for the years it can name; others use the nearest.
  const USHORT asked = static_cast<USHORT>(year < 1601 ? 1601 : (year > 30827 ? 30827 : year));
  TIME_ZONE_INFORMATION tzi{};
  if (!GetTimeZoneInformationForYear(asked, nullptr, &tzi)) return std::nullopt;
  auto change = [](const SYSTEMTIME& t) {
    return ZoneChange{t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
  };
  ZoneRules rules{static_cast<int32_t>(tzi.Bias), static_cast<int32_t>(tzi.StandardBias),
                  static_cast<int32_t>(tzi.DaylightBias), change(tzi.StandardDate), change(tzi.DaylightDate)};
  // A fixed date takes the instant's own year, since the record may come from another: an instant
  // in 1500 uses the rules of 1601. Year 0 stays, as it marks a recurring date.
  if (rules.standard_date.year != 0) rules.standard_date.year = static_cast<uint16_t>(year);
  if (rules.daylight_date.year != 0) rules.daylight_date.year = static_cast<uint16_t>(year);
  return zone_offset_at(rules, year, seconds);
}

void refresh_time_zone() {}

}  // namespace velkin
