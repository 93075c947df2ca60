#include "session/ticker.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>

#include "db/db.h"
#include "host/host.h"
#include "lib/clock.h"
#include "session/session.h"
#include "shell/shell.h"
#include "stats/project_time.h"

namespace velkin {

namespace {

constexpr int64_t kHeartbeatEveryMs = 30000;
constexpr auto kUpdateEvery = std::chrono::seconds(86400);

void diag(const AppError& e) { std::fprintf(stderr, "session timer: %s\n", display_app_error(e).c_str()); }

// The statistics' sums of all time read every session and segment of the years (tens of ms
// with ten years of them): made a while after start, so the first statistics the page asks
// for need not wait for them. A failure comes again, and is answered, at that read.
void keep_statistics_sums(Host& host) {
  auto db = host.state().get<Db>();
  if (!db) return;
  auto conn = db->lock();
  (void)keep_project_time(*conn);
}

std::chrono::nanoseconds saturating_add(std::chrono::nanoseconds a, std::chrono::nanoseconds b) {
  if (a.count() > std::numeric_limits<int64_t>::max() - b.count()) return std::chrono::nanoseconds::max();
  return a + b;
}

// a - b, held within the range of i64 (a clock far off must not wrap into a heartbeat).
int64_t saturating_sub(int64_t a, int64_t b) {
  int64_t d = 0;
  if (__builtin_sub_overflow(a, b, &d)) return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return d;
}

}  // namespace

Status emit_session_prompt(Host& host, const std::string& kind) {
  Json payload = Json::object();
  payload["kind"] = kind;
  return host.emit("session://prompt", payload);
}

bool ticker_step(Host& host, TickerSchedule& schedule, std::chrono::nanoseconds since_start) {
  if (since_start >= schedule.update_due) {
    // Moves on whether or not the updater is configured: the next question is a day away.
    schedule.update_due = saturating_add(since_start, kUpdateEvery);
    if (updater_configured(host)) host.spawn_blocking([&host] { check_and_download_update(host); });
    host.spawn_blocking([&host] { keep_statistics_sums(host); });
  }

  auto& reg = host.state();
  auto sessions = reg.get<Sessions>();
  auto db = reg.get<Db>();
  auto clock = reg.get<Clock>();
  if (!sessions || !db || !clock) return false;

  // Sessions stays held until the tick is out, so no command changes the session in between.
  auto s = sessions->lock();
  auto conn = db->lock();
  if (!*s) return false;
  ActiveSession& a = **s;
  int64_t now = clock->now_ms();

  if (saturating_sub(now, a.record.last_heartbeat) >= kHeartbeatEveryMs) {
    if (auto hb = heartbeat_session(*conn, a.record.id, now); !hb) {
      conn.unlock();
      diag(hb.error());
      return true;
    }
    a.record.last_heartbeat = now;
  }
  auto elapsed = session_elapsed_ms(*conn, a.record.id, now);
  if (!elapsed) {
    conn.unlock();
    diag(elapsed.error());
    return true;
  }

  std::optional<int64_t> target_ms;
  bool prompt = false;
  if (a.record.target_minutes) {
    target_ms = *a.record.target_minutes * 60000;
    if (!a.paused && !a.target_reached && *elapsed >= *target_ms) {
      a.target_reached = true;
      prompt = true;
    }
  }
  conn.unlock();

  if (auto shell = reg.get<Shell>()) {
    uint64_t generation = shell->generation.load();
    int64_t ms = *elapsed;
    // Posted when the label's second moves on, after a refresh of the shell, and at least as
    // often as the focus bar's layout may run: a paused session's label stands, and a wake-up
    // of the main thread each second would change nothing.
    TickerSchedule::ShellPost post{std::max<int64_t>(ms, 0) / 1000, generation, since_start};
    const auto& last = schedule.shell_posted;
    if (!last || last->second != post.second || last->generation != generation ||
        since_start - last->at >= std::chrono::milliseconds(kFocusBarRelayoutMs)) {
      schedule.shell_posted = post;
      host.post_main([&host, generation, ms] { tick_shell(host, generation, ms); });
    }
  }
  Json tick = Json::object();
  tick["elapsed_ms"] = *elapsed;
  tick["target_ms"] = json_opt(target_ms);
  (void)host.emit("session://tick", tick);
  if (prompt) (void)emit_session_prompt(host, "target_reached");
  return true;
}

std::chrono::nanoseconds ticker_wait(bool session_open, const TickerSchedule& schedule,
                                     std::chrono::nanoseconds since_start) {
  if (session_open) return std::chrono::seconds(1);
  if (schedule.update_due <= since_start) return std::chrono::nanoseconds(0);
  return std::min<std::chrono::nanoseconds>(schedule.update_due - since_start, kUpdateEvery);
}

void ticker_loop(Host& host, StopChannel::Receiver stop, TickerSchedule schedule) {
  using steady = std::chrono::steady_clock;
  auto start = steady::now();
  bool session_open = true;  // the first pass a second after start, as any other
  uint64_t seen = stop.wakes();
  for (;;) {
    auto now = steady::now();
    auto deadline = now + ticker_wait(session_open, schedule, now - start);
    // A stop, or every sender gone, ends the thread; missed seconds are not made up. With no
    // session only its opening (a wake) or the update check ends the wait early.
    auto st = session_open ? stop.recv_until(deadline) : stop.recv_until_woken(deadline, seen);
    if (st == StopChannel::RecvStatus::Woken) {
      session_open = true;
      continue;
    }
    if (st != StopChannel::RecvStatus::Timeout) return;
    // Read before the pass looks for a session, so an opening after that look still wakes.
    seen = stop.wakes();
    try {
      session_open = ticker_step(host, schedule, steady::now() - start);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "session timer: %s\n", e.what());
      session_open = true;
    }
  }
}

}  // namespace velkin
