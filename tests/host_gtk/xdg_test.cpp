#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/gtk/tray.h"
#include "platform/linux/xdg.h"
#include "support/test_app.h"

using namespace velkin;
using velkin::testing::TempDir;

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(Xdg, BaseDirectoriesFollowTheEnvironmentAndIgnoreRelativeValues) {
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv data("XDG_DATA_HOME", "/tmp/xdg-data");
    ScopedEnv config("XDG_CONFIG_HOME", "/tmp/xdg-config");
    EXPECT_EQ(*xdg_data_home(), "/tmp/xdg-data");
    EXPECT_EQ(*xdg_config_home(), "/tmp/xdg-config");
  }
  for (const char* v : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    ScopedEnv data("XDG_DATA_HOME", v);
    ScopedEnv config("XDG_CONFIG_HOME", v);
    EXPECT_EQ(*xdg_data_home(), "/home/someone/.local/share");
    EXPECT_EQ(*xdg_config_home(), "/home/someone/.config");
  }
}

TEST(Xdg, ExecValueQuotesThePathAndEscapesWhatTheRulesReserve) {
  struct Case {
    std::string path;
    std::string exec;
  };
  const Case cases[] = {
      {"/usr/bin/velkin", R"("/usr/bin/velkin")"},
      {"/opt/My Apps/velkin", R"("/opt/My Apps/velkin")"},
      // Inside the quotes: \" \` \$ \\ ; then the string escaping doubles each backslash.
      {"/o/a\"b", R"("/o/a\\"b")"},
      {"/o/a`b", R"("/o/a\\`b")"},
      {"/o/$HOME", R"("/o/\\$HOME")"},
      {"/o/a\\b", R"("/o/a\\\\b")"},
      {"/o/100%", R"("/o/100%%")"},
      {"/o/semi;colon&amp", R"("/o/semi;colon&amp")"},
  };
  for (const auto& c : cases) {
    auto r = desktop_exec_value(c.path);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(*r, c.exec) << c.path;
  }
  EXPECT_FALSE(desktop_exec_value("relative/velkin"));
  EXPECT_FALSE(desktop_exec_value("/o/line\nbreak"));
  EXPECT_FALSE(desktop_exec_value("/o/tab\there"));
}

TEST(Xdg, AutostartEntryIsWrittenReadAndRemoved) {
  TempDir dir;
  ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
  XdgAutostart login("velkin", "Velkin", "Velkin: start work, resume where you left off", "/opt/Velkin App/velkin");
  auto path = dir.path() / "autostart" / "velkin.desktop";

  EXPECT_FALSE(*login.is_enabled());
  ASSERT_TRUE(login.set_enabled(true));
  EXPECT_TRUE(*login.is_enabled());
  std::string text = read_text(path);
  EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(text.find("\nName=Velkin\n"), std::string::npos);
  EXPECT_NE(text.find("\nExec=\"/opt/Velkin App/velkin\"\n"), std::string::npos);
  EXPECT_NE(text.find("\nTryExec=/opt/Velkin App/velkin\n"), std::string::npos);
  // Written again over itself, nothing is left beside it.
  ASSERT_TRUE(login.set_enabled(true));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);

  ASSERT_TRUE(login.set_enabled(false));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(*login.is_enabled());
  // Like a registry value, an entry that is not there cannot be removed.
  auto again = login.set_enabled(false);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), path.string() + ": No such file or directory");
}

TEST(Xdg, AnInstalledProgramStartsAtLoginByItsInstalledPath) {
  TempDir dir;
  const auto prefix = dir.path() / "usr";
  std::filesystem::create_directories(prefix / "bin");
  std::filesystem::create_directories(prefix / "share" / "applications");
  std::ofstream(prefix / "share" / "applications" / "com.velkin.desktop.desktop") << "[Desktop Entry]\n";
  // A build tree: the program beside its build files, no menu entry above it.
  std::filesystem::create_directories(dir.path() / "build");
  const std::string installed = (prefix / "bin" / "velkin").string();
  const std::string built = (dir.path() / "build" / "velkin").string();

  const std::pair<std::string, std::string> cases[] = {
      {installed, installed},
      // A package upgrade replaced the file the running process was started from.
      {installed + " (deleted)", installed},
      {built, built},
      {built + " (deleted)", built + " (deleted)"},
      // A bin folder whose prefix holds no entry of this program.
      {(dir.path() / "bin" / "velkin").string(), (dir.path() / "bin" / "velkin").string()},
  };
  for (const auto& [executable, program] : cases) {
    EXPECT_EQ(login_program(executable, "com.velkin.desktop"), program) << executable;
  }
  // Another program's entry does not make this one installed.
  EXPECT_EQ(login_program(installed + " (deleted)", "org.other.app"), installed + " (deleted)");
  EXPECT_EQ(login_program(installed + " (deleted)", ""), installed + " (deleted)");
}

// A session skips an autostart entry whose TryExec program is not there, so the entry
// names the program it starts there too: once the program is uninstalled, it is no longer
// started at login. Read back as the desktop reads the entry's strings.
TEST(Xdg, AutostartEntryNamesItsProgramAsTryExec) {
  TempDir dir;
  ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
  const auto entry = dir.path() / "autostart" / "velkin.desktop";
  // Paths with the characters the entry's strings and the Exec rules treat specially.
  for (const char* program : {"/usr/bin/velkin", "/opt/My Apps/velkin", "/o/back\\slash", "/o/100%", "/o/$HOME",
                              "/o/quote\"d", "/o/semi;colon", "/o/tab\\t"}) {
    SCOPED_TRACE(program);
    XdgAutostart login("velkin", "Velkin", "d", program);
    ASSERT_TRUE(login.set_enabled(true));
    GKeyFile* keys = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(keys, entry.c_str(), G_KEY_FILE_NONE, nullptr)) << read_text(entry);
    char* try_exec = g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, nullptr);
    EXPECT_STREQ(try_exec, program) << read_text(entry);
    g_free(try_exec);
    g_key_file_free(keys);
    ASSERT_TRUE(login.set_enabled(false));
  }
}

TEST(Xdg, AnEntryTheDesktopSwitchedOffCountsAsOff) {
  TempDir dir;
  ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
  XdgAutostart login("velkin", "Velkin", "d", "/usr/bin/velkin");
  std::filesystem::create_directories(dir.path() / "autostart");
  auto write = [&](const std::string& text) { std::ofstream(dir.path() / "autostart" / "velkin.desktop") << text; };

  const std::pair<const char*, bool> cases[] = {
      {"[Desktop Entry]\nType=Application\nExec=/usr/bin/velkin\n", true},
      {"[Desktop Entry]\nType=Application\nExec=/usr/bin/velkin\nHidden=true\n", false},
      {"[Desktop Entry]\nType=Application\nExec=/usr/bin/velkin\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nExec=/usr/bin/velkin\nHidden=false\nX-GNOME-Autostart-enabled=true\n", true},
      // Only the main group counts.
      {"[Desktop Entry]\nType=Application\nExec=/usr/bin/velkin\n[Desktop Action x]\nHidden=true\n", true},
      // Not an entry that starts anything: no registration.
      {"[Desktop Entry]\nType=Application\nName=Velkin\n", false},
      {"[Desktop Entry]\nExec=\n", false},
      {"[Other]\nExec=/usr/bin/velkin\n", false},
      {"\x89PNG\r\n\x1a\n", false},
      {"", false},
  };
  for (auto [text, on] : cases) {
    write(text);
    auto r = login.is_enabled();
    ASSERT_TRUE(r) << text;
    EXPECT_EQ(*r, on) << text;
  }
  // Switching on again rewrites the entry as on.
  write("[Desktop Entry]\nHidden=true\n");
  ASSERT_TRUE(login.set_enabled(true));
  EXPECT_TRUE(*login.is_enabled());
  // A folder in the entry's place is no registration either.
  std::filesystem::remove(dir.path() / "autostart" / "velkin.desktop");
  std::filesystem::create_directory(dir.path() / "autostart" / "velkin.desktop");
  EXPECT_FALSE(*login.is_enabled());
}

TEST(Xdg, AnAutostartFolderThatCannotBeLookedIntoIsAnError) {
  TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  ScopedEnv config("XDG_CONFIG_HOME", (dir.path() / "file").c_str());
  XdgAutostart login("velkin", "Velkin", "d", "/usr/bin/velkin");
  auto r = login.is_enabled();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), (dir.path() / "file" / "autostart" / "velkin.desktop").string() + ": Not a directory");
}

TEST(Xdg, AnUnwritableFolderIsAnError) {
  TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  ScopedEnv config("XDG_CONFIG_HOME", (dir.path() / "file").c_str());
  XdgAutostart login("velkin", "Velkin", "d", "/usr/bin/velkin");
  EXPECT_FALSE(login.set_enabled(true));
}

TEST(TrayText, WindowsMenuEscapesBecomePlainText) {
  const std::pair<const char*, const char*> cases[] = {
      {"No active session", "No active session"},
      {"Write &&test", "Write &test"},
      {"R&&D &&&& more", "R&D && more"},
      {"&Open", "Open"},
      {"trailing &", "trailing "},
  };
  for (auto [in, out] : cases) EXPECT_EQ(gtk::menu_label_text(in), out) << in;
}
