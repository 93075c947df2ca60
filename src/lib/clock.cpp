/*
 * Turns instants into local dates, and dates into text and back. The system and manual clocks
 * derive today's date from their own now_ms through local_date_of_ms and format_day, while the
 * switchable clock picks one of the two on each call. parse_day accepts a text only if format_day
 * writes it back unchanged, so the two must change together.
 */
#include "lib/clock.h"

#include <cstdio>
#include <ctime>
#include <limits>

namespace velkin {

namespace {

constexpr const char* kDayMessage = "day must be YYYY-MM-DD";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads ASCII digits, at most max_digits (0: unlimited); fails on overflow of i64.
bool read_number(std::string_view s, size_t& i, size_t max_digits, int64_t& out) {
  size_t start = i;
  int64_t v = 0;
  while (i < s.size() && is_digit(s[i]) && (max_digits == 0 || i - start < max_digits)) {
    int d = s[i] - '0';
    // Tested before multiplying, because signed overflow is undefined: for d = 8 the bound is
    // 922337203685477579, so v = 922337203685477580 fails here.
    if (v > (std::numeric_limits<int64_t>::max() - d) / 10) return false;
    v = v * 10 + d;
    ++i;
  }
  if (i == start) return false;
  out = v;
  return true;
}

void skip_space(std::string_view s, size_t& i) {
  while (i < s.size() && is_space(s[i])) ++i;
}

}  // namespace

// Expects seconds already rounded down and nanoseconds from 0 up: -1 s with 500000000 ns gives
// -500.
int64_t ms_from_timespec(int64_t seconds, int64_t nanoseconds) { return seconds * 1000 + nanoseconds / 1000000; }

std::string SystemClock::local_today() const { return format_day(local_date_of_ms(now_ms())); }

std::string ManualClock::local_today() const { return format_day(local_date_of_ms(now_ms())); }

int64_t SwitchableClock::now_ms() const { return manual_.load() ? manual_clock_.now_ms() : system_.now_ms(); }

std::string SwitchableClock::local_today() const {
  return manual_.load() ? manual_clock_.local_today() : system_.local_today();
}

void SwitchableClock::set_manual(int64_t ms) {
  // The instant goes in before the flag, so a reader that sees the switch also finds the new
  // instant.
  manual_clock_.set(ms);
  manual_.store(true);
}

void SwitchableClock::advance(int64_t ms) {
  // The first advance freezes the clock at the system's current time; from then on it moves only
  // when told.
  if (!manual_.load()) set_manual(system_.now_ms());
  manual_clock_.advance(ms);
}

std::string format_day(const CivilDate& d) {
  int y = static_cast<int>(d.year());
  unsigned m = static_cast<unsigned>(d.month());
  unsigned dd = static_cast<unsigned>(d.day());
  char buf[32];
  if (y >= 0) {
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, dd);
  } else {
    std::snprintf(buf, sizeof buf, "-%04d-%02u-%02u", -y, m, dd);
  }
  return buf;
}

std::optional<CivilDate> parse_ymd(std::string_view s) {
  size_t i = 0;
  skip_space(s, i);
  int64_t year = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    bool neg = s[i] == '-';
    ++i;
    if (!read_number(s, i, 0, year)) return std::nullopt;
    if (neg) year = -year;
  } else {
    // Without a sign the year stops after four digits, so "20240-01-01" fails at the missing
    // hyphen.
    if (!read_number(s, i, 4, year)) return std::nullopt;
  }
  if (i >= s.size() || s[i] != '-') return std::nullopt;
  ++i;
  skip_space(s, i);
  int64_t month = 0;
  if (!read_number(s, i, 2, month)) return std::nullopt;
  if (i >= s.size() || s[i] != '-') return std::nullopt;
  ++i;
  skip_space(s, i);
  int64_t day = 0;
  if (!read_number(s, i, 2, day)) return std::nullopt;
  if (i != s.size()) return std::nullopt;
  // std::chrono::year covers -32767..32767.
  if (year < -32767 || year > 32767) return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  CivilDate d{std::chrono::year{static_cast<int>(year)}, std::chrono::month{static_cast<unsigned>(month)},
              std::chrono::day{static_cast<unsigned>(day)}};
  // The ranges above let 2023-02-29 through; ok() knows the month's length.
  if (!d.ok()) return std::nullopt;
  return d;
}

Result<CivilDate> parse_day(std::string_view text) {
  auto d = parse_ymd(text);
  // Writing the date back rejects lenient forms: "2024-1-5" parses but comes back as "2024-01-05".
  if (!d || format_day(*d) != text) return AppError::invalid(kDayMessage);
  return *d;
}

CivilDate add_days(const CivilDate& d, int64_t days) {
  return CivilDate{std::chrono::sys_days{d} + std::chrono::days{days}};
}

int weekday_index(const CivilDate& d) {
  unsigned iso = std::chrono::weekday{std::chrono::sys_days{d}}.iso_encoding();  // 1 = Monday
  return static_cast<int>(iso) - 1;
}

int64_t days_from_epoch(const CivilDate& d) { return std::chrono::sys_days{d}.time_since_epoch().count(); }

}  // namespace velkin
