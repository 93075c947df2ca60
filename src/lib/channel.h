#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace velkin {

// An unbounded many-sender, one-receiver channel. The receiver sees "disconnected"
// once every sender is gone and the queue is empty.
template <class T>
class Channel {
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<T> queue;
    int senders = 0;
    bool receiver_alive = true;
    uint64_t wakes = 0;
    int sleeping = 0;  // the receiver waits in recv_until_woken
  };

 public:
  // Woken only from recv_until_woken.
  enum class RecvStatus { Message, Timeout, Disconnected, Woken };

  // Ends the receiver's recv_until_woken without a message. It does not keep the channel
  // open: the receiver still sees "disconnected" once every sender is gone.
  class Waker {
   public:
    Waker() = default;
    void wake() const {
      auto s = s_.lock();
      if (!s) return;
      {
        std::lock_guard lock(s->mutex);
        ++s->wakes;
      }
      s->cv.notify_all();
    }

   private:
    friend class Channel;
    explicit Waker(std::weak_ptr<State> s) : s_(std::move(s)) {}
    std::weak_ptr<State> s_;
  };

  class Sender {
   public:
    Sender() = default;
    explicit Sender(std::shared_ptr<State> s) : s_(std::move(s)) { add(); }
    Sender(const Sender& o) : s_(o.s_) { add(); }
    Sender(Sender&& o) noexcept : s_(std::move(o.s_)) {}
    Sender& operator=(Sender o) {
      release();
      s_ = std::move(o.s_);
      return *this;
    }
    ~Sender() { release(); }

    // False when the receiver has gone.
    bool send(T value) const {
      if (!s_) return false;
      {
        std::lock_guard lock(s_->mutex);
        if (!s_->receiver_alive) return false;
        s_->queue.push_back(std::move(value));
      }
      s_->cv.notify_all();  // all: a sender may wait on the same condition at exit
      return true;
    }
    bool valid() const { return s_ != nullptr; }
    void reset() { release(); }
    // Waits until the receiver waits in recv_until_woken or the deadline has passed; true
    // when it does.
    bool wait_receiver_sleeping_until(std::chrono::steady_clock::time_point deadline) const {
      if (!s_) return false;
      std::unique_lock lock(s_->mutex);
      return s_->cv.wait_until(lock, deadline, [&] { return s_->sleeping > 0; });
    }
    // Waits until the receiver has gone (its thread has left the loop that reads it) or
    // the deadline has passed; true when it has gone.
    bool wait_receiver_gone_until(std::chrono::steady_clock::time_point deadline) const {
      if (!s_) return true;
      std::unique_lock lock(s_->mutex);
      return s_->cv.wait_until(lock, deadline, [&] { return !s_->receiver_alive; });
    }

   private:
    void add() {
      if (!s_) return;
      std::lock_guard lock(s_->mutex);
      ++s_->senders;
    }
    void release() {
      if (!s_) return;
      {
        std::lock_guard lock(s_->mutex);
        --s_->senders;
      }
      s_->cv.notify_all();
      s_.reset();
    }
    std::shared_ptr<State> s_;
  };

  class Receiver {
   public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<State> s) : s_(std::move(s)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& o) noexcept {
      close();
      s_ = std::move(o.s_);
      return *this;
    }
    Receiver(const Receiver&) = delete;
    ~Receiver() { close(); }

    // Waits up to `timeout` for a message.
    RecvStatus recv_timeout(std::chrono::milliseconds timeout, std::optional<T>* out = nullptr) {
      std::unique_lock lock(s_->mutex);
      s_->cv.wait_for(lock, timeout, [&] { return !s_->queue.empty() || s_->senders == 0; });
      return take(out);
    }
    RecvStatus recv_until(std::chrono::steady_clock::time_point deadline, std::optional<T>* out = nullptr) {
      std::unique_lock lock(s_->mutex);
      s_->cv.wait_until(lock, deadline, [&] { return !s_->queue.empty() || s_->senders == 0; });
      return take(out);
    }
    // How often a Waker has woken this receiver; read before deciding to wait, and hand it
    // to recv_until_woken, so a wake in between is not lost.
    uint64_t wakes() const {
      std::lock_guard lock(s_->mutex);
      return s_->wakes;
    }
    // As recv_until, and also Woken once a Waker has woken it since `seen` was read (a
    // message and a disconnection come first). No deadline: as long as it takes.
    RecvStatus recv_until_woken(std::optional<std::chrono::steady_clock::time_point> deadline, uint64_t seen,
                                std::optional<T>* out = nullptr) {
      std::unique_lock lock(s_->mutex);
      auto ready = [&] { return !s_->queue.empty() || s_->senders == 0 || s_->wakes != seen; };
      ++s_->sleeping;
      s_->cv.notify_all();
      if (deadline) {
        s_->cv.wait_until(lock, *deadline, ready);
      } else {
        s_->cv.wait(lock, ready);
      }
      --s_->sleeping;
      RecvStatus st = take(out);
      return st == RecvStatus::Timeout && s_->wakes != seen ? RecvStatus::Woken : st;
    }
    Waker waker() const { return Waker(s_); }
    // Blocks until a message arrives or every sender has gone.
    std::optional<T> recv() {
      std::unique_lock lock(s_->mutex);
      s_->cv.wait(lock, [&] { return !s_->queue.empty() || s_->senders == 0; });
      if (s_->queue.empty()) return std::nullopt;
      T v = std::move(s_->queue.front());
      s_->queue.pop_front();
      return v;
    }
    RecvStatus try_recv(std::optional<T>* out = nullptr) {
      std::unique_lock lock(s_->mutex);
      return take(out);
    }
    bool valid() const { return s_ != nullptr; }

   private:
    RecvStatus take(std::optional<T>* out) {
      if (!s_->queue.empty()) {
        if (out) *out = std::move(s_->queue.front());
        s_->queue.pop_front();
        return RecvStatus::Message;
      }
      return s_->senders == 0 ? RecvStatus::Disconnected : RecvStatus::Timeout;
    }
    void close() {
      if (!s_) return;
      std::deque<T> dropped;
      {
        std::lock_guard lock(s_->mutex);
        s_->receiver_alive = false;
        dropped.swap(s_->queue);
      }
      s_->cv.notify_all();
    }
    std::shared_ptr<State> s_;
  };

  static std::pair<Sender, Receiver> make() {
    auto s = std::make_shared<State>();
    return {Sender(s), Receiver(s)};
  }
};

struct StopMessage {};
using StopChannel = Channel<StopMessage>;

}  // namespace velkin
