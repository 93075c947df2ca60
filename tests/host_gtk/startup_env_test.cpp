// What the program sets for GTK's start is gone again once the windows exist, so the programs
// it starts later do not inherit it.

#include <gtest/gtest.h>

#include <glib.h>

#include "host/gtk/startup_env.h"

using namespace velkin::gtk;

TEST(StartupEnvironment, SetsOnlyWhatIsUnsetAndTakesItBack) {
  const char* kOwn = "GDK_GL";
  // One the user set stays as the user set it, after the start as well.
  g_setenv(kOwn, "always", TRUE);
  {
    StartupEnvironment env;
    EXPECT_STREQ(g_getenv(kOwn), "always");
    env.restore();
    EXPECT_STREQ(g_getenv(kOwn), "always");
  }
  g_unsetenv(kOwn);
  {
    StartupEnvironment env;
    EXPECT_STREQ(g_getenv(kOwn), "disable");
    env.restore();
    EXPECT_EQ(g_getenv(kOwn), nullptr);
    g_setenv(kOwn, "always", TRUE);
    env.restore();  // a second time changes nothing
    EXPECT_STREQ(g_getenv(kOwn), "always");
    g_unsetenv(kOwn);
  }
  {
    StartupEnvironment env;
  }
  // Also taken back when the program ends before the windows were built.
  EXPECT_EQ(g_getenv(kOwn), nullptr);
}

// GTK reads GDK_GL as a list of flags; only "always" has it draw every window with GL.
TEST(StartupEnvironment, TellsWhenGtkDrawsEveryWindowWithGl) {
  const struct {
    const char* value;
    bool always;
  } cases[] = {
      {nullptr, false},      {"", false},       {"disable", false},        {"gles", false},
      {"always", true},      {"ALWAYS", true},  {"gles,always", true},     {"legacy:always", true},
      {"alwaysx", false},    {"all", true},
  };
  for (const auto& c : cases) {
    if (c.value) {
      g_setenv("GDK_GL", c.value, TRUE);
    } else {
      g_unsetenv("GDK_GL");
    }
    EXPECT_EQ(gtk_draws_every_window_with_gl(), c.always) << (c.value ? c.value : "(unset)");
  }
  g_unsetenv("GDK_GL");
}
