// The blocking pool at exit: jobs that end are waited for, one that never ends is not.

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "lib/thread_pool.h"

namespace velkin {
namespace {

using namespace std::chrono_literals;

TEST(ThreadPool, ShutdownForFinishesTheQueuedJobs) {
  std::atomic<int> ran{0};
  ThreadPool pool(2);
  for (int i = 0; i < 20; ++i) pool.submit([&] { ++ran; });
  EXPECT_TRUE(pool.shutdown_for(30s));
  EXPECT_EQ(ran, 20);
}

TEST(ThreadPool, AJobStuckPastTheWaitIsLeftRunningAndTheRestDropped) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> finished;
  auto stuck_done = finished.get_future();
  std::atomic<bool> dropped_ran{false};
  {
    ThreadPool pool(1);
    std::promise<void> started;
    auto stuck_started = started.get_future();
    pool.submit([&, released] {
      started.set_value();
      released.wait();
      finished.set_value();
    });
    pool.submit([&] { dropped_ran = true; });
    stuck_started.wait();
    auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(pool.shutdown_for(100ms));
    // Bounded by the wait, not by the job (which is still held).
    EXPECT_LT(std::chrono::steady_clock::now() - before, 20s);
    EXPECT_FALSE(pool.shutdown_for(100ms));
  }
  // The pool is gone; its thread ends once the job does, and takes no queued job.
  release.set_value();
  EXPECT_EQ(stuck_done.wait_for(30s), std::future_status::ready);
  EXPECT_FALSE(dropped_ran);
}

}  // namespace
}  // namespace velkin
