// The Linux platform services against a real X server with a window manager (Xvfb and
// openbox, see tests/scripts/platform_linux.sh): windows made here with Xlib, programs
// and consoles started for real, icons from a theme folder made here.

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
#include "items/open_state.h"
#include "items/workspace.h"
#include "lib/own_environment.h"
#include "platform/app_icons.h"
#include "platform/installed_apps.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/processes.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_text.h"
#include "support/launch_items.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velkin {
namespace {

using XWindow = ::Window;
namespace fs = std::filesystem;
using testing::effect_text;
using testing::launch_item;
using namespace std::chrono_literals;

// Empty until the environment's SetUp has run. Paths built on it belong inside tests, not in
// static initializers.
fs::path g_root;

// Repeats the condition every 25 ms until it holds or the limit is over. Most of what is tested
// here happens in other processes, the X server or the window manager, so a result is waited for
// and not expected at once.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(25ms);
  }
  // Catches a condition that became true while the last sleep ran past the deadline.
  return done();
}

// Gives an empty string for a file that is not there, so it can be polled while a started program
// is still on its way to writing it.
std::string read_text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary and closes at the end of its statement. That matters for scripts:
// Linux refuses to execute a file that is still open for writing.
void write(const fs::path& p, const std::string& text, bool executable = false) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  if (executable) fs::permissions(p, fs::perms::owner_all);
}

// Everything the services read from the environment points into one temporary folder.
class Environment : public ::testing::Environment {
 public:
  // Runs before the first test, so the variables are in place before make_linux_platform is called
  // or GIO is asked about an application.
  void SetUp() override {
    // mkdtemp writes the folder's real name over the X characters, so the pattern has to be a
    // writable array.
    char pattern[] = "/tmp/velkin-linux-XXXXXX";
    g_root = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", (g_root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_root / "config").c_str(), 1);
    // Keeps the lookup of shared data to one system folder plus the temporary one above.
    setenv("XDG_DATA_DIRS", "/usr/share", 1);
    setenv("SHELL", "/bin/true", 1);  // the console's interactive shell ends at once
    setenv("TERMINAL", VELKIN_FAKE_TERMINAL, 1);
    setenv("FAKE_TERMINAL_LOG", (g_root / "terminal.log").c_str(), 1);
    // Settings stay in memory, so the user's stored settings are neither read nor changed.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    // Without these the names in desktop entries are read untranslated, whatever language the
    // machine is set to.
    unsetenv("LANG");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    // A desktop's name could bring in that desktop's own list of default applications ahead of the
    // one written below.
    unsetenv("XDG_CURRENT_DESKTOP");
    // GIO reads the handlers and their entries once and sees later changes only from a
    // main loop: every entry it is asked about is written before the first test.
    fs::path opener = g_root / "bin" / "fake-open";
    // Leaves three files beside the document it is given: .opened with its arguments, .streams
    // with where its descriptors lead, and .env with its environment. The launcher tests read them
    // to see what a handler received.
    write(opener, "#!/bin/sh\nmarker=\"$1.opened\"\nprintf '%s\\n' \"$@\" > \"$marker\"\n"
                  "s0=$(readlink /proc/$$/fd/0); s1=$(readlink /proc/$$/fd/1); s2=$(readlink /proc/$$/fd/2)\n"
                  "printf '%s\\n' \"$s0\" \"$s1\" \"$s2\" > \"$1.streams\"\nenv > \"$1.env\"\n", true);
    // NoDisplay keeps the handler out of the app listing while it still opens files, so
    // EntriesAndThemeIcons does not have to expect it.
    write(g_root / "data" / "applications" / "fake-open.desktop",
          "[Desktop Entry]\nType=Application\nName=Fake Open\nExec=" + opener.string() +
              " %f\nMimeType=text/plain;\nNoDisplay=true\n");
    write(g_root / "data" / "applications" / "fake-files.desktop",
          "[Desktop Entry]\nType=Application\nName=Fake Files\nExec=" + opener.string() +
              " %U\nMimeType=inode/directory;\nNoDisplay=true\n");
    // Ties text/plain to the first entry and folders to the second. The second is also where
    // folder_opener_name gets Fake Files from.
    write(g_root / "config" / "mimeapps.list",
          "[Default Applications]\ntext/plain=fake-open.desktop\ninode/directory=fake-files.desktop\n");
  }
  void TearDown() override { fs::remove_all(g_root); }
};

// Registered during static initialization, ahead of the test run. GoogleTest takes ownership of
// the object and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// A process to own test windows: a copy of sleep under a name of our choosing.
struct Program {
  fs::path path;
  pid_t pid = 0;

  // Returns once the new process runs under its own path, or after the poll's limit. Windows made
  // with its pid can then be matched to that path.
  explicit Program(const std::string& name) {
    path = g_root / "bin" / name;
    fs::create_directories(path.parent_path());
    // The kernel resolves links when it records a process's image, so only a real copy gives the
    // process a path of its own. A name can be used again after the earlier process has ended, as
    // fake-viewer is.
    fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
    pid = fork();
    if (pid == 0) {
      // Sleeps for 60 seconds at most, which limits how long the process survives if the
      // destructor does not run.
      execl(path.c_str(), name.c_str(), "60", static_cast<char*>(nullptr));
      // Ends the child at once if exec failed, without running the test process's exit handlers a
      // second time.
      _exit(127);
    }
    eventually([&] { return linux_platform::process_image_path(static_cast<uint32_t>(pid)) == path.string(); });
  }
  ~Program() {
    kill(pid, SIGKILL);
    // Collects the exit status, so that the pid does not stay behind as a zombie in process
    // listings.
    waitpid(pid, nullptr, 0);
  }
};

// An X client of its own beside the platform's connection. When it closes, the server destroys the
// windows it made, so one test's windows do not stay for the next.
class Display_ {
 public:
  ::Display* d = XOpenDisplay(nullptr);
  ~Display_() {
    if (d) XCloseDisplay(d);
  }
  // False means that a missing atom is created, so the names need not be known to the server
  // beforehand.
  Atom atom(const char* name) { return XInternAtom(d, name, False); }

  // Describes one window through the properties a real program would set. An empty string, zero or
  // null leaves a property out, which is itself a case under test: one window below has no title,
  // another no pid.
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

