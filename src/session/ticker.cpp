#include "session/ticker.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "host/host.h"

namespace velkin {

void ticker_step(Host&) {
  // Heartbeats, ticks and the pomodoro prompt come with focus sessions; no session can be open yet.
}

void ticker_loop(Host& host, StopChannel::Receiver stop) {
  for (;;) {
    if (stop.recv_timeout(std::chrono::seconds(1)) != StopChannel::RecvStatus::Timeout) return;
    try {
      ticker_step(host);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "session timer: %s\n", e.what());
    }
  }
}

}  // namespace velkin
