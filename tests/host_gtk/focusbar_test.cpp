// The focus bar on a real desktop: shown where it belongs when a session opens, kept on
// top, sized to its page, dragged by the user and remembered, hidden when the session
// ends. Runs under Xvfb with openbox; run again with GDK_SCALE=2 for physical pixels.

#include <gtest/gtest.h>

#include <cstdlib>

#include "host_gtk/desktop.h"
#include "host_gtk/x_input.h"
#include "shell/shell.h"

using namespace velkin;
using namespace velkin::gtk;
using namespace velkin::gtk_test;

namespace {

class FocusBar : public DesktopSuite<FocusBar> {
 protected:

  std::shared_ptr<GtkAppWindow> bar() { return d().host().app_window("focusbar"); }
  GdkWindow* bar_gdk() { return gtk_widget_get_window(GTK_WIDGET(bar()->gtk_window())); }
  int scale() { return gdk_window_get_scale_factor(bar_gdk()); }
  // The bar's frame as the X server has it now, physical pixels.
  Rect frame() {
    GdkRectangle r;
    gdk_window_get_frame_extents(bar_gdk(), &r);
    int s = scale();
    return Rect{r.x * s, r.y * s, static_cast<uint32_t>(r.width * s), static_cast<uint32_t>(r.height * s)};
  }
  bool viewable() { return gdk_window_is_viewable(bar_gdk()); }
  Rect work_area() { return d().host().monitors().front().work_area; }
  Json call(const char* label, const std::string& name, Json args = Json::object()) {
    Json r = page_call(d().view(label), {{"invoke", name}, {"args", std::move(args)}});
    EXPECT_EQ(r["ok"], true) << name << " " << r.dump();
    return r["value"];
  }
  Json stored_position() { return call("main", "settings_get")["window.focusbar_position"]; }
};

bool on_top_of_stack(GdkWindow* w) {
  GList* stack = gdk_screen_get_window_stack(gdk_screen_get_default());
  bool top = stack && g_list_last(stack)->data == w;
  g_list_free_full(stack, g_object_unref);
  return top;
}

std::string text(const Rect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

}  // namespace

TEST_F(FocusBar, FollowsTheSessionInItsPlaceOnTopAndRemembersWhereTheUserPutsIt) {
  const int s = scale();
  const Rect wa = work_area();
  ASSERT_FALSE(viewable());

  // A session opens: the bar shows in the bottom-right corner of the first work area.
  Json task = call("main", "task_create", {{"input", {{"title", "Write"}}}});
  call("main", "session_start", {{"taskId", task["id"]}, {"mode", "open"}, {"targetMinutes", nullptr}});
  ASSERT_TRUE(pump_until([&] { return viewable(); }, 5000));
  // The page reports its own content height once it is drawn, which may come before or
  // after the first placement: the bar is placed for the height it had then and grows
  // in place when it still fits.
  auto page_height = [&] {
    return static_cast<uint32_t>(*d().host().state().get<Shell>()->focusbar_height.lock() * s);
  };
  auto settled = [&] { return frame().height == page_height(); };
  ASSERT_TRUE(pump_until(settled, 5000)) << text(frame());
  pump_for(500);
  ASSERT_TRUE(pump_until(settled, 5000)) << text(frame());
  const int32_t bottom = wa.y + static_cast<int32_t>(wa.height);
  const Rect corner = frame();
  EXPECT_EQ(corner.x, wa.x + static_cast<int32_t>(wa.width) - 320 * s - 16) << text(corner);
  EXPECT_EQ(corner.width, static_cast<uint32_t>(320 * s));
  EXPECT_TRUE(corner.y == bottom - 72 * s - 16 || corner.y == bottom - static_cast<int32_t>(corner.height) - 16)
      << text(corner);
  // Above the other windows, in their keep-above band.
  EXPECT_TRUE(gdk_window_get_state(bar_gdk()) & GDK_WINDOW_STATE_ABOVE);
  GList* stack = gdk_screen_get_window_stack(gdk_screen_get_default());
  ASSERT_TRUE(stack);
  EXPECT_EQ(g_list_last(stack)->data, bar_gdk());
  g_list_free_full(stack, g_object_unref);
  // On top already, a layout leaves its place in the stack alone: a restack has the window
  // manager send it configure events.
  int configured = 0;
  gboolean (*count)(int*) = [](int* n) {
    ++*n;
    return FALSE;
  };
  gulong counting = g_signal_connect_swapped(bar()->gtk_window(), "configure-event", G_CALLBACK(count), &configured);
  pump_for(1100);  // past the quiet time after the bar's last move
  configured = 0;
  ASSERT_TRUE(layout_focusbar(d().host(), true));
  pump_for(500);
  EXPECT_EQ(configured, 0);
  EXPECT_TRUE(on_top_of_stack(bar_gdk()));
  g_signal_handler_disconnect(bar()->gtk_window(), counting);
  // Another program's keep-above window comes up over it and takes the focus; the
  // next layout puts the bar back on top and leaves the focus with that window.
  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_keep_above(GTK_WINDOW(other), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(other), 400, 300);
  gtk_window_move(GTK_WINDOW(other), (corner.x - 100) / s, (corner.y - 100) / s);
  gtk_widget_show(other);
  ASSERT_TRUE(pump_until(
      [&] { return gtk_window_is_active(GTK_WINDOW(other)) && on_top_of_stack(gtk_widget_get_window(other)); }, 5000));
  pump_for(1100);  // past the quiet time that the bar's own appearance began
  ASSERT_TRUE(layout_focusbar(d().host(), true));
  EXPECT_TRUE(pump_until([&] { return on_top_of_stack(bar_gdk()); }, 3000));
  pump_for(200);
  EXPECT_TRUE(gtk_window_is_active(GTK_WINDOW(other)));
  EXPECT_FALSE(gtk_window_is_active(bar()->gtk_window()));
  gtk_widget_destroy(other);

  // The page asks for a taller bar: the bar grows and stays inside the work area.
  EXPECT_TRUE(call("focusbar", "focusbar_resize", {{"height", 130.01}}).is_null());
  const Rect taller{corner.x, wa.y + static_cast<int32_t>(wa.height) - 131 * s, static_cast<uint32_t>(320 * s),
                    static_cast<uint32_t>(131 * s)};
  EXPECT_TRUE(pump_until([&] { return frame() == taller; }, 5000)) << text(frame()) << " want " << text(taller);

  // A click that is over before the page asks for the drag moves nothing.
  const Rect from = frame();
  auto handle = *bar()->native_handle();
  fake_pointer_move(from.x + 10 * s, from.y + 10 * s);
  pump_for(50);
  EXPECT_EQ(page_call(d().view("focusbar"), {{"shell", "start_dragging"}})["ok"], true);
  EXPECT_FALSE(*d().host().native_window_moving(handle));
  fake_pointer_move(from.x - 100 * s, from.y - 50 * s);
  pump_for(300);
  EXPECT_EQ(frame(), from);

  // The user drags it from its page.
  // GTK places windows in whole logical pixels: the pointer stays on that grid too.
  int px = from.x + 100 * s;
  int py = from.y + 20 * s;
  fake_pointer_move(px, py);
  pump_for(100);
  fake_primary_button(true);
  pump_for(100);
  Json started = page_call(d().view("focusbar"), {{"shell", "start_dragging"}});
  ASSERT_EQ(started["ok"], true) << started.dump();
  EXPECT_TRUE(*d().host().native_window_moving(handle));
  for (int i = 1; i <= 10; ++i) {
    fake_pointer_move(px - 30 * i, py - 20 * i);
    pump_for(40);
  }
  const Rect dropped{from.x - 300, from.y - 200, from.width, from.height};
  EXPECT_TRUE(pump_until([&] { return frame() == dropped; }, 5000)) << text(frame()) << " want " << text(dropped);
  // No layout moves it back while the user holds it.
  ASSERT_TRUE(layout_focusbar(d().host(), true));
  pump_for(200);
  EXPECT_EQ(frame(), dropped);
  fake_primary_button(false);
  EXPECT_TRUE(pump_until([&] { return !*d().host().native_window_moving(handle); }, 2000));
  // Saved once the moves have settled, and laid out where the user left it.
  Json want = {{"x", dropped.x}, {"y", dropped.y}};
  EXPECT_TRUE(pump_until([&] { return stored_position() == want; }, 5000)) << stored_position().dump();
  EXPECT_EQ(d().host().state().get<Shell>()->motion.lock()->position, (FocusPosition{dropped.x, dropped.y}));
  pump_for(1100);
  ASSERT_TRUE(layout_focusbar(d().host(), true));
  pump_for(300);
  EXPECT_EQ(frame(), dropped);

  // The window manager moves it (its own Alt and drag): the user's move too, kept and
  // saved as a drag from the page is.
  const int ax = dropped.x + 60 * s;
  const int ay = dropped.y + 20 * s;
  fake_pointer_move(ax, ay);
  pump_for(100);
  fake_alt_key(true);
  pump_for(50);
  fake_primary_button(true);
  pump_for(100);
  for (int i = 1; i <= 5; ++i) {
    fake_pointer_move(ax - 20 * s * i, ay + 10 * s * i);
    pump_for(60);
  }
  fake_primary_button(false);
  pump_for(50);
  fake_alt_key(false);
  const Rect moved{dropped.x - 100 * s, dropped.y + 50 * s, dropped.width, dropped.height};
  EXPECT_TRUE(pump_until([&] { return frame() == moved; }, 5000)) << text(frame()) << " want " << text(moved);
  Json want_moved = {{"x", moved.x}, {"y", moved.y}};
  EXPECT_TRUE(pump_until([&] { return stored_position() == want_moved; }, 5000)) << stored_position().dump();
  pump_for(1100);
  ASSERT_TRUE(layout_focusbar(d().host(), true));
  pump_for(300);
  EXPECT_EQ(frame(), moved);
  EXPECT_EQ(d().host().state().get<Shell>()->motion.lock()->position, (FocusPosition{moved.x, moved.y}));

  // The session ends: the bar hides.
  call("main", "session_stop", {{"outcome", "done"}, {"handoffNote", nullptr}});
  EXPECT_TRUE(pump_until([&] { return !viewable(); }, 5000));
}

TEST_F(FocusBar, StaysInsideAWorkAreaThatShrinksWhileASessionRuns) {
  const int s = scale();
  Json task = call("main", "task_create", {{"input", {{"title", "Read"}}}});
  call("main", "session_start", {{"taskId", task["id"]}, {"mode", "open"}, {"targetMinutes", nullptr}});
  ASSERT_TRUE(pump_until([&] { return viewable(); }, 5000));
  // In the default corner, wherever an earlier test left it.
  pump_for(1100);
  d().host().state().get<Shell>()->motion.lock()->position.reset();
  ASSERT_TRUE(layout_focusbar(d().host(), true));
  pump_for(300);
  const Rect before = frame();
  const Rect screen = d().host().monitors().front().area;
  const int32_t screen_bottom = screen.y + static_cast<int32_t>(screen.height);

  // A panel comes up at the bottom, reaching 40 pixels above the bar's top: the window
  // manager takes it out of the work area, and the next layout moves the bar above it.
  const auto strut = static_cast<gulong>(screen_bottom - before.y + 40 * s);
  GtkWidget* dock = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_type_hint(GTK_WINDOW(dock), GDK_WINDOW_TYPE_HINT_DOCK);
  gtk_window_set_decorated(GTK_WINDOW(dock), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(dock), static_cast<int>(screen.width) / s, static_cast<int>(strut) / s);
  gtk_window_move(GTK_WINDOW(dock), screen.x / s, (screen_bottom - static_cast<int32_t>(strut)) / s);
  gtk_widget_realize(dock);
  gulong partial[12] = {0, 0, 0, strut, 0, 0, 0, 0, 0, 0, static_cast<gulong>(screen.x),
                        static_cast<gulong>(screen.x + static_cast<int32_t>(screen.width) - 1)};
  gdk_property_change(gtk_widget_get_window(dock), gdk_atom_intern_static_string("_NET_WM_STRUT_PARTIAL"),
                      gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                      reinterpret_cast<const guchar*>(partial), 12);
  gtk_widget_show(dock);
  const int32_t shrunk_bottom = screen_bottom - static_cast<int32_t>(strut);
  auto work_bottom = [&] {
    Rect wa = work_area();
    return wa.y + static_cast<int32_t>(wa.height);
  };
  EXPECT_TRUE(pump_until([&] { return work_bottom() == shrunk_bottom; }, 5000)) << work_bottom();
  ASSERT_TRUE(layout_focusbar(d().host(), true));
  EXPECT_TRUE(pump_until([&] { return frame().y + static_cast<int32_t>(frame().height) <= shrunk_bottom; }, 3000))
      << text(frame()) << " above " << shrunk_bottom;

  // The panel goes: the whole screen is the work area again.
  gtk_widget_destroy(dock);
  EXPECT_TRUE(pump_until([&] { return work_bottom() == screen_bottom; }, 5000)) << work_bottom();
  call("main", "session_stop", {{"outcome", "done"}, {"handoffNote", nullptr}});
  EXPECT_TRUE(pump_until([&] { return !viewable(); }, 5000));
}
