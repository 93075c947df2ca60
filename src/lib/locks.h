#pragma once

#include <mutex>
#include <utility>

namespace velkin {

// The system's lock order; a lock may only be taken while every held lock ranks lower.
enum class LockRank : int {
  Updates = 10,
  Sessions = 20,
  Db = 30,
  Tracker = 40,
  Launches = 50,
  // The shell's own locks come last; only label_title is ever held with another.
  ShellLabelTitle = 60,
  ShellPendingHandoff = 61,
  ShellFocusbarHeight = 62,
  ShellMotion = 63,
  ShellPendingQuit = 64,
  ShellWorker = 65,
  // Leaf locks of helpers that never call out while held.
  Leaf = 100,
};

namespace lock_order {
// Test builds abort on a lock taken out of order; release builds skip the bookkeeping.
void on_acquire(LockRank rank, const char* name);
void on_release(LockRank rank);
bool checks_enabled();
}  // namespace lock_order

class OrderedMutex {
 public:
  OrderedMutex(LockRank rank, const char* name) : rank_(rank), name_(name) {}
  OrderedMutex(const OrderedMutex&) = delete;
  OrderedMutex& operator=(const OrderedMutex&) = delete;

  void lock() {
    lock_order::on_acquire(rank_, name_);
    m_.lock();
  }
  void unlock() {
    m_.unlock();
    lock_order::on_release(rank_);
  }
  LockRank rank() const { return rank_; }

 private:
  std::mutex m_;
  LockRank rank_;
  const char* name_;
};

// A value reachable only while its mutex is held.
template <class T>
class Guarded {
 public:
  class Guard {
   public:
    explicit Guard(Guarded& g) : g_(&g), lock_(g.mutex_) {}
    T& operator*() { return g_->value_; }
    T* operator->() { return &g_->value_; }
    T& get() { return g_->value_; }
    void unlock() { lock_.unlock(); }

   private:
    Guarded* g_;
    std::unique_lock<OrderedMutex> lock_;
  };

  template <class... Args>
  Guarded(LockRank rank, const char* name, Args&&... args) : mutex_(rank, name), value_(std::forward<Args>(args)...) {}

  Guard lock() { return Guard(*this); }

 private:
  OrderedMutex mutex_;
  T value_;
};

}  // namespace velkin
