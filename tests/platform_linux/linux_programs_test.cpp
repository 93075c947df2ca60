// The installed programs: their entries, their icons from a theme folder made here, the
// names the desktop gives them, processes named by their script.

#include "linux_fixture.h"

namespace velkin {
namespace {

using namespace linux_test;
using testing::effect_text;
using testing::launch_item;

// Programs of the machine may be listed next to the two made here, so the test keeps what lies
// under g_root. Theme and entries are on disk before make_linux_platform runs, so they are
// complete whenever the platform reads them.
TEST(LinuxApps, EntriesAndThemeIcons) {
  fs::path icons = g_root / "data" / "icons" / "hicolor";
  write(icons / "index.theme",
        "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps,scalable/apps\n[48x48/apps]\nSize=48\nType=Threshold\n"
        "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n");
  // The image is 48 pixels wide while 32 are expected back, so the answer must be scaled. One
  // solid colour survives scaling, which lets the test compare exact bytes.
  IconImage red{48, 48, {}};
  for (int i = 0; i < 48 * 48; ++i) red.rgba.insert(red.rgba.end(), {255, 0, 0, 255});
  auto png = encode_png(red);
  write(icons / "48x48" / "apps" / "velkin-test-png.png", std::string(png.begin(), png.end()));
  write(icons / "scalable" / "apps" / "velkin-test-svg.svg",
        "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><rect width='16' height='16' "
        "fill='#0000ff'/></svg>");
  // Exec wraps this path in quotes and adds %U, yet the list below must show vector-tool as the
  // bare file name, so both have to be taken off.
  fs::path tool = g_root / "bin" / "vector-tool";
  write(tool, "#!/bin/sh\n", true);
  write(
      g_root / "data" / "applications" / "vector.desktop",
      "[Desktop Entry]\nType=Application\nName=Vector Tool\nExec=\"" + tool.string() + "\" %U\nIcon=velkin-test-svg\n");
  write(g_root / "data" / "applications" / "viewer.desktop",
        "[Desktop Entry]\nType=Application\nName=Viewer App\nExec=" + (g_root / "bin" / "fake-viewer").string() +
            " %f\nIcon=velkin-test-png\n");
  Program viewer("fake-viewer");

  auto p = make_linux_platform();
  auto apps = installed_apps_from(p.apps->app_entries());
  std::vector<std::string> ours;
  for (const auto& a : apps) {
    if (a.app_path.rfind(g_root.string(), 0) == 0)
      ours.push_back(a.name + " " + fs::path(a.app_path).filename().string());
  }
  EXPECT_EQ(ours, (std::vector<std::string>{"Vector Tool vector-tool", "Viewer App fake-viewer"}));

  auto raster = p.apps->icon_image(viewer.path.string());
  ASSERT_TRUE(raster);
  EXPECT_EQ(raster->width, 32u);
  EXPECT_EQ(raster->height, 32u);
  EXPECT_EQ(std::vector<uint8_t>(raster->rgba.begin(), raster->rgba.begin() + 4),
            (std::vector<uint8_t>{255, 0, 0, 255}));
  auto vector = p.apps->icon_image(tool.string());
  ASSERT_TRUE(vector);
  EXPECT_EQ(vector->width, 32u);
  // Row 16, column 16 of an image 32 pixels wide with four bytes a pixel: (16 * 32 + 16) * 4 =
  // 2112. The rectangle fills the drawing, so its blue must be there.
  size_t middle = (16 * 32 + 16) * 4;
  EXPECT_EQ(std::vector<uint8_t>(vector->rgba.begin() + middle, vector->rgba.begin() + middle + 4),
            (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_FALSE(p.apps->icon_image((g_root / "bin" / "no-icon-anywhere").string()));

  IconCache cache;
  auto address = app_icon_value(*p.apps, cache, tool.string());
  ASSERT_TRUE(address && *address);
  EXPECT_EQ(address->value().rfind("data:image/png;base64,", 0), 0u);
}

TEST(LinuxApps, TheDesktopNamesProgramsAndTheFolderOpener) {
  fs::path xt = g_root / "bin" / "fake-xterm";
  write(xt, "#!/bin/sh\n", true);
  write(g_root / "data" / "applications" / "fake-xterm.desktop",
        "[Desktop Entry]\nType=Application\nName=XTerm\nExec=" + xt.string() + "\n");
  auto p = make_linux_platform();
  ASSERT_TRUE(p.names);
  EXPECT_EQ(p.names->app_name(xt.string()), "XTerm");
  EXPECT_EQ(p.names->app_name((g_root / "bin" / "no-entry").string()), std::nullopt);
  EXPECT_EQ(p.names->folder_opener_name(), "Fake Files");

  Item app;
  app.kind = "open";
  app.app_path = xt.string();
  EXPECT_EQ(item_name(app, PathStyle::Posix, p.names.get()), "XTerm");
  Item folder;
  folder.kind = "open";
  folder.target_kind = "folder";
  folder.target = "/tmp";
  // The target /tmp is cut to its last part, and \xC2\xB7 is the middle dot in UTF-8. The space
  // after it ends the hex escape, which would otherwise take in following hex digits.
  EXPECT_EQ(item_name(folder, PathStyle::Posix, p.names.get()), "Fake Files \xC2\xB7 tmp");
}

TEST(LinuxProcesses, ScriptsAreNamedByTheirScript) {
  Display_ x;
  ASSERT_TRUE(x.d) << "no display";
  fs::path script = g_root / "bin" / "plan-tool";
  write(script, "#!/bin/sh\nsleep 60\n", true);
  // Until exec succeeds the child is a copy of the test program. If exec fails, _exit ends the
  // child at once, without the parent's exit handlers or a second run of the remaining tests.
  pid_t pid = fork();
  if (pid == 0) {
    execl(script.c_str(), "plan-tool", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The kernel starts a #! file through its interpreter, so the running program is the shell and
  // the script is one of its arguments. The name has to come from there, and polling covers the
  // time before exec is done.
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
    return std::find(l.begin(), l.end(), "plan-tool|plan-tool|Plan board") != l.end();
  })) << ::testing::PrintToString(listed(windows, under));

  // The app item that points at the script is seen running, so it is not started again.
  Item item;
  item.id = "S";
  item.kind = "open";
  item.match_app = "plan-tool";
  // The other two parts of the context are empty, so the running process name is what makes this
  // item Open.
  OpenContext context{{}, p.launcher->running_process_names(), {}};
  EXPECT_EQ(check_open(item, context, PathStyle::Posix), OpenState::Open);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);

  using linux_platform::script_of;
  // x.py really exists, so the sh -c case yields nothing because of -c and not for want of a file;
  // rel/missing.sh covers the absent file. In the first case -u is skipped, rel/x.py is joined to
  // cwd, and data after it is ignored.
  fs::create_directories(g_root / "work" / "rel");
  write(g_root / "work" / "rel" / "x.py", "");
  const std::string cwd = (g_root / "work").string();
  const std::string x_py = (g_root / "work" / "rel" / "x.py").string();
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

}  // namespace
}  // namespace velkin
