#pragma once

#include <glib.h>

#include <functional>

namespace velkin::gtk {

// A closure (a heap std::function<void()>) handed to the main loop: run_posted runs
// it once, catching what it throws; free_posted deletes it when its source goes.
gboolean run_posted(gpointer data);
void free_posted(gpointer data);

// Hands `fn` to the main loop, to run once at `priority` (from any thread).
void post_to_main_loop(std::function<void()> fn, gint priority);

}  // namespace velkin::gtk
