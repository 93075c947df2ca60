/*
 * Reads and watches X11 state through GDK. The free functions check that they have an X11 window
 * and otherwise answer a neutral value. RootWatch hooks the default screen's signals and a filter
 * on the root window, both carrying `this`, and turns what arrives into its two callbacks. Its
 * destructor undoes each hook, so a watch must outlive no callback target it captured.
 */
#include "host/gtk/x11.h"

#include <gdk/gdkx.h>

#include <string_view>

namespace velkin::gtk {

uint64_t x11_window_id(GdkWindow* window) {
  if (!window || !GDK_IS_X11_WINDOW(window)) return 0;
  return gdk_x11_window_get_xid(window);
}

uint32_t x11_server_time(GdkWindow* window) {
  if (!window || !GDK_IS_X11_WINDOW(window)) return GDK_CURRENT_TIME;
  return gdk_x11_get_server_time(window);
}

uint64_t x11_top_of_stack() {
  GdkScreen* screen = gdk_screen_get_default();
  GdkWindow* root = screen ? gdk_screen_get_root_window(screen) : nullptr;
  if (!root || !GDK_IS_X11_WINDOW(root)) return 0;
  GdkAtom type = GDK_NONE;
  gint format = 0;
  gint length = 0;
  guchar* data = nullptr;
  // A list of 32-bit items comes as C longs (Xlib's way); length counts bytes.
  bool read = gdk_property_get(root, gdk_atom_intern_static_string("_NET_CLIENT_LIST_STACKING"),
                               gdk_atom_intern_static_string("WINDOW"), 0, 0x10000, FALSE, &type, &format, &length,
                               &data);
  uint64_t top = 0;
  // An empty list or an unexpected format leaves top at 0. With 8-byte longs, three windows come
  // as 24 bytes, and 24 / 8 - 1 = 2 picks the last one.
  if (read && data && format == 32 && length >= static_cast<gint>(sizeof(long))) {
    top = reinterpret_cast<const unsigned long*>(data)[length / sizeof(long) - 1];
  }
  g_free(data);
  return top;
}

RootWatch::RootWatch(std::function<void()> work_areas_changed, std::function<void()> stacking_changed)
    : work_areas_changed_(std::move(work_areas_changed)), stacking_changed_(std::move(stacking_changed)) {
  screen_ = gdk_screen_get_default();
  if (!screen_) return;
  monitors_changed_ = g_signal_connect(screen_, "monitors-changed", G_CALLBACK(on_screen_changed), this);
  size_changed_ = g_signal_connect(screen_, "size-changed", G_CALLBACK(on_screen_changed), this);
  GdkWindow* root = gdk_screen_get_root_window(screen_);
  if (!root || !GDK_IS_X11_WINDOW(root)) return;
  // GDK itself does not follow the root window's properties.
  root_ = GDK_WINDOW(g_object_ref(root));
  // Setting events replaces the whole mask, so the bits already there are read first and kept.
  gdk_window_set_events(root_, static_cast<GdkEventMask>(gdk_window_get_events(root_) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root_, on_root_event, this);
}

RootWatch::~RootWatch() {
  if (root_) {
    // GDK finds the filter by function and data together, so both must match the ones it was added
    // with.
    gdk_window_remove_filter(root_, on_root_event, this);
    g_object_unref(root_);
  }
  // Handler ids are never 0 once connected; 0 means the constructor found no screen.
  if (monitors_changed_) g_signal_handler_disconnect(screen_, monitors_changed_);
  if (size_changed_) g_signal_handler_disconnect(screen_, size_changed_);
}

GdkFilterReturn RootWatch::on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  auto* e = static_cast<XEvent*>(xevent);
  if (e->type != PropertyNotify) return GDK_FILTER_CONTINUE;
  auto* watch = static_cast<RootWatch*>(self);
  // Names GDK has seen once are kept, so this asks the server at most once per property.
  const char* name = gdk_x11_get_xatom_name_for_display(gdk_display_get_default(), e->xproperty.atom);
  std::string_view n = name ? name : "";
  // The 16 characters compared leave out the desktop number, so "_GTK_WORKAREAS_D0" and
  // "_GTK_WORKAREAS_D1" both match.
  if (n == "_NET_WORKAREA" || n == "_NET_CURRENT_DESKTOP" || n.substr(0, 16) == "_GTK_WORKAREAS_D") {
    watch->work_areas_changed_();
  } else if (n == "_NET_CLIENT_LIST_STACKING") {
    watch->stacking_changed_();
  }
  // The event is only observed here; GDK goes on handling it.
  return GDK_FILTER_CONTINUE;
}

void RootWatch::on_screen_changed(GdkScreen*, gpointer self) { static_cast<RootWatch*>(self)->work_areas_changed_(); }

}  // namespace velkin::gtk
