// A waker ends only the wait that asks for it, and never keeps a channel open.

#include <gtest/gtest.h>

#include <thread>

#include "lib/channel.h"

namespace velkin {
namespace {

using namespace std::chrono_literals;
using Status = StopChannel::RecvStatus;

// Far enough that a wait which misses its wake fails the test instead of hanging it.
std::chrono::steady_clock::time_point later() { return std::chrono::steady_clock::now() + 60s; }

TEST(ChannelWaker, AWakeAfterTheCountWasReadEndsTheWait) {
  auto [tx, rx] = StopChannel::make();
  auto waker = rx.waker();
  // Between reading the count and waiting: the wait ends at once.
  uint64_t seen = rx.wakes();
  waker.wake();
  EXPECT_EQ(rx.recv_until_woken(later(), seen), Status::Woken);
  // Read again, the same wake is spent; the deadline ends the wait.
  EXPECT_EQ(rx.recv_until_woken(std::chrono::steady_clock::now(), rx.wakes()), Status::Timeout);
  // A waiter on another thread, with no deadline at all.
  seen = rx.wakes();
  Status got = Status::Timeout;
  std::thread waiter([&rx = rx, &got, seen] { got = rx.recv_until_woken(std::nullopt, seen); });
  waker.wake();
  waiter.join();
  EXPECT_EQ(got, Status::Woken);
}

TEST(ChannelWaker, MessagesAndTheEndComeFirstAndOtherWaitsIgnoreIt) {
  auto [tx, rx] = StopChannel::make();
  auto waker = rx.waker();
  uint64_t seen = rx.wakes();
  ASSERT_TRUE(tx.send(StopMessage{}));
  waker.wake();
  EXPECT_EQ(rx.recv_until_woken(later(), seen), Status::Message);
  // The plain waits do not end for a wake.
  waker.wake();
  EXPECT_EQ(rx.recv_until(std::chrono::steady_clock::now()), Status::Timeout);
  EXPECT_EQ(rx.recv_timeout(0ms), Status::Timeout);
  // The waker does not count as a sender: with the senders gone the channel is disconnected.
  seen = rx.wakes();
  tx.reset();
  EXPECT_EQ(rx.recv_until_woken(std::nullopt, seen), Status::Disconnected);
}

TEST(ChannelWaker, WakingAGoneChannelDoesNothing) {
  StopChannel::Waker waker;
  waker.wake();
  {
    auto [tx, rx] = StopChannel::make();
    waker = rx.waker();
  }
  waker.wake();
}

}  // namespace
}  // namespace velkin
