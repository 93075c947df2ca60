/*
 * Runs queued jobs on a fixed set of threads that share one State. submit queues a job and wakes a
 * worker; stop_until raises stopping, wakes them all and waits for alive to reach zero, then joins
 * the threads or, past the deadline, detaches them.
 */
#include "lib/thread_pool.h"

#include <cstdio>
#include <exception>

namespace velkin {

ThreadPool::ThreadPool(unsigned threads) {
  if (threads == 0) threads = 1;
  state_->alive = static_cast<int>(threads);
  // The thread captures the shared State, not the pool, which a detached thread may outlive.
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([s = state_] { worker(s); });
}

ThreadPool::~ThreadPool() { shutdown(); }

void ThreadPool::submit(std::function<void()> job) {
  {
    std::lock_guard lock(state_->mutex);
    state_->jobs.push_back(std::move(job));
  }
  state_->cv.notify_one();
}

void ThreadPool::shutdown() { (void)stop_until(std::nullopt); }

bool ThreadPool::shutdown_for(std::chrono::milliseconds timeout) {
  return stop_until(std::chrono::steady_clock::now() + timeout);
}

bool ThreadPool::stop_until(std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::unique_lock lock(state_->mutex);
  if (state_->stopping && threads_.empty()) return state_->alive == 0;
  state_->stopping = true;
  state_->cv.notify_all();
  auto all_ended = [&] { return state_->alive == 0; };
  bool ended = true;
  if (deadline) ended = state_->idle_cv.wait_until(lock, *deadline, all_ended);
  else state_->idle_cv.wait(lock, all_ended);
  std::deque<std::function<void()>> dropped;
  // Swapped out under the lock but destroyed after it is released, since destroying a job runs the
  // destructors of whatever it captured.
  if (!ended) dropped.swap(state_->jobs);
  lock.unlock();
  for (auto& t : threads_) {
    if (!t.joinable()) continue;
    if (ended) t.join();
    else t.detach();
  }
  threads_.clear();
  return ended;
}

void ThreadPool::worker(const std::shared_ptr<State>& s) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(s->mutex);
      s->cv.wait(lock, [&] { return s->stopping || !s->jobs.empty(); });
      // Tested instead of stopping, so jobs still queued at shutdown run before the thread ends.
      if (s->jobs.empty()) {
        --s->alive;
        s->idle_cv.notify_all();
        return;
      }
      job = std::move(s->jobs.front());
      s->jobs.pop_front();
      // Counted under the same lock as the pop, so wait_idle_for cannot see an empty queue and
      // nothing running while this job is about to start.
      ++s->running;
    }
    try {
      job();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "blocking task: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "blocking task: unknown failure\n");
    }
    // Frees the job's captures before it stops counting as running, so an idle pool holds none of
    // them.
    job = nullptr;
    {
      std::lock_guard lock(s->mutex);
      --s->running;
    }
    s->idle_cv.notify_all();
  }
}

bool ThreadPool::wait_idle_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  return state_->idle_cv.wait_for(lock, timeout, [&] { return state_->jobs.empty() && state_->running == 0; });
}

}  // namespace velkin
