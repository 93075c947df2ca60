#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace velkin {

// The time source shared by every thread.
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the Unix epoch, UTC; sub-millisecond parts are cut.
  virtual int64_t now_ms() const = 0;
  // The local date as "YYYY-MM-DD".
  virtual std::string local_today() const = 0;
};

class SystemClock final : public Clock {
 public:
  int64_t now_ms() const override;
  std::string local_today() const override;
};

// A clock that stands still until told otherwise; tests and the harness use it.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t ms = 0) : ms_(ms) {}
  int64_t now_ms() const override { return ms_.load(); }
  std::string local_today() const override;
  void set(int64_t ms) { ms_.store(ms); }
  void advance(int64_t ms) { ms_.fetch_add(ms); }

 private:
  std::atomic<int64_t> ms_;
};

// Delegates to the system clock until switched to a manual instant.
class SwitchableClock final : public Clock {
 public:
  int64_t now_ms() const override;
  std::string local_today() const override;
  void set_manual(int64_t ms);
  void advance(int64_t ms);

 private:
  SystemClock system_;
  std::atomic<bool> manual_{false};
  ManualClock manual_clock_;
};

using CivilDate = std::chrono::year_month_day;

// Seconds and nanoseconds since the epoch as whole milliseconds (the remainder is cut).
int64_t ms_from_timespec(int64_t seconds, int64_t nanoseconds);

// Local date of an instant in the process's time zone (the system's zone rules).
CivilDate local_date_of_ms(int64_t ms);
std::string format_day(const CivilDate& d);
// Lenient "%Y-%m-%d" reader; callers check the canonical form with parse_day.
std::optional<CivilDate> parse_ymd(std::string_view text);
// Exactly the texts format_day writes; anything else is Invalid "day must be YYYY-MM-DD".
Result<CivilDate> parse_day(std::string_view text);

// Day arithmetic helpers on the proleptic Gregorian calendar.
CivilDate add_days(const CivilDate& d, int64_t days);
// 0 = Monday ... 6 = Sunday.
int weekday_index(const CivilDate& d);
int64_t days_from_epoch(const CivilDate& d);

}  // namespace velkin
