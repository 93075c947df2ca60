/*
 * Saves the focus bar's position on a thread of its own, so that a drag with its many moves ends
 * in one database write. focusbar_position_writer keeps only the latest position and writes it
 * after 500 ms without a move, or sooner on a Flush, a stop or a closed channel. Flush and Discard
 * are answered once they are done, so their sender can wait for that.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "db/db.h"
#include "lib/clock.h"
#include "settings/settings.h"
#include "shell/shell.h"

namespace velkin {

namespace {

void answer(ReplySender& reply) {
  (void)reply.send(StopMessage{});
  reply.reset();
}

}  // namespace

std::pair<ShellChannel::Sender, std::thread> spawn_shell_worker(Host& host) {
  auto [tx, rx] = ShellChannel::make();
  // The thread holds host by reference, so host must outlive it and the caller must join it.
  std::thread worker([&host, rx = std::move(rx)]() mutable { focusbar_position_writer(host, std::move(rx)); });
  return {std::move(tx), std::move(worker)};
}

void save_focusbar_position(Host& host, int32_t x, int32_t y) {
  auto db = host.state().get<Db>();
  auto clock = host.state().get<Clock>();
  if (!db || !clock) {
    std::fprintf(stderr, "saving focus bar position: database not ready\n");
    return;
  }
  auto conn = db->lock();
  int64_t now = clock->now_ms();
  Json value = Json::object();
  value["x"] = x;
  value["y"] = y;
  auto r = set_setting(*conn, "window.focusbar_position", value, now);
  if (!r) std::fprintf(stderr, "saving focus bar position: %s\n", display_app_error(r.error()).c_str());
}

void focusbar_position_writer(Host& host, ShellChannel::Receiver rx) {
  constexpr int64_t kQuietMs = 500;
  // The app's clock decides when the bar has been still long enough, so a test's manual clock does too.
  std::shared_ptr<Clock> clock = host.state().get<Clock>();
  if (!clock) clock = std::make_shared<SystemClock>();
  std::optional<std::pair<int32_t, int32_t>> pending;
  int64_t due_at = 0;
  auto save_pending = [&] {
    if (pending) save_focusbar_position(host, pending->first, pending->second);
    pending.reset();
  };
  for (;;) {
    std::optional<ShellMessage> msg;
    ShellChannel::RecvStatus st;
    if (!pending) {
      msg = rx.recv();
      st = msg ? ShellChannel::RecvStatus::Message : ShellChannel::RecvStatus::Disconnected;
    } else {
      // A clock set back starts the quiet time again rather than waiting it out.
      int64_t left = due_at - clock->now_ms();
      // A move at 1000 is due at 1500. If the clock is then set back to 200, left is 1300, so
      // due_at becomes 700 and the wait 500 ms.
      if (left > kQuietMs) {
        due_at -= left - kQuietMs;
        left = kQuietMs;
      }
      st = rx.recv_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int64_t>(left, 0)),
                         &msg);
    }
    if (st == ShellChannel::RecvStatus::Timeout) {
      // The wait runs on the steady clock, which the app's clock may lag behind; the position is
      // written only once the app's clock has reached due_at.
      if (clock->now_ms() < due_at) continue;
      save_pending();
      continue;
    }
    if (st == ShellChannel::RecvStatus::Disconnected) {
      save_pending();
      return;
    }
    if (auto* m = std::get_if<shell_message::Moved>(&*msg)) {
      pending = std::make_pair(m->x, m->y);
      due_at = clock->now_ms() + kQuietMs;
    } else if (auto* f = std::get_if<shell_message::Flush>(&*msg)) {
      save_pending();
      answer(f->reply);
    } else if (auto* d = std::get_if<shell_message::Discard>(&*msg)) {
      pending.reset();
      answer(d->reply);
    } else {
      save_pending();
      return;
    }
  }
}

}  // namespace velkin
