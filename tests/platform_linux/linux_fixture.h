/*
 * Supplies the pieces a desktop test is put together from. A test starts a Program to get a
 * process with a known image path, hands its pid to Display_::create, polls the service under test
 * with eventually, and boils the answer down with listed. Program builds its paths on g_root,
 * which the global environment sets, so neither belongs in a static initializer. The functions are
 * inline so that more than one test source can include them.
 */
#pragma once

// What the Linux platform tests share: a temporary folder every service reads its
// environment from (linux_fixture.cpp), test programs and windows made with Xlib.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <gio/gio.h>

#include <clocale>

#include "items/item.h"
#include "items/workspace.h"
#include "lib/own_environment.h"
#include "platform/app_icons.h"
#include "platform/installed_apps.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/processes.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_text.h"
#include "support/launch_items.h"
#include "items/open_state.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velkin::linux_test {

using XWindow = ::Window;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The folder the environment points into, made before the first test.
extern fs::path g_root;

// Polls on the calling thread every 25 ms and reports a timeout as false, so the caller decides
// whether that fails the test. The condition may run many times and may store what it saw for a
// later message. The steady clock keeps the limit true when the wall clock is changed.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(25ms);
  }
  // One last try after the deadline, for a condition that came true during the final sleep.
  return done();
}

// A file that does not exist yet reads as an empty string, which lets a poll start before the
// other program has written anything.
inline std::string read_text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the file's content and makes missing parent folders. The unnamed stream is closed at
// the end of its statement, so a script is complete on disk and no longer open for writing when it
// is started.
inline void write(const fs::path& p, const std::string& text, bool executable = false) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  if (executable) fs::permissions(p, fs::perms::owner_all);
}

// A process to own test windows: a copy of sleep under a name of our choosing.
struct Program {
  fs::path path;
  pid_t pid = 0;

  explicit Program(const std::string& name) {
    path = g_root / "bin" / name;
    fs::create_directories(path.parent_path());
    // A copy, not a link: the kernel reports the resolved file as a process's image, so a link
    // would show up as sleep itself. Overwriting lets a name be used again once the earlier
    // process has ended.
    fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
    pid = fork();
    if (pid == 0) {
      execl(path.c_str(), name.c_str(), "60", static_cast<char*>(nullptr));
      // Reached when exec fails. _exit skips the exit handlers and stdio buffers the child
      // inherited from the test process.
      _exit(127);
    }
    // Until exec has happened the child still has the test's own image, and a window given its pid
    // would be put down to the wrong program.
    eventually([&] { return linux_platform::process_image_path(static_cast<uint32_t>(pid)) == path.string(); });
  }
  ~Program() {
    kill(pid, SIGKILL);
    // Reaps the child, so no zombie with this pid stays in the process table for later tests.
    waitpid(pid, nullptr, 0);
  }
};

// Holds one X connection. The windows made through it go away when it closes, so the object has to
// outlive the checks on them. Tests check d for null before they use it.
class Display_ {
 public:
  ::Display* d = XOpenDisplay(nullptr);
  ~Display_() {
    if (d) XCloseDisplay(d);
  }
  Atom atom(const char* name) { return XInternAtom(d, name, False); }

  // Fields left at their defaults set no property, except cls. The desktop is an optional because
  // 0 is itself a valid desktop number. Designated initializers must follow the order of
  // declaration.
  struct Spec {
    std::string net_name;     // _NET_WM_NAME, UTF-8
    std::string legacy_name;  // WM_NAME, Latin-1
    std::string text_name;    // WM_NAME as Xlib writes UTF-8 text (COMPOUND_TEXT), as xterm -T does
    std::string utf8_legacy_name;  // WM_NAME typed UTF8_STRING
    long pid = 0;             // _NET_WM_PID; 0: left unset
    XWindow transient_for = 0;
    const char* type = nullptr;   // _NET_WM_WINDOW_TYPE_...
    const char* state = nullptr;  // _NET_WM_STATE_...
    std::optional<unsigned long> desktop;
    std::string cls = "VelkinTest";
    std::string gtk_bus_name, gtk_window_path;  // where a GTK application exports the window
  };

