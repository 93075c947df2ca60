#pragma once

#include <glib.h>

namespace velkin::gtk {

// A closure (a heap std::function<void()>) handed to the main loop: run_posted runs
// it once, catching what it throws; free_posted deletes it when its source goes.
gboolean run_posted(gpointer data);
void free_posted(gpointer data);

}  // namespace velkin::gtk
