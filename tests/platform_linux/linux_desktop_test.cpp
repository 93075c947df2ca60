// The desktop against a real X server with a window manager (Xvfb and openbox, see
// tests/scripts/platform_linux.sh): windows made here with Xlib, their titles, the
// foreground, idle time and the folders a file manager on the session bus publishes.

#include "linux_fixture.h"

namespace velkin {
namespace {

using namespace linux_test;
using testing::effect_text;
using testing::launch_item;

TEST(LinuxDesktop, ListsForegroundAndIdle) {
  Display_ x;
  ASSERT_TRUE(x.d) << "no display";
  // The window manager puts this property on the root window when it is ready. Activation and the
  // client list depend on it, so the test waits for it before making windows.
  ASSERT_TRUE(eventually([&] { return !x.root_list("_NET_SUPPORTING_WM_CHECK").empty(); })) << "no window manager";

  // Gives fake-viewer a display name. fake-editor has no entry, so its windows must fall back to
  // the program's file name.
  write(g_root / "data" / "applications" / "viewer.desktop",
        "[Desktop Entry]\nType=Application\nName=Viewer App\nExec=" + (g_root / "bin" / "fake-viewer").string() +
            " %f\nIcon=velkin-test-png\n");
  Program editor("fake-editor");
  Program viewer("fake-viewer");

  // The test makes all the windows itself and labels them with the process ids of the two helper
  // programs. That is how one connection can stand for several applications.
  XWindow beta = x.create({.net_name = "Beta doc", .pid = editor.pid});
  XWindow alpha = x.create({.net_name = "alpha notes", .pid = viewer.pid});
  // This window and the next three must stay out of the list: a dialog that belongs to another
  // window, a utility window, one that asks to skip the task bar, and one on another desktop.
  x.create({.net_name = "Dialog", .pid = editor.pid, .transient_for = beta});
  x.create({.net_name = "Palette", .pid = editor.pid, .type = "UTILITY"});
  x.create({.net_name = "Hidden from the task bar", .pid = editor.pid, .state = "SKIP_TASKBAR"});
  x.create({.net_name = "Elsewhere", .pid = editor.pid, .desktop = 1});
  // 0xFFFFFFFF is the window manager convention for a window on all desktops, so this one is
  // listed. Its old-style title is Latin-1, where the byte E9 is é, and must come out as UTF-8.
  x.create({.legacy_name = "Caf\xe9 everywhere", .pid = editor.pid, .desktop = 0xFFFFFFFFul});
  // A window without any title, which must not be listed either.
  x.create({.pid = editor.pid});
  XWindow own = x.create({.net_name = "Own window"});  // no pid property: the X resource extension tells
  // Nine windows are created above. Waiting until the manager knows them all means that a title
  // missing from the list was filtered out and not merely late.
  ASSERT_TRUE(eventually([&] { return x.root_list("_NET_CLIENT_LIST").size() >= 9; }));

  PlatformServices p = make_linux_platform();
  const std::string under = (g_root / "bin").string();
  // The texts read app id, app name, title. The result is expected in order of app and then title,
  // not in the order the windows were made.
  std::vector<std::string> want{"fake-editor|fake-editor|Beta doc", "fake-editor|fake-editor|Café everywhere",
                                "fake-viewer|Viewer App|alpha notes"};
  // Declared outside the lambda so that the failure message and the checks after it see the last
  // list that was fetched.
  std::vector<WindowInfo> windows;
  EXPECT_TRUE(eventually([&] {
    windows = p.lister->list_windows_with(false, false);
    return listed(windows, under) == want;
  })) << ::testing::PrintToString(listed(windows, under));
  for (const auto& w : windows) EXPECT_NE(w.title, "Own window");
  for (const auto& w : windows) {
    if (w.app_id == "fake-viewer") {
      EXPECT_EQ(w.app_path, viewer.path.string());
    }
  }

  // Activation is a request that the window manager carries out in its own time, so the foreground
  // has to be polled until the handle matches.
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
  // The window carries no pid property, so this id must have come from the X server's knowledge of
  // which client made it.
  EXPECT_EQ(front->pid, static_cast<uint32_t>(getpid()));
  auto self = p.foreground->describe_foreground(*front, false, false);
  ASSERT_TRUE(self);
  EXPECT_EQ(self->title, "Own window");

  auto idle = p.idle->idle_ms();
  ASSERT_TRUE(idle);
  // One day is 86,400,000 milliseconds. The bound is loose on purpose: an unsigned difference that
  // wrapped just below zero would be far above it.
  EXPECT_LT(*idle, 24u * 3600u * 1000u);
}

// The tracker's second: the idle time, then the foreground window, whose questions went out
// with the idle time's on the guess that the window in front stays. The first second a new
// window is in front already tells its own title and program; a new title, seconds of the
// idle time alone and a window that goes are seen as well.
TEST(LinuxDesktop, TheTrackersSecondTellsTheWindowNowInFront) {
  Display_ x;
  ASSERT_TRUE(x.d) << "no display";
  ASSERT_TRUE(eventually([&] { return !x.root_list("_NET_SUPPORTING_WM_CHECK").empty(); })) << "no window manager";
  Program editor("fake-editor");
  Program viewer("fake-viewer");
  XWindow one = x.create({.net_name = "One", .pid = editor.pid});
  XWindow two = x.create({.net_name = "Two", .pid = viewer.pid});
  PlatformServices p = make_linux_platform();
  // Keeps the tracker's order of calls. Asking for the foreground alone would miss the case where
  // idle_ms has already sent questions about the window in front.
  auto second = [&] {
    (void)p.idle->idle_ms();
    return p.foreground->foreground_window();
  };
  std::optional<ForegroundWindow> front;
  // Activates once and then repeats whole seconds. It stops at the first second that reports the
  // new window and leaves that very answer in front, so the title and pid checks that follow test
  // the first report, with no retry to hide a stale one.
  auto comes_to_front = [&](XWindow w) {
    x.activate(w);
    return eventually([&] {
      front = second();
      return front && front->handle == w;
    });
  };

  ASSERT_TRUE(comes_to_front(one));
  EXPECT_EQ(front->title, "One");
  EXPECT_EQ(front->pid, static_cast<uint32_t>(editor.pid));
  // The same window is still in front, so here the guess is right and its answer must be usable.
  front = second();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->title, "One");
  // The guess about the window stays right while its title changes, so an old title must not be
  // kept for good.
  x.set_net_name(one, "One, edited");
  EXPECT_TRUE(eventually([&] {
    front = second();
    return front && front->title == "One, edited";
  }));

