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

WorkAreaWatch::WorkAreaWatch(std::function<void()> changed) : changed_(std::move(changed)) {
  screen_ = gdk_screen_get_default();
  if (!screen_) return;
  monitors_changed_ = g_signal_connect(screen_, "monitors-changed", G_CALLBACK(on_screen_changed), this);
  size_changed_ = g_signal_connect(screen_, "size-changed", G_CALLBACK(on_screen_changed), this);
  GdkWindow* root = gdk_screen_get_root_window(screen_);
  if (!root || !GDK_IS_X11_WINDOW(root)) return;
  // GDK itself does not follow the root window's properties.
  root_ = GDK_WINDOW(g_object_ref(root));
  gdk_window_set_events(root_, static_cast<GdkEventMask>(gdk_window_get_events(root_) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root_, on_root_event, this);
}

WorkAreaWatch::~WorkAreaWatch() {
  if (root_) {
    gdk_window_remove_filter(root_, on_root_event, this);
    g_object_unref(root_);
  }
  if (monitors_changed_) g_signal_handler_disconnect(screen_, monitors_changed_);
  if (size_changed_) g_signal_handler_disconnect(screen_, size_changed_);
}

GdkFilterReturn WorkAreaWatch::on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  auto* e = static_cast<XEvent*>(xevent);
  if (e->type != PropertyNotify) return GDK_FILTER_CONTINUE;
  // Names GDK has seen once are kept, so this asks the server at most once per property.
  const char* name = gdk_x11_get_xatom_name_for_display(gdk_display_get_default(), e->xproperty.atom);
  std::string_view n = name ? name : "";
  if (n == "_NET_WORKAREA" || n == "_NET_CURRENT_DESKTOP" || n.substr(0, 16) == "_GTK_WORKAREAS_D") {
    static_cast<WorkAreaWatch*>(self)->changed_();
  }
  return GDK_FILTER_CONTINUE;
}

void WorkAreaWatch::on_screen_changed(GdkScreen*, gpointer self) { static_cast<WorkAreaWatch*>(self)->changed_(); }

}  // namespace velkin::gtk
