#pragma once

#include <chrono>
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
};

// The session ticker thread's body: a pass about once a second until told to stop.
void ticker_loop(Host& host, StopChannel::Receiver stop);
// One pass: the update schedule, then the open session's heartbeat, tick and pomodoro prompt.
// `since_start` is the time since the thread started.
void ticker_step(Host& host, TickerSchedule& schedule, std::chrono::nanoseconds since_start);

}  // namespace velkin
