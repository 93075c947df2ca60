/*
 * Sends pointer and key events to the X server behind GDK's default display, and asks its screen
 * what the window manager supports. Xlib holds requests in an output buffer, so the senders flush
 * before they return.
 */
#include "host_gtk/x_input.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace velkin::gtk_test {

namespace {

Display* display() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

}  // namespace

void fake_pointer_move(int x, int y) {
  // Screen -1 means the one the pointer is on.
  XTestFakeMotionEvent(display(), -1, x, y, CurrentTime);
  XFlush(display());
}

void fake_primary_button(bool down) {
  XTestFakeButtonEvent(display(), 1, down ? True : False, CurrentTime);
  XFlush(display());
}

void fake_alt_key(bool down) {
  // XTest takes keycodes, so the keysym is looked up in the current keyboard map.
  XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), XK_Alt_L), down ? True : False, CurrentTime);
  XFlush(display());
}

void fake_return_key() {
  KeyCode code = XKeysymToKeycode(display(), XK_Return);
  XTestFakeKeyEvent(display(), code, True, CurrentTime);
  XTestFakeKeyEvent(display(), code, False, CurrentTime);
  XFlush(display());
}

bool window_manager_moves_windows() {
  GdkScreen* screen = gdk_screen_get_default();
  return screen && gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_MOVERESIZE"));
}

}  // namespace velkin::gtk_test
