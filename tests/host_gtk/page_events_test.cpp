// The program's side of the events socket: what a web process reads, and what happens when a web
// process stops reading.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "host/gtk/page_events.h"

namespace {

using velkin::gtk::PageEventSockets;

std::string read_all(int fd) {
  std::string got;
  char buffer[4096];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) return got;
    got.append(buffer, static_cast<size_t>(n));
  }
}

TEST(PageEvents, AFrameCarriesItsLengthPageNameAndPayload) {
  std::string frame = velkin::gtk::page_event_frame(0x0102, "focus.tick", R"({"s":1})");
  std::string rest = std::string("\x02\x01\0\0\0\0\0\0", 8) + "focus.tick" + '\0' + R"({"s":1})";
  ASSERT_EQ(frame.size(), 4 + rest.size());
  EXPECT_EQ(static_cast<unsigned char>(frame[0]), rest.size());
  EXPECT_EQ(frame.substr(1, 3), std::string("\0\0\0", 3));
  EXPECT_EQ(frame.substr(4), rest);
}

TEST(PageEvents, AWebProcessThatStopsReadingIsGivenUpOnceTooMuchWaits) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  int small = 4096;
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  const size_t limit = 64 * 1024;
  PageEventSockets sockets(limit);
  sockets.add(fds[0]);
  const std::string payload(1000, 'x');

  // A reader that keeps up gets every event, in order.
  ASSERT_TRUE(sockets.send(0, "a", R"("1")"));
  ASSERT_TRUE(sockets.send(0, "b", R"("2")"));
  EXPECT_EQ(read_all(fds[1]),
            velkin::gtk::page_event_frame(0, "a", R"("1")") + velkin::gtk::page_event_frame(0, "b", R"("2")"));

  // One that stops: its events wait up to the limit, then its socket goes and the sender is told
  // to use the engine's way.
  int sent = 0;
  while (sockets.send(0, "tick", payload) && sent < 10000) ++sent;
  EXPECT_LT(sent, 10000);
  EXPECT_GT(static_cast<size_t>(sent) * payload.size(), limit / 2);
  EXPECT_FALSE(sockets.connected());
  read_all(fds[1]);
  char c;
  EXPECT_EQ(recv(fds[1], &c, 1, MSG_DONTWAIT), 0) << "the web process sees the socket closed";
  close(fds[1]);
}

}  // namespace
