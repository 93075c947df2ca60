// What the program sets for GTK's and the engine's start is gone again once the windows exist,
// so the programs it starts later do not inherit it.

#include <gtest/gtest.h>

#include <glib.h>

#include <fstream>

#include "host/gtk/startup_env.h"
#include "support/temp_dir.h"

using namespace velkin::gtk;

TEST(StartupEnvironment, SetsOnlyWhatIsUnsetAndTakesItBack) {
  const char* kOwn = "GDK_GL";
  const char* kDevice = "WEBKIT_WEB_RENDER_DEVICE_FILE";
  g_unsetenv(kOwn);
  // One the user set stays as the user set it, after the start as well.
  g_setenv(kDevice, "/dev/dri/renderD129", TRUE);
  {
    StartupEnvironment env;
    EXPECT_STREQ(g_getenv(kOwn), "disable");
    EXPECT_STREQ(g_getenv(kDevice), "/dev/dri/renderD129");
    env.restore();
    EXPECT_EQ(g_getenv(kOwn), nullptr);
    EXPECT_STREQ(g_getenv(kDevice), "/dev/dri/renderD129");
    env.restore();  // a second time changes nothing
    EXPECT_STREQ(g_getenv(kDevice), "/dev/dri/renderD129");
  }
  g_unsetenv(kDevice);
  {
    StartupEnvironment env;
    EXPECT_NE(g_getenv(kDevice), nullptr);
  }
  // Also taken back when the program ends before the windows were built.
  EXPECT_EQ(g_getenv(kOwn), nullptr);
  EXPECT_EQ(g_getenv(kDevice), nullptr);
}

TEST(StartupEnvironment, NamesTheFirstRenderNodeOrNone) {
  velkin::testing::TempDir dir;
  const std::string base = dir.path().string();
  EXPECT_EQ(first_render_node(base), base + "/none");
  EXPECT_EQ(first_render_node(base + "/missing"), base + "/missing/none");
  for (const char* name : {"card0", "renderD129", "renderD128", "by-path"}) std::ofstream(dir.path() / name).put('x');
  EXPECT_EQ(first_render_node(base), base + "/renderD128");
}
