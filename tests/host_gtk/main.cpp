#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

// Whether GTK found a display; the tests of real windows skip without one.
bool g_have_display = false;

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gdk_set_allowed_backends("x11");
  g_have_display = gtk_init_check(&argc, &argv);
  if (!g_have_display) std::fprintf(stderr, "velkin_gtk_tests: no display; the window tests are skipped\n");
  return RUN_ALL_TESTS();
}
