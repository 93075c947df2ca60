#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
  // Finishes queued jobs, then joins every thread. Idempotent.
  void shutdown();
  // The exit's shutdown: waits up to `timeout` for the jobs to finish and the threads to
  // end. A job stuck past it (a read that never ends) is left to run on, its thread
  // detached, and the jobs not started are dropped. True when every thread ended.
  bool shutdown_for(std::chrono::milliseconds timeout);
  // Waits up to `timeout` until no job is queued or running; true when idle.
  bool wait_idle_for(std::chrono::milliseconds timeout);

 private:
  // Shared with the threads, so that one left running past the shutdown still has it.
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    std::condition_variable idle_cv;
    int running = 0;
    int alive = 0;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
  };
  static void worker(const std::shared_ptr<State>& state);
  bool stop_until(std::optional<std::chrono::steady_clock::time_point> deadline);
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::vector<std::thread> threads_;
};

}  // namespace velkin