  // Now the guess is wrong: the questions sent ahead were about One, and neither its title nor its
  // pid may appear under the handle of Two.
  ASSERT_TRUE(comes_to_front(two));
  EXPECT_EQ(front->title, "Two");
  EXPECT_EQ(front->pid, static_cast<uint32_t>(viewer.pid));
  // Three idle calls with no foreground question between them. Answers left over from them must
  // not confuse the next full second.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(p.idle->idle_ms());
  front = second();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->handle, two);
  EXPECT_EQ(front->title, "Two");

  XDestroyWindow(x.d, two);
  // Xlib buffers requests, and the loop below does not use this connection, so without the flush
  // the window might not be destroyed while the test waits.
  XFlush(x.d);
  // What comes to the front next is up to the window manager, so no window at all or any other
  // window is accepted.
  EXPECT_TRUE(eventually([&] {
    front = second();
    return !front || front->handle != two;
  }));
}

// The limit counts UTF-16 units although the text is UTF-8. The emoji takes four bytes and two
// units, so "a" plus the emoji needs 3 and is cut to "a" at 2. An é takes two bytes but one unit,
// so a limit of 1 keeps both of its bytes.
TEST(LinuxDesktop, TitlesCutToWholeCharacters) {
  EXPECT_EQ(linux_platform::cut_to_utf16_units("abc", 2), "ab");
  EXPECT_EQ(linux_platform::cut_to_utf16_units("a\xF0\x9F\x98\x80", 2), "a");  // a pair does not fit
  EXPECT_EQ(linux_platform::cut_to_utf16_units("a\xF0\x9F\x98\x80", 3), "a\xF0\x9F\x98\x80");
  EXPECT_EQ(linux_platform::cut_to_utf16_units("\xC3\xA9\xC3\xA9", 1), "\xC3\xA9");
}

// The text of an X property as Xlib's own client side writes it.
std::string compound_bytes(::Display* d, const std::string& utf8) {
  char* list[] = {const_cast<char*>(utf8.c_str())};
  XTextProperty p;
  // A negative result is a failure. A positive one counts characters that could not be converted
  // and still leaves a property to read and free.
  if (Xutf8TextListToTextProperty(d, list, 1, XCompoundTextStyle, &p) < 0) return {};
  std::string out(reinterpret_cast<const char*>(p.value), p.nitems);
  XFree(p.value);
  return out;
}

