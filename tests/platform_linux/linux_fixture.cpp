#include "linux_fixture.h"

namespace velkin::linux_test {

fs::path g_root;

namespace {

// Everything the services read from the environment points into one temporary folder.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/velkin-linux-XXXXXX";
    g_root = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", (g_root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_root / "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", "/usr/share", 1);
    setenv("SHELL", "/bin/true", 1);  // the console's interactive shell ends at once
    setenv("TERMINAL", VELKIN_FAKE_TERMINAL, 1);
    setenv("FAKE_TERMINAL_LOG", (g_root / "terminal.log").c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    unsetenv("LANG");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("XDG_CURRENT_DESKTOP");
    // GIO reads the handlers and their entries once and sees later changes only from a
    // main loop: every entry it is asked about is written before the first test.
    fs::path opener = g_root / "bin" / "fake-open";
    write(opener, "#!/bin/sh\nmarker=\"$1.opened\"\nprintf '%s\\n' \"$@\" > \"$marker\"\n"
                  "s0=$(readlink /proc/$$/fd/0); s1=$(readlink /proc/$$/fd/1); s2=$(readlink /proc/$$/fd/2)\n"
                  "printf '%s\\n' \"$s0\" \"$s1\" \"$s2\" > \"$1.streams\"\nenv > \"$1.env\"\n", true);
    write(g_root / "data" / "applications" / "fake-open.desktop",
          "[Desktop Entry]\nType=Application\nName=Fake Open\nExec=" + opener.string() +
              " %f\nMimeType=text/plain;\nNoDisplay=true\n");
    write(g_root / "data" / "applications" / "fake-files.desktop",
          "[Desktop Entry]\nType=Application\nName=Fake Files\nExec=" + opener.string() +
              " %U\nMimeType=inode/directory;\nNoDisplay=true\n");
    write(g_root / "config" / "mimeapps.list",
          "[Default Applications]\ntext/plain=fake-open.desktop\ninode/directory=fake-files.desktop\n");
  }
  void TearDown() override { fs::remove_all(g_root); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace
}  // namespace velkin::linux_test
