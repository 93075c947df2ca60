#pragma once

// Pointer input as a user gives it, through the X server's test extension; kept apart
// from the tests because Xlib's macros clash with the program's names.

namespace velkin::gtk_test {

// Physical pixels of the X screen.
void fake_pointer_move(int x, int y);
void fake_primary_button(bool down);
// The left Alt key, which window managers take for moving windows with the pointer.
void fake_alt_key(bool down);
// A press and release of the Return key, to the window with the keyboard focus.
void fake_return_key();
// Whether a window manager runs that moves windows for their programs.
bool window_manager_moves_windows();

}  // namespace velkin::gtk_test