TEST(LinuxDesktop, StringPropertiesInLatin1OrUtf8) {
  // The choice between encodings is made for the whole string. In C3 A9 74 E9 the first two bytes
  // alone would be é in UTF-8, but the last byte is an unfinished sequence, so all four are read
  // as Latin-1 and the start becomes Ã©.
  struct Case {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"plain", "plain"},
      {"Caf\xE9", "Caf\xC3\xA9"},                  // Latin-1, as the rules have it
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},              // UTF-8 where Latin-1 belongs
      {"\xC3\xA9t\xE9", "\xC3\x83\xC2\xA9t\xC3\xA9"},  // not valid UTF-8 as a whole: Latin-1
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},  // an encoded surrogate is no UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(linux_platform::string_property_to_utf8(c.bytes), c.text) << c.bytes;
}

TEST(LinuxDesktop, LegacyTitlesInEveryEncoding) {
  // Xlib writes what it can in the registry's character sets, the rest as UTF-8.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied at once, because the next setlocale call may overwrite the string the pointer leads to.
  std::string saved = previous ? previous : "C";
  ASSERT_TRUE(std::setlocale(LC_ALL, "C.UTF-8"));
  Display_ x;
  ASSERT_TRUE(x.d) << "no display";
  ASSERT_TRUE(eventually([&] { return !x.root_list("_NET_SUPPORTING_WM_CHECK").empty(); })) << "no window manager";
  Program term("fake-term");
  const std::string japanese = "Notes \xE6\x97\xA5\xE6\x9C\xAC \xE2\x9C\x93";  // Notes 日本 ✓
  const std::string mixed =
      "Caf\xC3\xA9 \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xD0\x9F\xD1\x80\xD0\xB8 "
      "\xED\x95\x9C\xEA\xB5\xAD \xE4\xB8\xAD\xE6\x96\x87";  // Café Ωμέγα При 한국 中文
  // Round trip: Xlib writes the compound text and the platform code must read back the same UTF-8.
  for (const auto& text : {japanese, mixed}) {
    EXPECT_EQ(linux_platform::compound_text_to_utf8(compound_bytes(x.d, text)), text);
  }
  // None of these windows has a net_name, so their titles must come from the older property in its
  // different encodings.
  XWindow legacy = x.create({.text_name = japanese, .pid = term.pid});
  x.create({.text_name = mixed, .pid = term.pid});
  x.create({.utf8_legacy_name = "Typed \xE2\x9C\x93", .pid = term.pid});
  // UTF-8 in a STRING property, as xdotool set_window --name writes it.
  x.create({.legacy_name = "Stra\xC3\x9F" "e \xE2\x9C\x93", .pid = term.pid});
  // Restored before the platform is created, so the reading side works under the process's former
  // locale and not the one set for writing.
  std::setlocale(LC_ALL, saved.c_str());

  PlatformServices p = make_linux_platform();
  const std::string under = (g_root / "bin").string();
  // Expected in order of title. The literals are split after \x9F because the e that follows would
  // otherwise be read as another hex digit.
  std::vector<std::string> want{"fake-term|fake-term|" + mixed, "fake-term|fake-term|" + japanese,
                                "fake-term|fake-term|Stra\xC3\x9F" "e \xE2\x9C\x93",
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
  // The foreground query must decode old titles just as the list does.
  EXPECT_EQ(front->title, japanese);
}

TEST(LinuxDesktop, CompoundTextSetsAndSegments) {
  using linux_platform::compound_text_to_utf8;
  // Escapes choose a character set for the left or right half of the byte range. In the extended
  // segment the length bytes 80 8C mean 0 * 128 + 12, which covers ten letters of the set's name,
  // the 02 that ends it and one byte of text: A4, the euro sign in that set. Unknown sets and half
  // characters each give one replacement character.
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
  EXPECT_EQ(linux_platform::latin1_to_utf8("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
}

// A file manager on the session bus that publishes where its windows are, answering
// from a main loop of its own.
class FakeFileManager {
 public:
  // The thread starts in the body and not in the initializer list, because mutex_, ready_ and
  // started_ are declared after thread_ and must exist before run uses them. Returning only once
  // started_ is set means the name and the loop are ready for the caller.
  explicit FakeFileManager(std::map<std::string, std::vector<std::string>> windows) : windows_(std::move(windows)) {
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return started_; });
  }
  // Joining before the members go is essential, since the property handler reads windows_ through
  // a plain pointer to this object.
  ~FakeFileManager() {
    if (loop_) g_main_loop_quit(loop_);
    thread_.join();
  }
  // Empty when there was no session bus. It can be read without the lock because it is written
  // before started_ is set and not changed later.
  std::string bus_name() const { return name_; }

 private:
  void run() {
    // GDBus answers calls on the context that is the thread's default when the object is
    // registered. Pushing this one first makes the replies come from this thread, even while the
    // test's thread waits inside the lister.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    // A connection of its own, not the shared one of the process, gets its own unique name and can
    // be closed at the end without affecting other users of the bus.
    char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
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
      // The interface has a single readable property and no methods, so only the getter is filled
      // in. The plus sign turns the lambda into the plain function pointer that the C structure
      // needs.
      static const GDBusInterfaceVTable vtable = {
          nullptr,
          +[](GDBusConnection*, const char*, const char*, const char*, const char*, GError**, gpointer data) -> GVariant* {
            auto* self = static_cast<FakeFileManager*>(data);
            GVariantBuilder b;
            g_variant_builder_init(&b, G_VARIANT_TYPE("a{sas}"));
            for (const auto& [path, uris] : self->windows_) {
              GVariantBuilder list;
              g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
              for (const auto& u : uris) g_variant_builder_add(&list, "s", u.c_str());
              // Adding the pair also consumes the inner builder, so it needs no clearing and a
              // fresh one is made for the next window.
              g_variant_builder_add(&b, "{sas}", path.c_str(), &list);
            }
            return g_variant_builder_end(&b);
          },
          nullptr,
          {}};
      id = g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", info->interfaces[0], &vtable, this,
                                             nullptr, nullptr);
      g_dbus_node_info_unref(info);
      name_ = g_dbus_connection_get_unique_name(bus);
    }
    // Made even without a bus, so that construction and destruction take the same path and the
    // test can report the empty name.
    loop_ = g_main_loop_new(context, FALSE);
    {
      std::lock_guard lock(mutex_);
      started_ = true;
    }
    ready_.notify_all();
    g_main_loop_run(loop_);
    // The object is taken off the bus before the connection is closed, and the context is released
    // last because the loop and the connection were using it.
    if (id) g_dbus_connection_unregister_object(bus, id);
    if (bus) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::map<std::string, std::vector<std::string>> windows_;
  std::string name_;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool started_ = false;
};