  // Sets the properties first and maps the window last, so the window manager finds them in place
  // when it starts to manage the window. The three WM_NAME variants write the same property; if
  // several are given, the last one written stays.
  XWindow create(const Spec& s) {
    XWindow w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
    if (!s.net_name.empty()) {
      XChangeProperty(d, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(s.net_name.data()), static_cast<int>(s.net_name.size()));
    }
    if (!s.legacy_name.empty()) {
      XChangeProperty(d, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(s.legacy_name.data()),
                      static_cast<int>(s.legacy_name.size()));
    }
    if (!s.text_name.empty()) {
      char* list[] = {const_cast<char*>(s.text_name.c_str())};
      XTextProperty p;
      // A positive result counts characters that could not be converted and still delivers a
      // property; negative values alone are failures. The conversion depends on the current
      // locale.
      if (Xutf8TextListToTextProperty(d, list, 1, XCompoundTextStyle, &p) >= 0) {
        XSetWMName(d, w, &p);
        XFree(p.value);
      }
    }
    if (!s.utf8_legacy_name.empty()) {
      XChangeProperty(d, w, XA_WM_NAME, atom("UTF8_STRING"), 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(s.utf8_legacy_name.data()),
                      static_cast<int>(s.utf8_legacy_name.size()));
    }
    if (s.pid) {
      // Xlib takes format 32 data as an array of long, also where long has 64 bits, so the value
      // needs a variable of that type.
      long pid = s.pid;
      XChangeProperty(d, w, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&pid), 1);
    }
    if (s.transient_for) XSetTransientForHint(d, w, s.transient_for);
    for (auto [name, value] : {std::pair{"_GTK_UNIQUE_BUS_NAME", &s.gtk_bus_name},
                               std::pair{"_GTK_WINDOW_OBJECT_PATH", &s.gtk_window_path}}) {
      if (value->empty()) continue;
      XChangeProperty(d, w, atom(name), atom("UTF8_STRING"), 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(value->data()), static_cast<int>(value->size()));
    }
    if (s.type) {
      Atom t = atom((std::string("_NET_WM_WINDOW_TYPE_") + s.type).c_str());
      XChangeProperty(d, w, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&t), 1);
    }
    if (s.state) {
      Atom t = atom((std::string("_NET_WM_STATE_") + s.state).c_str());
      XChangeProperty(d, w, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&t), 1);
    }
    if (s.desktop) {
      long desk = static_cast<long>(*s.desktop);
      XChangeProperty(d, w, atom("_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&desk), 1);
    }
    XClassHint hint;
    std::string instance = "velkin-test";
    hint.res_name = instance.data();
    hint.res_class = const_cast<char*>(s.cls.c_str());
    XSetClassHint(d, w, &hint);
    XMapWindow(d, w);
    // Without the flush the map request could wait in Xlib's buffer while the test already polls
    // for the window.
    XFlush(d);
    return w;
  }

  void set_net_name(XWindow w, const std::string& name) {
    XChangeProperty(d, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.data()), static_cast<int>(name.size()));
    XFlush(d);
  }

  // Reads a list property of the root window, such as the window manager's client list. A property
  // that is not set gives an empty vector, which the tests use to wait for a window manager.
  std::vector<unsigned long> root_list(const char* property) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(d, DefaultRootWindow(d), atom(property), 0, 1 << 16, False, AnyPropertyType, &type, &format,
                           &n, &after, &data) == Success &&
        data) {
      // Items of format 32 come back as longs, whatever their size on the wire, so n counts longs
      // here.
      auto* v = reinterpret_cast<unsigned long*>(data);
      out.assign(v, v + n);
      XFree(data);
    }
    return out;
  }

  // Asks the window manager by a message to the root window, as the EWMH convention wants. The
  // change happens later, so callers poll for the new foreground window.
  void activate(XWindow w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // from a pager: always honoured
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
  }
};

// Keeps the given order, so comparing the result also checks the sorting. The prefix test drops
// windows of programs outside the test's folder, which may share the display.
inline std::vector<std::string> listed(const std::vector<WindowInfo>& windows, const std::string& only_under) {
  std::vector<std::string> out;
  for (const auto& w : windows) {
    if (w.app_path.rfind(only_under, 0) != 0) continue;
    out.push_back(w.app_id + "|" + w.app_name + "|" + w.title);
  }
  return out;
}

}  // namespace velkin::linux_test
