#pragma once

// The native dialogs the host has open (main thread only).

namespace velkin::gtk {

// Answers every open dialog as cancelled and takes it off the screen: the file choosers
// (their callers get no path) and the toolkit's own questions over them, such as the save
// dialog's "replace this file?". A question runs a main loop of its own, which would hold
// the program's exit until the user answered. The choosers' objects are left alive: their
// own code may still be on the stack below the caller.
void cancel_open_dialogs();

}  // namespace velkin::gtk
