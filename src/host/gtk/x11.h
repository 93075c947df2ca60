#pragma once

// The X11 bits of GDK, kept apart: Xlib's headers define macros (Status, None, ...)
// that clash with the program's own names.

#include <gdk/gdk.h>

#include <cstdint>

namespace velkin::gtk {

// The X11 window id; 0 when the window is not an X11 one.
uint64_t x11_window_id(GdkWindow* window);
// The X server's current time, for focus requests; GDK_CURRENT_TIME off X11.
uint32_t x11_server_time(GdkWindow* window);

}  // namespace velkin::gtk
