/*
 * Works out a zone's offset from UTC, in seconds, at a given moment. Both change dates of the year
 * become local clock seconds, each is moved to UTC by the offset in force just before it, and the
 * moment is placed between them.
 */
#include "lib/time_zone.h"

#include <chrono>

namespace velkin {

namespace {

// Rounds down where plain division rounds towards zero: second -1 gives day -1, the last day of
// 1969, not day 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t day_number(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  return sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}}
      .time_since_epoch()
      .count();
}

// Seconds since the epoch of the local clock time the change happens at, in that year.
std::optional<int64_t> change_local_seconds(const ZoneChange& c, int year) {
  using namespace std::chrono;
  if (c.month < 1 || c.month > 12) return std::nullopt;
  int64_t day = 0;
  if (c.year != 0) {
    if (c.year != year) return std::nullopt;  // a one-off date of another year
    year_month_day d{std::chrono::year{year}, month{c.month}, std::chrono::day{c.day}};
    if (!d.ok()) return std::nullopt;
    day = sys_days{d}.time_since_epoch().count();
  } else {
    const int64_t first = day_number(year, c.month, 1);
    const unsigned first_weekday = weekday{sys_days{days{first}}}.c_encoding();  // 0 = Sunday
    // First such weekday of the month: for weekday 0 in a month starting on a Friday (5), (0 + 7 -
    // 5) % 7 = 2, so the 3rd. Occurrence 5 then adds 28 days, giving the 31st, and in a 30-day
    // month the loop below steps back to the 24th.
    int64_t d = first + (c.weekday % 7 + 7 - first_weekday) % 7;
    unsigned occurrence = c.day < 1 ? 1 : (c.day > 5 ? 5 : c.day);
    d += 7 * (occurrence - 1);
    const unsigned length = static_cast<unsigned>(
        (year_month_day_last{std::chrono::year{year}, month_day_last{month{c.month}}}).day());
    while (d - first >= length) d -= 7;  // the fifth means the last
    day = d;
  }
  return day * 86400 + c.hour * 3600 + c.minute * 60 + c.second;
}

}  // namespace

int utc_year_of(int64_t seconds) {
  using namespace std::chrono;
  year_month_day d{sys_days{days{floor_div(seconds, 86400)}}};
  return static_cast<int>(d.year());
}

int64_t zone_offset_at(const ZoneRules& rules, int year, int64_t seconds) {
  // The biases are minutes to add to local time to reach UTC, hence the minus: a total of -60
  // gives +3600.
  const int64_t standard = -int64_t{rules.bias + rules.standard_bias} * 60;
  const int64_t daylight = -int64_t{rules.bias + rules.daylight_bias} * 60;
  if (rules.standard_date.month == 0 || rules.daylight_date.month == 0) return standard;
  auto begins = change_local_seconds(rules.daylight_date, year);  // in standard time
  auto ends = change_local_seconds(rules.standard_date, year);    // in daylight time
  if (!begins || !ends) return standard;
  const int64_t start = *begins - standard;
  const int64_t end = *ends - daylight;
  // When daylight time starts later in the year than it ends, it runs across New Year, so both
  // ends of the year are in it. The start second belongs to daylight time, the end second does
  // not.
  const bool in_daylight = start < end ? (seconds >= start && seconds < end) : (seconds >= start || seconds < end);
  return in_daylight ? daylight : standard;
}

}  // namespace velkin
