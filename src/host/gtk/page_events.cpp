/*
 * Writes page events to the web processes' sockets without blocking the thread that emits them.
 * Each event becomes one frame, appended to every socket's backlog and flushed at once; a GLib
 * watch on the main loop sends what a full socket left over. One mutex guards the socket list, the
 * backlogs and the watches, because emitting threads and the main loop both change them.
 */
#include "host/gtk/page_events.h"

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "host/gtk/startup_env.h"

namespace velkin::gtk {

namespace {

constexpr char kLibraryName[] = "libvelkin-page-events.so";

void put_le(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

}  // namespace

std::string page_event_frame(uint64_t page_id, std::string_view event, std::string_view payload_json) {
  std::string frame;
  // Does not count the four length bytes themselves: "tick" with "{}" gives 8 + 4 + 1 + 2 = 15, in
  // a frame of 19 bytes.
  uint64_t rest = 8 + event.size() + 1 + payload_json.size();
  frame.reserve(4 + rest);
  put_le(frame, rest, 4);
  put_le(frame, page_id, 8);
  frame += event;
  frame += '\0';
  frame += payload_json;
  return frame;
}

std::string page_events_directory(const std::string& program_dir) {
  std::string file = find_engine_file(program_dir, std::filesystem::path("page-events") / kLibraryName,
                                      [](const std::filesystem::path&) { return true; });
  return file.empty() ? file : std::filesystem::path(file).parent_path().string();
}

PageEventSockets::~PageEventSockets() {
  std::lock_guard lock(mutex_);
  for (auto& s : sockets_) close_socket(*s);
}

// Takes ownership of the descriptor, which close_socket later closes.
void PageEventSockets::add(int fd) {
  auto s = std::make_unique<Socket>();
  s->fd = fd;
  std::lock_guard lock(mutex_);
  sockets_.push_back(std::move(s));
}

bool PageEventSockets::send(uint64_t page_id, std::string_view event, std::string_view payload_json) {
  std::string frame = page_event_frame(page_id, event, payload_json);
  std::lock_guard lock(mutex_);
  for (auto it = sockets_.begin(); it != sockets_.end();) {
    Socket& s = **it;
    // Queued behind any earlier leftover before flushing, so frames never overtake or cut into one
    // another.
    s.pending += frame;
    if (flush(s) && s.pending.size() <= max_pending_) {
      // The web process is busy: the rest goes when the socket takes it, in order.
      if (!s.pending.empty() && !s.watch) s.watch = g_unix_fd_add(s.fd, G_IO_OUT, on_writable, this);
      ++it;
      continue;
    }
    // A web process that has taken nothing for this long is stuck: its events would pile up here
    // without end. It sees the socket close and takes no more; the pages get them the engine's
    // way once no socket is left.
    if (s.pending.size() > max_pending_)
      g_printerr("velkin: a web process took no events for too long; they now go the engine's way\n");
    close_socket(s);
    it = sockets_.erase(it);
  }
  return !sockets_.empty();
}

bool PageEventSockets::connected() {
  std::lock_guard lock(mutex_);
  return !sockets_.empty();
}

bool PageEventSockets::flush(Socket& s) {
  size_t sent = 0;
  while (sent < s.pending.size()) {
    // Must not wait, as the caller holds the mutex; a closed peer gives an error here instead of
    // SIGPIPE.
    ssize_t n = ::send(s.fd, s.pending.data() + sent, s.pending.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return false;
  }
  // May cut a frame in the middle; its tail stays first in line, so the byte stream continues
  // where it stopped.
  s.pending.erase(0, sent);
  return true;
}

gboolean PageEventSockets::on_writable(gint fd, GIOCondition, gpointer self) {
  auto* sockets = static_cast<PageEventSockets*>(self);
  std::lock_guard lock(sockets->mutex_);
  for (auto it = sockets->sockets_.begin(); it != sockets->sockets_.end(); ++it) {
    Socket& s = **it;
    if (s.fd != fd) continue;
    bool ok = flush(s);
    if (ok && !s.pending.empty()) return G_SOURCE_CONTINUE;
    s.watch = 0;  // this source ends as it returns
    // With the watch already zeroed, close_socket does not try to remove the source that is
    // running now.
    if (!ok) {
      sockets->close_socket(s);
      sockets->sockets_.erase(it);
    }
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_REMOVE;
}

// Called with the mutex held. The watch goes before the descriptor, whose number the system may
// reuse once closed.
void PageEventSockets::close_socket(Socket& s) {
  if (s.watch) g_source_remove(s.watch);
  s.watch = 0;
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
}

}  // namespace velkin::gtk
