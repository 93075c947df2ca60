#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "lib/channel.h"
#include "lib/result.h"

namespace velkin {

class Host;

// "session://prompt" with {"kind": kind}: "target_reached" from the ticker, "idle" from the tracker.
Status emit_session_prompt(Host& host, const std::string& kind);

// The ticker's own schedule, counted on the monotonic clock from the thread's start.
struct TickerSchedule {
  std::chrono::nanoseconds update_due = std::chrono::seconds(5);
  // The last refresh posted to the shell: the label's second, the shell's generation, when.
  struct ShellPost {
    int64_t second = 0;
    uint64_t generation = 0;
    std::chrono::nanoseconds at{0};
  };
  std::optional<ShellPost> shell_posted;
};

// The session ticker thread's body: a pass about once a second while a session is open;
// without one it sleeps until the update check is due or a session opens (a wake on the
// stop receiver, Sessions::opened). Runs until told to stop.
void ticker_loop(Host& host, StopChannel::Receiver stop, TickerSchedule schedule = {});
// One pass: the update schedule (the check, and the statistics' sums made on the pool), then
// the open session's heartbeat, tick and pomodoro prompt.
// `since_start` is the time since the thread started. True when a session is open.
bool ticker_step(Host& host, TickerSchedule& schedule, std::chrono::nanoseconds since_start);
// How long the ticker waits before its next pass: a second while a session is open;
// without one, until the update check is due (at most a day, none when it is past).
std::chrono::nanoseconds ticker_wait(bool session_open, const TickerSchedule& schedule,
                                     std::chrono::nanoseconds since_start);

}  // namespace velkin