TEST(LinuxDesktop, FileManagerWindowsItsBusNamesTheFoldersOf) {
  Display_ x;
  ASSERT_TRUE(x.d) << "no display";
  fs::path site = g_root / "fm" / "site";
  fs::path other = g_root / "fm" / "other";
  fs::create_directories(site);
  fs::create_directories(other);
  // Two windows are published, and only the first belongs to the window made below. The folder of
  // the second must not be mixed in.
  FakeFileManager files({{"/org/gnome/Nautilus/window/1", {"file://" + site.string(), "file://" + other.string()}},
                         {"/org/gnome/Nautilus/window/2", {"file:///elsewhere"}}});
  ASSERT_FALSE(files.bus_name().empty()) << "no session bus";
  Program nautilus("nautilus");
  // The title "site" holds no path. The bus name and the object path on the window are what link
  // it to the published folders.
  x.create({.net_name = "site", .pid = nautilus.pid, .gtk_bus_name = files.bus_name(),
            .gtk_window_path = "/org/gnome/Nautilus/window/1"});
  auto p = make_linux_platform();
  std::optional<WindowInfo> found;
  EXPECT_TRUE(eventually([&] {
    for (auto& w : p.lister->list_windows_with(true, false)) {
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
  // A guess is not enough to call a folder open, so the matching folder gives Unknown. A folder
  // that is neither the value nor an alternative gives NotOpen.
  OpenContext context{{*found}, {}, {}};
  EXPECT_EQ(check_open(item, context, PathStyle::Posix), OpenState::Unknown);
  item.target = (g_root / "fm" / "third").string();
  EXPECT_EQ(check_open(item, context, PathStyle::Posix), OpenState::NotOpen);
}

TEST(LinuxDesktop, FileManagerWindowsThatShowTheFullPath) {
  Display_ x;
  ASSERT_TRUE(x.d) << "no display";
  fs::path site = g_root / "site";
  fs::create_directories(site);
  Program files("nemo");
  // No bus name here, so the full path in the title is the one hint to the folder, and it too
  // counts as a guess.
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
  EXPECT_EQ(found->detected->confidence, DetectedTarget::Confidence::Guess);
}

}  // namespace
}  // namespace velkin