  // Mapping comes after the properties because the window manager reads type, state, desktop and
  // parent when it takes the window over. Legacy, compound and UTF-8 names share WM_NAME, and a
  // later one replaces an earlier one.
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
      // Results above zero mean that some characters had no conversion, yet the property is filled
      // in. What can be converted depends on the locale, so LegacyTitlesInEveryEncoding sets one
      // first.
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
      // Format 32 properties are handed to Xlib as longs. Passing a 32-bit pid_t would make it
      // read past the variable where long has 64 bits.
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
      // 0xFFFFFFFF is the EWMH value for a window shown on all desktops; other values are desktop
      // numbers from 0.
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
    // Sends the buffered requests now, since the caller may go on to poll through another
    // connection.
    XFlush(d);
    return w;
  }

  // Returns the items of a root window property, or an empty vector if nobody has set it. The read
  // stops after 65536 items, far more than the windows made here.
  std::vector<unsigned long> root_list(const char* property) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(d, DefaultRootWindow(d), atom(property), 0, 1 << 16, False, AnyPropertyType, &type, &format,
                           &n, &after, &data) == Success &&
        data) {
      // The server's 32-bit items arrive widened to long, so the cast and n both count in longs.
      auto* v = reinterpret_cast<unsigned long*>(data);
      out.assign(v, v + n);
      XFree(data);
    }
    return out;
  }

  // Goes to the root window with the two substructure masks, which is how a window manager
  // receives such requests. Nothing is returned; the tests wait until the foreground service
  // reports the window.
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

// Turns each window into id|name|title and skips programs outside the folder, so that a whole
// listing, with its order, can be compared to a short list of strings.
std::vector<std::string> listed(const std::vector<WindowInfo>& windows, const std::string& only_under) {
  std::vector<std::string> out;
  for (const auto& w : windows) {
    if (w.app_path.rfind(only_under, 0) != 0) continue;
    out.push_back(w.app_id + "|" + w.app_name + "|" + w.title);
  }
  return out;
}

TEST(LinuxDesktop, ListsForegroundAndIdle) {
  Display_ x;
  ASSERT_TRUE(x.d) << "no display";
  // A window manager that follows EWMH sets this property on the root window. Without one there
  // would be no client list and no activation.
  ASSERT_TRUE(eventually([&] { return !x.root_list("_NET_SUPPORTING_WM_CHECK").empty(); })) << "no window manager";

  // Gives fake-viewer a display name and an icon, while fake-editor has no entry and goes by its
  // file name. The entry is left in place: EntriesAndThemeIcons expects Viewer App and its icon.
  write(g_root / "data" / "applications" / "viewer.desktop",
        "[Desktop Entry]\nType=Application\nName=Viewer App\nExec=" + (g_root / "bin" / "fake-viewer").string() +
            " %f\nIcon=velkin-test-png\n");
  Program editor("fake-editor");
  Program viewer("fake-viewer");

  XWindow beta = x.create({.net_name = "Beta doc", .pid = editor.pid});
  XWindow alpha = x.create({.net_name = "alpha notes", .pid = viewer.pid});
  // This and the next three must not be listed: a dialog belonging to another window, a utility
  // window, one that skips the task bar and one on another desktop.
  x.create({.net_name = "Dialog", .pid = editor.pid, .transient_for = beta});
  x.create({.net_name = "Palette", .pid = editor.pid, .type = "UTILITY"});
  x.create({.net_name = "Hidden from the task bar", .pid = editor.pid, .state = "SKIP_TASKBAR"});
  x.create({.net_name = "Elsewhere", .pid = editor.pid, .desktop = 1});
  // Shown on all desktops, so it is listed, and its title has to come from the Latin-1 WM_NAME,
  // where the byte E9 is é.
  x.create({.legacy_name = "Caf\xe9 everywhere", .pid = editor.pid, .desktop = 0xFFFFFFFFul});
  // Has no title at all and must not be listed either.
  x.create({.pid = editor.pid});
  XWindow own = x.create({.net_name = "Own window"});  // no pid property: the X resource extension tells
  // Nine windows are made above. Waiting for them all keeps the listing from passing just because
  // an unwanted window was not managed yet.
  ASSERT_TRUE(eventually([&] { return x.root_list("_NET_CLIENT_LIST").size() >= 9; }));

  PlatformServices p = make_linux_platform();
  const std::string under = (g_root / "bin").string();
  // Grouped by program, then by title. The vectors are compared whole, so a wrong order or an
  // additional window fails too.
  std::vector<std::string> want{"fake-editor|fake-editor|Beta doc", "fake-editor|fake-editor|Café everywhere",
                                "fake-viewer|Viewer App|alpha notes"};
  // Declared outside the lambda so that the failure message can print the last listing seen.
  std::vector<WindowInfo> windows;
  EXPECT_TRUE(eventually([&] {
    windows = p.lister->list_windows_with(false, false);
    return listed(windows, under) == want;
  })) << ::testing::PrintToString(listed(windows, under));
  // Checked apart from the list above, because listed would drop this window anyway: the test
  // program does not lie in the temporary folder.
  for (const auto& w : windows) EXPECT_NE(w.title, "Own window");
  for (const auto& w : windows) {
    if (w.app_id == "fake-viewer") {
      EXPECT_EQ(w.app_path, viewer.path.string());
    }
  }

  x.activate(alpha);
  std::optional<ForegroundWindow> front;
  ASSERT_TRUE(eventually([&] {
    front = p.foreground->foreground_window();
    return front && front->handle == alpha;
  }));
  EXPECT_EQ(front->pid, static_cast<uint32_t>(viewer.pid));
  EXPECT_EQ(front->title, "alpha notes");
  auto described = p.foreground->describe_foreground(*front, true, true);
  ASSERT_TRUE(described);
  EXPECT_EQ(described->app_name, "Viewer App");
  // The title names no path, so no target may be claimed for it.
  EXPECT_FALSE(described->detected);

  x.activate(beta);
  ASSERT_TRUE(eventually([&] {
    front = p.foreground->foreground_window();
    return front && front->handle == beta;
  }));
  EXPECT_EQ(front->pid, static_cast<uint32_t>(editor.pid));

  // The program's own window: listed never, described when in front.
  x.activate(own);
  ASSERT_TRUE(eventually([&] {
    front = p.foreground->foreground_window();
    return front && front->handle == own;
  }));
  // The window carries no pid property, so its owner has to be found another way, and here that is
  // this very process.
  EXPECT_EQ(front->pid, static_cast<uint32_t>(getpid()));
  auto self = p.foreground->describe_foreground(*front, false, false);
  ASSERT_TRUE(self);
  EXPECT_EQ(self->title, "Own window");

  auto idle = p.idle->idle_ms();
  ASSERT_TRUE(idle);
  // An upper bound of one day, 86,400,000 ms, which would expose a value in a wrong unit or an
  // underflow.
  EXPECT_LT(*idle, 24u * 3600u * 1000u);
}

