#pragma once

// The program's side of the pages' event sockets (page_events/page_events.c, loaded into each
// web process): an event is written once, from the thread that emits it, for the web process to
// hand to its pages. Any thread.

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velkin::gtk {

// One frame: the length of the rest (u32, little-endian), the page it is for (u64, 0: every
// page of the process), the event's name, a zero byte and the payload's JSON text.
std::string page_event_frame(uint64_t page_id, std::string_view event, std::string_view payload_json);

// The folder of the library that takes the events in the web process: beside the program in
// its build folder, else in its library folder as installed; empty when neither has it.
std::string page_events_directory(const std::string& program_dir);

class PageEventSockets {
 public:
  // What may wait for one web process before its socket is given up.
  static constexpr size_t kMaxPending = 8u << 20;
  explicit PageEventSockets(size_t max_pending = kMaxPending) : max_pending_(max_pending) {}
  ~PageEventSockets();
  PageEventSockets(const PageEventSockets&) = delete;
  PageEventSockets& operator=(const PageEventSockets&) = delete;

  // A web process's socket; the sockets stay until writing to them fails (the process ended).
  void add(int fd);
  // Writes the event to every socket; false when there is none, and the event must go the
  // engine's own way. What a socket cannot take at once waits and goes from the main loop.
  bool send(uint64_t page_id, std::string_view event, std::string_view payload_json);
  bool connected();

 private:
  struct Socket {
    int fd = -1;
    std::string pending;
    guint watch = 0;  // writes the pending bytes once the socket takes them
  };
  // False when the socket is broken.
  static bool flush(Socket& s);
  static gboolean on_writable(gint fd, GIOCondition, gpointer self);
  void close_socket(Socket& s);

  size_t max_pending_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Socket>> sockets_;
};

}  // namespace velkin::gtk
