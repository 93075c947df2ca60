#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velkin {

// A small fixed pool for asynchronous commands and their blocking work.
class ThreadPool {
 public:
  explicit ThreadPool(unsigned threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Runs the job on a pool thread. A job that throws is caught, and its text written
  // to standard error, so one failed job never takes the pool down.
  void submit(std::function<void()> job);
  // Finishes queued jobs, then joins every thread. Called at exit; idempotent.
  void shutdown();
  // Waits up to `timeout` until no job is queued or running; true when idle.
  bool wait_idle_for(std::chrono::milliseconds timeout);

 private:
  void worker();
  std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable idle_cv_;
  int running_ = 0;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace velkin