// The limit counts UTF-16 units while the text is UTF-8. The emoji takes four bytes and two units,
// so with the a before it three units are needed: a limit of 2 leaves just a. An é is two bytes
// but one unit, so a limit of 1 keeps it whole.
TEST(LinuxDesktop, TitlesCutToWholeCharacters) {
  EXPECT_EQ(linux_platform::cut_to_utf16_units("abc", 2), "ab");
  EXPECT_EQ(linux_platform::cut_to_utf16_units("a\xF0\x9F\x98\x80", 2), "a");  // a pair does not fit
  EXPECT_EQ(linux_platform::cut_to_utf16_units("a\xF0\x9F\x98\x80", 3), "a\xF0\x9F\x98\x80");
  EXPECT_EQ(linux_platform::cut_to_utf16_units("\xC3\xA9\xC3\xA9", 1), "\xC3\xA9");
}

// Covers the direct start of a program, the start through a file type's handler and the two
// errors. Names and addresses with spaces show whether an argument gets split on the way.
TEST(LinuxLauncher, DefaultHandlerAndProgramsWithOneArgument) {
  fs::path notes = g_root / "my notes.txt";
  fs::path marker = notes.string() + ".opened";
  write(notes, "hello\n");

  auto p = make_linux_platform();
  // No app is named, so the handler comes from the mimeapps.list written in SetUp.
  EXPECT_EQ(effect_text(p.launcher->launch_item(launch_item("open", std::nullopt, "file", notes.string()))), "started");
  // The launcher does not wait for the program, so the marker may appear some time after the
  // answer.
  ASSERT_TRUE(eventually([&] { return read_text(marker) == notes.string() + "\n"; })) << read_text(marker);

  fs::path args = g_root / "args.txt";
  // Prints the arguments in brackets without separators; one pair of brackets in the result means
  // one argument.
  write(g_root / "bin" / "fake-app",
        "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + args.string() + "'\n", true);
  EXPECT_EQ(effect_text(p.launcher->launch_item(
                launch_item("open", (g_root / "bin" / "fake-app").string(), "url", "https://a.b/x?q=1 2&z"))),
            "started");
  ASSERT_TRUE(eventually([&] { return read_text(args) == "[https://a.b/x?q=1 2&z]"; })) << read_text(args);

  // A bare name is looked up and a full path is taken as it is; both end in the same message when
  // nothing is there.
  EXPECT_EQ(
      effect_text(p.launcher->launch_item(launch_item("open", "no-such-program-here", std::nullopt, std::nullopt))),
      "error: app not found");
  EXPECT_EQ(effect_text(p.launcher->launch_item(launch_item("open", "/no/such/program", std::nullopt, std::nullopt))),
            "error: app not found");
  // The temporary folder exists, but as a folder it does not satisfy a target of kind file.
  EXPECT_EQ(effect_text(p.launcher->launch_item(launch_item("open", std::nullopt, "file", g_root.string()))),
            "error: file not found: " + g_root.string());
}

TEST(LinuxLauncher, CommandsInATerminalThatStaysOpen) {
  auto p = make_linux_platform();
  fs::path log = g_root / "terminal.log";
  fs::path out = g_root / "command-out.txt";
  // A log from an earlier test would satisfy the checks before this terminal has started.
  fs::remove(log);
  // Gives the right output only if a shell interprets it: it prints a&b without treating the
  // ampersand as an operator, then appends the sum 2.
  const std::string command =
      "printf '%s\\n' \"a&b\" > '" + out.string() + "'; echo $((1+1)) >> '" + out.string() + "'";
  auto dev = launch_item("command", std::nullopt, std::nullopt, command, "DEV");
  EXPECT_EQ(effect_text(p.launcher->launch_item(dev)), "started");
  ASSERT_TRUE(eventually([&] { return read_text(out) == "a&b\n2\n"; })) << read_text(out);
  std::string text = read_text(log);
  EXPECT_NE(text.find("arg -e\narg /bin/sh\narg -c\n"), std::string::npos) << text;
  EXPECT_NE(text.find("arg " + command + "\n"), std::string::npos) << text;  // one argument, as written
  // Skips the four characters of "pid " at the start of the log and reads the terminal's process
  // number.
  pid_t terminal = std::atoi(text.substr(4).c_str());
  // A failed parse gives 0, and kill(0, ...) further down would hit the test's own process group.
  ASSERT_GT(terminal, 0);

  // An item is tied to its terminal, not to its command, which is already done here.
  EXPECT_EQ(effect_text(p.launcher->launch_item(dev)), "already running");
  EXPECT_EQ(p.launcher->running_items(), (std::set<std::string>{"DEV"}));
  EXPECT_EQ(p.launcher->items_for_console(static_cast<uint32_t>(terminal)), (std::set<std::string>{"DEV"}));
  // A process that is not one of the launcher's consoles belongs to no item.
  EXPECT_TRUE(p.launcher->items_for_console(static_cast<uint32_t>(getpid())).empty());
  EXPECT_TRUE(p.launcher->running_process_names().count("velkin_fake_terminal"));

  kill(terminal, SIGTERM);  // the user closes the console
  // The launcher needs a moment to notice the end of the terminal, hence the poll.
  EXPECT_TRUE(eventually([&] { return p.launcher->running_items().empty(); }));
  // Makes sure the pid read next belongs to the second terminal.
  fs::remove(log);
  EXPECT_EQ(effect_text(p.launcher->launch_item(dev)), "started");
  ASSERT_TRUE(eventually([&] { return read_text(log).rfind("pid ", 0) == 0; }));
  kill(std::atoi(read_text(log).substr(4).c_str()), SIGTERM);
  EXPECT_TRUE(eventually([&] { return p.launcher->running_items().empty(); }));
}

// Entries and icons are found as on a real desktop: the entry names an icon, and the icon is
// looked up in the hicolor theme written here, once as a bitmap and once as a vector image.
TEST(LinuxApps, EntriesAndThemeIcons) {
  fs::path icons = g_root / "data" / "icons" / "hicolor";
  // The index has to list both folders with their sizes, as a theme lookup goes by this file and
  // not by the folders on disk.
  write(icons / "index.theme",
        "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps,scalable/apps\n[48x48/apps]\nSize=48\nType=Threshold\n"
        "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n");
  // One solid colour, 48 x 48 x 4 = 9216 bytes of RGBA, so scaling cannot change a pixel's value.
  IconImage red{48, 48, {}};
  for (int i = 0; i < 48 * 48; ++i) red.rgba.insert(red.rgba.end(), {255, 0, 0, 255});
  auto png = encode_png(red);
  write(icons / "48x48" / "apps" / "velkin-test-png.png", std::string(png.begin(), png.end()));
  write(icons / "scalable" / "apps" / "velkin-test-svg.svg",
        "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><rect width='16' height='16' "
        "fill='#0000ff'/></svg>");
  fs::path tool = g_root / "bin" / "vector-tool";
  write(tool, "#!/bin/sh\n", true);
  write(
      g_root / "data" / "applications" / "vector.desktop",
      "[Desktop Entry]\nType=Application\nName=Vector Tool\nExec=\"" + tool.string() + "\" %U\nIcon=velkin-test-svg\n");
  Program viewer("fake-viewer");

  auto p = make_linux_platform();
  auto apps = installed_apps_from(p.apps->app_entries());
  std::vector<std::string> ours;
  for (const auto& a : apps) {
    // Entries from /usr/share differ between machines, so just those whose program lies in the
    // temporary folder are compared.
    if (a.app_path.rfind(g_root.string(), 0) == 0)
      ours.push_back(a.name + " " + fs::path(a.app_path).filename().string());
  }
  // The handlers are hidden by NoDisplay, and fake-tui's entry is removed at the end of its test,
  // which leaves these two in name order.
  EXPECT_EQ(ours, (std::vector<std::string>{"Vector Tool vector-tool", "Viewer App fake-viewer"}));

  auto raster = p.apps->icon_image(viewer.path.string());
  ASSERT_TRUE(raster);
  // The 48 pixel bitmap is scaled down to 32, while the vector image below is drawn up from 16.
  EXPECT_EQ(raster->width, 32u);
  EXPECT_EQ(raster->height, 32u);
  // The first four bytes are the top left pixel: opaque red, which also proves the order of the
  // channels.
  EXPECT_EQ(std::vector<uint8_t>(raster->rgba.begin(), raster->rgba.begin() + 4),
            (std::vector<uint8_t>{255, 0, 0, 255}));
  auto vector = p.apps->icon_image(tool.string());
  ASSERT_TRUE(vector);
  EXPECT_EQ(vector->width, 32u);
  // Row 16, column 16 of a 32 pixel wide image: (16 * 32 + 16) * 4 = 2112, the offset of a pixel
  // near the centre.
  size_t middle = (16 * 32 + 16) * 4;
  EXPECT_EQ(std::vector<uint8_t>(vector->rgba.begin() + middle, vector->rgba.begin() + middle + 4),
            (std::vector<uint8_t>{0, 0, 255, 255}));
  // A program with neither an entry nor an icon gives no image, not a placeholder.
  EXPECT_FALSE(p.apps->icon_image((g_root / "bin" / "no-icon-anywhere").string()));

  IconCache cache;
  auto address = app_icon_value(*p.apps, cache, tool.string());
  // Two layers have to be filled: the result itself and the address inside it.
  ASSERT_TRUE(address && *address);
  EXPECT_EQ(address->value().rfind("data:image/png;base64,", 0), 0u);
}

// The text of an X property as Xlib's own client side writes it.
std::string compound_bytes(::Display* d, const std::string& utf8) {
  // Produces the bytes that create puts into WM_NAME for text_name, so the decoder can be tested
  // without a window. A failed conversion gives an empty string, which then fails the comparison.
  char* list[] = {const_cast<char*>(utf8.c_str())};
  XTextProperty p;
  if (Xutf8TextListToTextProperty(d, list, 1, XCompoundTextStyle, &p) < 0) return {};
  // Takes the length from nitems and does not rely on a terminating zero.
  std::string out(reinterpret_cast<const char*>(p.value), p.nitems);
  XFree(p.value);
  return out;
}

TEST(LinuxDesktop, LegacyTitlesInEveryEncoding) {
  // Xlib writes what it can in the registry's character sets, the rest as UTF-8.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied at once, because the next setlocale call may overwrite the string that was returned.
  std::string saved = previous ? previous : "C";
  // Xlib's text conversion goes by the process's locale; in the plain C locale these characters
  // could not be written.
  ASSERT_TRUE(std::setlocale(LC_ALL, "C.UTF-8"));
  Display_ x;
  ASSERT_TRUE(x.d) << "no display";
  ASSERT_TRUE(eventually([&] { return !x.root_list("_NET_SUPPORTING_WM_CHECK").empty(); })) << "no window manager";
  Program term("fake-term");
  const std::string japanese = "Notes \xE6\x97\xA5\xE6\x9C\xAC \xE2\x9C\x93";  // Notes 日本 ✓
  const std::string mixed =
      "Caf\xC3\xA9 \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xD0\x9F\xD1\x80\xD0\xB8 "
      "\xED\x95\x9C\xEA\xB5\xAD \xE4\xB8\xAD\xE6\x96\x87";  // Café Ωμέγα При 한국 中文
  // Round trip: what Xlib encodes, the decoder has to turn back into the same UTF-8 text.
  for (const auto& text : {japanese, mixed}) {
    EXPECT_EQ(linux_platform::compound_text_to_utf8(compound_bytes(x.d, text)), text);
  }
  // Both windows with a text_name are made while the UTF-8 locale is set, since create converts
  // the title there.
  XWindow legacy = x.create({.text_name = japanese, .pid = term.pid});
  x.create({.text_name = mixed, .pid = term.pid});
  x.create({.utf8_legacy_name = "Typed \xE2\x9C\x93", .pid = term.pid});
  // Put back before the platform is made, so reading the titles has to work without the UTF-8
  // locale.
  std::setlocale(LC_ALL, saved.c_str());

  PlatformServices p = make_linux_platform();
  const std::string under = (g_root / "bin").string();
  // By title within the one program: Café, Notes, Typed, unlike the order in which the windows
  // were made.
  std::vector<std::string> want{"fake-term|fake-term|" + mixed, "fake-term|fake-term|" + japanese,
                                "fake-term|fake-term|Typed \xE2\x9C\x93"};
  std::vector<WindowInfo> windows;
  EXPECT_TRUE(eventually([&] {
    windows = p.lister->list_windows_with(false, false);
    return listed(windows, under) == want;
  })) << ::testing::PrintToString(listed(windows, under));

  x.activate(legacy);
  std::optional<ForegroundWindow> front;
  ASSERT_TRUE(eventually([&] {
    front = p.foreground->foreground_window();
    return front && front->handle == legacy;
  }));
  // The foreground service has to decode a legacy title just as the listing does.
  EXPECT_EQ(front->title, japanese);
}

TEST(LinuxDesktop, CompoundTextSetsAndSegments) {
  using linux_platform::compound_text_to_utf8;
  // Bytes written by hand reach sequences that Xlib may not produce here. In the extended segment
  // the two length bytes 80 8C mean 0 * 128 + 12: ten characters of encoding name, the separator
  // 02 and one byte of text, A4, which is the euro sign in that encoding. An unknown set and a cut
  // character each give U+FFFD instead of vanishing. Some literals are split because a hex escape
  // would swallow a following digit or letter from a to f.
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xE9", "caf\xC3\xA9"},                                           // the right half is Latin-1
      {"\x1B$)B\xC6\xFC\xCB\xDC", "\xE6\x97\xA5\xE6\x9C\xAC"},              // JIS X 0208 in the right half
      {"\x1B)I\xB1\x1B-A\xE9", "\xEF\xBD\xB1\xC3\xA9"},                     // half-width katakana, Latin-1 again
      {"\x1B(J\\~\x1B(Bx", "\xC2\xA5\xE2\x80\xBEx"},                         // JIS Roman, then ASCII
      {"\x1B%/1\x80\x8Ciso8859-15\x02\xA4", "\xE2\x82\xAC"},                  // an extended segment
      {"a\x1B%G\xE2\x9C\x93\x1B%@" "b", "a\xE2\x9C\x93" "b"},                       // UTF-8 between its escapes
      {"\x1B-Z\xE9", "\xEF\xBF\xBD"},                                         // an unknown set
      {"\x9B" "1]ab\x9B]", "ab"},                                            // direction marks
      {"\x1B$(B\x46", "\xEF\xBF\xBD"},                                         // half a character
  };
  for (const auto& c : cases) EXPECT_EQ(compound_text_to_utf8(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
  // Latin-1 bytes equal their code points, so E9 becomes U+00E9, in UTF-8 the two bytes C3 A9.
  EXPECT_EQ(linux_platform::latin1_to_utf8("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
}

// Where a program's own streams lead, read from /proc.
std::string streams_of(pid_t pid) {
  // Three lines, for input, output and errors. A descriptor that is not open leaves its line
  // empty, because the error code overload does not throw.
  std::string out;
  for (int fd = 0; fd < 3; ++fd) {
    std::error_code ec;
    out += fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec).string() + "\n";
  }
  return out;
}

// Our standard input and output are pipes while the launches run, so a started
// program that shared them would show it.
class OurStreamsArePipes {
 public:
  // Saves the two streams first and then puts one end of a new pipe in the place of each. The
  // pipe's original descriptors are closed after dup2, which has made its own copies.
  OurStreamsArePipes() {
    for (int fd = 0; fd < 2; ++fd) {
      saved_[fd] = dup(fd);
      int p[2];
      if (pipe(p) != 0) continue;
      dup2(fd == 0 ? p[0] : p[1], fd);
      close(p[0]);
      close(p[1]);
    }
  }
  // Must have run before a check prints something, because the output pipe has no reader.
  ~OurStreamsArePipes() {
    for (int fd = 0; fd < 2; ++fd) {
      dup2(saved_[fd], fd);
      close(saved_[fd]);
    }
  }

 private:
  int saved_[2] = {-1, -1};
};

TEST(LinuxLauncher, StartedProgramsDoNotShareOurStreams) {
  const std::string nowhere = "/dev/null\n/dev/null\n/dev/null\n";
  fs::path app_out = g_root / "app.streams";
  // Reads the links through $$, the script's own pid. The readlink processes have a pipe as output
  // and would report that about themselves.
  write(g_root / "bin" / "stream-app",
        "#!/bin/sh\ns0=$(readlink /proc/$$/fd/0); s1=$(readlink /proc/$$/fd/1); s2=$(readlink /proc/$$/fd/2)\n"
            "printf '%s\\n' \"$s0\" \"$s1\" \"$s2\" > '" + app_out.string() + "'\n", true);
  fs::path doc = g_root / "streams doc.txt";
  write(doc, "x\n");
  fs::path log = g_root / "terminal.log";
  fs::remove(log);
  auto p = make_linux_platform();
  // Filled inside the block and checked after it, when standard output works again.
  std::string app, opened, console;
  {
    OurStreamsArePipes pipes;
    // Confirms the setup: standard input now leads to a pipe. Only then does /dev/null in a
    // started program say that it was not simply inherited.
    ASSERT_NE(streams_of(getpid()).substr(0, 5), "/dev/");
    // A direct start, a handler and a terminal each get their own check, so a way of starting that
    // passes our streams on is seen by itself.
    app = effect_text(p.launcher->launch_item(launch_item("open", (g_root / "bin" / "stream-app").string(),
                                                          std::nullopt, std::nullopt)));
    opened = effect_text(p.launcher->launch_item(launch_item("open", std::nullopt, "file", doc.string())));
    console = effect_text(p.launcher->launch_item(launch_item("command", std::nullopt, std::nullopt, "true", "S")));
  }
  EXPECT_EQ(app, "started");
  EXPECT_EQ(opened, "started");
  EXPECT_EQ(console, "started");
  EXPECT_TRUE(eventually([&] { return read_text(app_out) == nowhere; })) << read_text(app_out);
  EXPECT_TRUE(eventually([&] { return read_text(doc.string() + ".streams") == nowhere; }))
      << read_text(doc.string() + ".streams");
  // Waits for the last stream line of the log, by which time the lines for fd0 and fd1 have been
  // written.
  ASSERT_TRUE(eventually([&] { return read_text(log).find("fd2 ") != std::string::npos; }));
  std::string text = read_text(log);
  EXPECT_NE(text.find("fd0 /dev/null\nfd1 /dev/null\nfd2 /dev/null\n"), std::string::npos) << text;
  // The command true has ended, but its terminal stays open and has to be closed by the test.
  kill(std::atoi(text.substr(4).c_str()), SIGTERM);
  EXPECT_TRUE(eventually([&] { return p.launcher->running_items().empty(); }));
}

// What the program sets for itself and the engine's processes is not passed on; what the
// user's environment had is, also where the program would have set the same name.
TEST(LinuxLauncher, StartedProgramsGetTheUsersEnvironmentWithoutOurOwn) {
  setenv("VELKIN_TEST_USERS", "the user's value", 1);
  // Must not replace the value above, neither in this process nor in what is passed on.
  set_own_environment("VELKIN_TEST_USERS", "ours");
  set_own_environment("VELKIN_TEST_OURS", "1");
  // One set before the program could set its own (the engine's allocator, chosen ahead of the
  // libraries' start), noted as the program's afterwards.
  setenv("VELKIN_TEST_EARLY", "1", 1);
  // Leaves the variable set here and marks it as one to hold back from started programs.
  note_own_environment("VELKIN_TEST_EARLY");
  ASSERT_STREQ(std::getenv("VELKIN_TEST_USERS"), "the user's value");
  ASSERT_STREQ(std::getenv("VELKIN_TEST_OURS"), "1");  // this process and its helpers have it

  fs::path app_env = g_root / "app.env";
  write(g_root / "bin" / "env-app", "#!/bin/sh\nenv > '" + app_env.string() + "'\n", true);
  fs::path doc = g_root / "env doc.txt";
  write(doc, "x\n");
  fs::path console_env = g_root / "console.env";
  fs::path log = g_root / "terminal.log";
  fs::remove(log);

  auto p = make_linux_platform();
  EXPECT_EQ(effect_text(p.launcher->launch_item(
                launch_item("open", (g_root / "bin" / "env-app").string(), std::nullopt, std::nullopt))),
            "started");
  EXPECT_EQ(effect_text(p.launcher->launch_item(launch_item("open", std::nullopt, "file", doc.string()))), "started");
  EXPECT_EQ(effect_text(p.launcher->launch_item(
                launch_item("command", std::nullopt, std::nullopt, "env > '" + console_env.string() + "'", "E"))),
            "started");
  // The handler writes its environment next to the document, the other two to files named in their
  // scripts.
  for (const fs::path& seen : {app_env, fs::path(doc.string() + ".env"), console_env}) {
    ASSERT_TRUE(eventually([&] { return read_text(seen).find("VELKIN_TEST_USERS=") != std::string::npos; }))
        << seen;
    // With a newline put in front, each variable, the first included, can be searched as a whole
    // line.
    std::string text = "\n" + read_text(seen);
    EXPECT_NE(text.find("\nVELKIN_TEST_USERS=the user's value\n"), std::string::npos) << seen << text;
    EXPECT_EQ(text.find("\nVELKIN_TEST_OURS="), std::string::npos) << seen << text;
    EXPECT_EQ(text.find("\nVELKIN_TEST_EARLY="), std::string::npos) << seen << text;
    EXPECT_NE(text.find("\nPATH="), std::string::npos) << seen;  // the rest is passed on
  }
  ASSERT_TRUE(eventually([&] { return read_text(log).rfind("pid ", 0) == 0; }));
  kill(std::atoi(read_text(log).substr(4).c_str()), SIGTERM);
  EXPECT_TRUE(eventually([&] { return p.launcher->running_items().empty(); }));
  // Cleans the environment of this process, which the following tests use as well.
  unsetenv("VELKIN_TEST_USERS");
  unsetenv("VELKIN_TEST_OURS");
  unsetenv("VELKIN_TEST_EARLY");
}

// The entry's Terminal=true decides that the program runs in a terminal, although the item is of
// kind open and names the program itself.
TEST(LinuxLauncher, TerminalProgramsStartInATerminal) {
  fs::path tui = g_root / "bin" / "fake-tui";
  fs::path ran = g_root / "tui-ran.txt";
  write(tui, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + ran.string() + "'\n", true);
  write(g_root / "data" / "applications" / "fake-tui.desktop",
        "[Desktop Entry]\nType=Application\nName=Fake TUI\nExec=fake-tui %F\nTerminal=true\n");
  // Exec holds a bare name, so the program must be on the PATH for its entry to count as usable.
  setenv("PATH", ((g_root / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
  fs::path log = g_root / "terminal.log";
  fs::remove(log);
  fs::path notes = g_root / "tui notes.txt";
  write(notes, "x\n");

  auto p = make_linux_platform();
  auto apps = installed_apps_from(p.apps->app_entries());
  EXPECT_TRUE(std::any_of(apps.begin(), apps.end(), [&](const InstalledApp& a) { return a.name == "Fake TUI"; }));
  EXPECT_EQ(effect_text(p.launcher->launch_item(launch_item("open", tui.string(), "file", notes.string()))), "started");
  ASSERT_TRUE(eventually([&] { return read_text(ran) == notes.string() + "\n"; })) << read_text(ran);
  std::string text = read_text(log);
  // The terminal is told to run the program itself with the document as a single argument; there
  // is no /bin/sh -c as there is for commands.
  EXPECT_NE(text.find("arg -e\narg " + tui.string() + "\narg " + notes.string() + "\n"), std::string::npos) << text;
  kill(std::atoi(text.substr(4).c_str()), SIGTERM);

  // Without a terminal to run in, nothing claims to have started.
  setenv("TERMINAL", "/no/such/terminal", 1);
  // Kept as a string because the following setenv can make getenv's pointer stale.
  std::string saved_path = std::getenv("PATH");
  // Leaves nothing but the test's folder to search, so a terminal installed on the machine cannot
  // step in for the missing one.
  setenv("PATH", (g_root / "bin").c_str(), 1);
  auto effect = effect_text(p.launcher->launch_item(launch_item("open", tui.string(), std::nullopt, std::nullopt)));
  // Both variables are restored before the result is checked, so the rest of the run has its
  // terminal again.
  setenv("PATH", saved_path.c_str(), 1);
  setenv("TERMINAL", VELKIN_FAKE_TERMINAL, 1);
  EXPECT_EQ(effect, "error: no terminal emulator found");
  // EntriesAndThemeIcons, whose suite comes later in the default order, compares the visible
  // entries exactly and would find this one.
  fs::remove(g_root / "data" / "applications" / "fake-tui.desktop");
}

// The kernel runs a script through its interpreter, so the process's image is the shell. The
// services are expected to look through that and report the script, both as a running process and
// as the owner of a window.
TEST(LinuxProcesses, ScriptsAreNamedByTheirScript) {
  Display_ x;
  ASSERT_TRUE(x.d) << "no display";
  fs::path script = g_root / "bin" / "plan-tool";
  write(script, "#!/bin/sh\nsleep 60\n", true);
  pid_t pid = fork();
  if (pid == 0) {
    execl(script.c_str(), "plan-tool", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Holds only after exec; before that the child still looks like the test program.
  ASSERT_TRUE(eventually([&] { return linux_platform::process_program_path(static_cast<uint32_t>(pid)) == script.string(); }))
      << linux_platform::process_program_path(static_cast<uint32_t>(pid)).value_or("none");
  auto p = make_linux_platform();
  EXPECT_TRUE(p.launcher->running_process_names().count("plan-tool"));

  XWindow w = x.create({.net_name = "Plan board", .pid = pid});
  (void)w;
  std::vector<WindowInfo> windows;
  const std::string under = (g_root / "bin").string();
  EXPECT_TRUE(eventually([&] {
    windows = p.lister->list_windows_with(false, false);
    auto l = listed(windows, under);
    // Looks for the one window it needs and leaves aside whatever else is listed from this folder.
    return std::find(l.begin(), l.end(), "plan-tool|plan-tool|Plan board") != l.end();
  })) << ::testing::PrintToString(listed(windows, under));

  // The app item that points at the script is seen running, so it is not started again.
  Item item;
  item.id = "S";
  item.kind = "open";
  item.match_app = "plan-tool";
  // No windows are given, just the process names, so the result rests on match_app being found
  // among them.
  OpenContext context{{}, p.launcher->running_process_names(), {}};
  EXPECT_EQ(check_open(item, context, PathStyle::Posix), OpenState::Open);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);

  using linux_platform::script_of;
  fs::create_directories(g_root / "work" / "rel");
  // Has to exist, even if empty: an argument counts as the script if it names a file, as the
  // missing.sh case shows.
  write(g_root / "work" / "rel" / "x.py", "");
  const std::string cwd = (g_root / "work").string();
  const std::string x_py = (g_root / "work" / "rel" / "x.py").string();
  // rel/x.py is resolved against the working directory: /…/work and rel/x.py give
  // /…/work/rel/x.py. After -c the same text is code, so it gives no script although the file
  // exists.
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> script;
  } cases[] = {
      {{"python3", "-u", "rel/x.py", "data"}, x_py},
      {{"python3", "-W", "ignore", x_py}, x_py},  // an option's value names no file
      {{"python3", "--", "rel/x.py"}, x_py},
      {{"sh", "-c", "rel/x.py"}, std::nullopt},  // code on the command line
      {{"python3", "-m", "http.server"}, std::nullopt},
      {{"bash"}, std::nullopt},
      {{"sh", "rel/missing.sh"}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(script_of(c.args, cwd), c.script) << ::testing::PrintToString(c.args);
}

// The platform's names feed item_name, so items are called what the desktop calls them and not by
// their file names.
TEST(LinuxApps, TheDesktopNamesProgramsAndTheFolderOpener) {
  fs::path xt = g_root / "bin" / "fake-xterm";
  write(xt, "#!/bin/sh\n", true);
  write(g_root / "data" / "applications" / "fake-xterm.desktop",
        "[Desktop Entry]\nType=Application\nName=XTerm\nExec=" + xt.string() + "\n");
  auto p = make_linux_platform();
  ASSERT_TRUE(p.names);
  EXPECT_EQ(p.names->app_name(xt.string()), "XTerm");
  // No entry, no name: the caller is told so and can choose its own fallback.
  EXPECT_EQ(p.names->app_name((g_root / "bin" / "no-entry").string()), std::nullopt);
  // Comes from the default handler for inode/directory, which SetUp set to fake-files.desktop.
  EXPECT_EQ(p.names->folder_opener_name(), "Fake Files");

  Item app;
  app.kind = "open";
  app.app_path = xt.string();
  EXPECT_EQ(item_name(app, PathStyle::Posix, p.names.get()), "XTerm");
  Item folder;
  folder.kind = "open";
  folder.target_kind = "folder";
  folder.target = "/tmp";
  // The opener's name and the folder's last part, joined by a middle dot: /tmp gives Fake Files ·
  // tmp.
  EXPECT_EQ(item_name(folder, PathStyle::Posix, p.names.get()), "Fake Files \xC2\xB7 tmp");
}

// A file manager on the session bus that publishes where its windows are, answering
// from a main loop of its own.
class FakeFileManager {
 public:
  // Waits until the thread has tried to connect, so bus_name can be read as soon as the
  // constructor returns. The predicate covers a notification that came before the wait began.
  explicit FakeFileManager(std::map<std::string, std::vector<std::string>> windows) : windows_(std::move(windows)) {
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return started_; });
  }
  // Stops the loop and waits for the thread, which clears up its own bus objects; the members it
  // uses must live until then.
  ~FakeFileManager() {
    if (loop_) g_main_loop_quit(loop_);
    thread_.join();
  }
  // Empty if there is no session bus, which the test takes as its failure message.
  std::string bus_name() const { return name_; }

 private:
  void run() {
    GMainContext* context = g_main_context_new();
    // GDBus delivers calls on the context that was the thread's default at registration. With this
    // one they are answered by this thread's loop, even while the test's main thread is blocked in
    // a synchronous call.
    g_main_context_push_thread_default(context);
    char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // A connection of its own, not the one GIO shares within a process, so the file manager has a
    // separate bus name and can be closed without affecting others.
    GDBusConnection* bus = address ? g_dbus_connection_new_for_address_sync(
                                         address,
                                         GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                         nullptr, nullptr, nullptr)
                                   : nullptr;
    g_free(address);
    guint id = 0;
    if (bus) {
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(
          "<node><interface name='org.freedesktop.FileManager1'>"
          "<property name='OpenWindowsWithLocations' type='a{sas}' access='read'/></interface></node>",
          nullptr);
      static const GDBusInterfaceVTable vtable = {
          nullptr,
          +[](GDBusConnection*, const char*, const char*, const char*, const char*, GError**, gpointer data) -> GVariant* {
            // The lambda captures nothing, so that it can serve as a plain C callback; the object
            // arrives through the user data given at registration.
            auto* self = static_cast<FakeFileManager*>(data);
            // Builds a dictionary from a window's object path to the list of its folder addresses.
            GVariantBuilder b;
            g_variant_builder_init(&b, G_VARIANT_TYPE("a{sas}"));
            for (const auto& [path, uris] : self->windows_) {
              GVariantBuilder list;
              g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
              for (const auto& u : uris) g_variant_builder_add(&list, "s", u.c_str());
              // Adding the inner builder also finishes it, so it needs no clearing here.
              g_variant_builder_add(&b, "{sas}", path.c_str(), &list);
            }
            return g_variant_builder_end(&b);
          },
          nullptr,
          {}};
      id = g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", info->interfaces[0], &vtable, this,
                                             nullptr, nullptr);
      g_dbus_node_info_unref(info);
      // The unique name that the bus assigned. It is what the test writes into the window's
      // _GTK_UNIQUE_BUS_NAME.
      name_ = g_dbus_connection_get_unique_name(bus);
    }
    loop_ = g_main_loop_new(context, FALSE);
    {
      // The name and the loop are stored before this flag is set under the lock, so the waiting
      // constructor sees both.
      std::lock_guard lock(mutex_);
      started_ = true;
    }
    ready_.notify_all();
    g_main_loop_run(loop_);
    // Taken down in reverse order on the thread that set it up: first the object, then the
    // connection, and the context last.
    if (id) g_dbus_connection_unregister_object(bus, id);
    if (bus) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  // Filled before the thread starts and not changed afterwards, so the callback reads it without a
  // lock.
  std::map<std::string, std::vector<std::string>> windows_;
  std::string name_;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool started_ = false;
};

// A window is linked to its folders by two properties, the bus name and the object path. The
// service has to ask that bus name and pick the entry with the matching path.
TEST(LinuxDesktop, FileManagerWindowsItsBusNamesTheFoldersOf) {
  Display_ x;
  ASSERT_TRUE(x.d) << "no display";
  fs::path site = g_root / "fm" / "site";
  fs::path other = g_root / "fm" / "other";
  fs::create_directories(site);
  fs::create_directories(other);
  // The second window has no X window here. Its folder must not turn up in the result, which shows
  // that the path is really matched.
  FakeFileManager files({{"/org/gnome/Nautilus/window/1", {"file://" + site.string(), "file://" + other.string()}},
                         {"/org/gnome/Nautilus/window/2", {"file:///elsewhere"}}});
  ASSERT_FALSE(files.bus_name().empty()) << "no session bus";
  // The process needs a file manager's name, as its window is otherwise an ordinary one.
  Program nautilus("nautilus");
  x.create({.net_name = "site", .pid = nautilus.pid, .gtk_bus_name = files.bus_name(),
            .gtk_window_path = "/org/gnome/Nautilus/window/1"});
  auto p = make_linux_platform();
  std::optional<WindowInfo> found;
  EXPECT_TRUE(eventually([&] {
    for (auto& w : p.lister->list_windows_with(true, false)) {
      // Waits for a window that already has a target, not just for the window itself.
      if (w.app_path == nautilus.path.string() && w.detected) found = w;
    }
    return found.has_value();
  }));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->detected->value, site.string());
  EXPECT_EQ(found->detected->alternatives, (std::vector<std::string>{other.string()}));
  EXPECT_EQ(found->detected->confidence, DetectedTarget::Confidence::Guess);
  EXPECT_TRUE(found->folders.empty());  // the file manager's word, not a listed fact

  Item item;
  item.id = "F";
  item.kind = "open";
  item.target_kind = "folder";
  item.target = site.string();
  // A context with this one window, so the answers below depend on what was detected for it.
  OpenContext context{{*found}, {}, {}};
  // A guess that fits is not enough for Open, so the state stays Unknown. A folder that is among
  // neither the value nor the alternatives gives NotOpen.
  EXPECT_EQ(check_open(item, context, PathStyle::Posix), OpenState::Unknown);
  item.target = (g_root / "fm" / "third").string();
  EXPECT_EQ(check_open(item, context, PathStyle::Posix), OpenState::NotOpen);
}

// Here the window carries no bus properties, so the full path in its title is the source for the
// folder.
TEST(LinuxDesktop, FileManagerWindowsThatShowTheFullPath) {
  Display_ x;
  ASSERT_TRUE(x.d) << "no display";
  fs::path site = g_root / "site";
  // The folder is real, so the title names something that exists on disk.
  fs::create_directories(site);
  Program files("nemo");
  x.create({.net_name = site.string(), .pid = files.pid});
  auto p = make_linux_platform();
  std::optional<WindowInfo> found;
  EXPECT_TRUE(eventually([&] {
    for (auto& w : p.lister->list_windows_with(true, false)) {
      if (w.app_path == files.path.string()) found = w;
    }
    return found.has_value();
  }));
  ASSERT_TRUE(found && found->detected);
  EXPECT_EQ(found->detected->value, site.string());
  // A title is no firmer evidence than the bus answer above and gets the same confidence.
  EXPECT_EQ(found->detected->confidence, DetectedTarget::Confidence::Guess);
}

}  // namespace
}  // namespace velkin
