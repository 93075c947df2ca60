/*
 * Checks which shortcut entries become installed applications under the Windows and the POSIX
 * rules, and how the list is written as JSON. Each rule test makes small files in a temporary
 * folder, passes entries that point at them to installed_apps_from and compares the surviving
 * names and file names in order. Both path styles are given explicitly, so the Windows rules can
 * be tested on another system.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/installed_apps.h"
#include "support/test_app.h"

namespace velkin {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The permissions replace the file's mode, so passing false leaves a file that exists but can't be
// executed, which is what the Linux rules need to tell apart.
std::string make_file(const fs::path& p, bool executable = true) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
  fs::permissions(p, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  return p.string();
}

// Keeps only the file name of each path, since the temporary folder is not known when the expected
// list is written.
std::vector<std::string> listed(const std::vector<InstalledApp>& apps) {
  std::vector<std::string> out;
  for (const auto& a : apps) out.push_back(a.name + " = " + fs::path(a.app_path).filename().string());
  return out;
}

// The Windows rules run on this machine's files: the paths are only tested as text and
// for existence.
TEST(InstalledApps, WindowsRules) {
  TempDir d;
  auto p = [&](const char* name) { return make_file(d.path() / name); };
  std::vector<AppEntry> entries = {
      {"beta", p("beta.exe")},
      {"Alpha", p("Alpha.EXE")},
      {"alpha", p("alpha2.exe")},
      {"Windows PowerShell", p("powershell.exe")},
      {"Run script", p("wscript.exe")},
      {"Uninstall App", p("app.exe")},
      {"Setup", p("unins000.exe")},
      {"Remover", p("my-uninstaller.exe")},
      {"Readme", p("readme.txt")},
      {"Store app", "Microsoft.App_8wekyb3d8bbwe!App"},
      {std::nullopt, p("nameless.exe")},
      {"Folder", d.path().string()},
      {"Beta again", (d.path() / "BETA.exe").string()},  // no such file on a case-sensitive disk
  };
  // A second shortcut to Alpha.EXE, written another way.
  std::string alpha = (d.path() / "Alpha.EXE").string();
  std::string other_way = alpha;
  for (auto& c : other_way) if (c == '/') c = '\\';
  entries.push_back({"Alpha copy", alpha + "/"});
  auto apps = installed_apps_from(entries, PathStyle::Windows);
  // Fourteen entries come down to four. The order ignores letter case: by plain bytes \"Windows
  // PowerShell\" would come before \"alpha\". Names that differ only in case both stay when their
  // files differ.
  EXPECT_EQ(listed(apps), (std::vector<std::string>{"Alpha = Alpha.EXE", "alpha = alpha2.exe", "beta = beta.exe",
                                                     "Windows PowerShell = powershell.exe"}));
  EXPECT_EQ(apps[0].app_path, alpha);  // letter case kept
}

#ifndef _WIN32
// Execute permissions and POSIX paths: the Linux build only.
TEST(InstalledApps, LinuxRules) {
  TempDir d;
  std::vector<AppEntry> entries = {
      {"Text Editor", make_file(d.path() / "gedit")},
      {"Notes", make_file(d.path() / "notes", false)},  // not executable
      {"Run it", make_file(d.path() / "sh")},
      {"Bash", make_file(d.path() / "bash")},
      {"Python3 console", make_file(d.path() / "python3")},
      {"Python 3", (d.path() / "python3").string()},
      {"Editor again", (d.path() / "gedit").string()},
      {"Other editor", (d.path() / "./gedit").string()},
  };
  // Of entries with the same path the first given wins, not the first by name: \"Python3 console\"
  // stays although \"Python 3\" sorts before it. Paths are compared as written, so the one with ./
  // in it counts as another application.
  EXPECT_EQ(listed(installed_apps_from(entries, PathStyle::Posix)),
            (std::vector<std::string>{"Bash = bash", "Other editor = gedit", "Python3 console = python3",
                                      "Text Editor = gedit"}));
}
#endif

TEST(InstalledApps, JsonKeepsTheOrderOfItsKeys) {
  Json j = installed_apps_json({{"A", "/a"}});
  // Compared as text because the order is the point: sorted keys would put app_path before name.
  EXPECT_EQ(dump_json(j), R"([{"name":"A","app_path":"/a"}])");
}

}  // namespace
}  // namespace velkin
