#include "host/gtk/exit_signals.h"

#include <glib-unix.h>

#include <csignal>

#include "host/gtk/dialogs.h"

namespace velkin::gtk {

namespace {

gboolean on_exit_signal(gpointer data) {
  // An open dialog would hold the exit until the user answered it (a logout waits on it).
  cancel_open_dialogs();
  // The exit request is taken once; a later signal while it runs changes nothing.
  static_cast<Host*>(data)->request_exit(0);
  return G_SOURCE_CONTINUE;
}

}  // namespace

ExitSignals::ExitSignals(Host& host) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sources_.push_back(g_unix_signal_add(sig, on_exit_signal, &host));
}

ExitSignals::~ExitSignals() {
  for (guint id : sources_) {
    if (id) g_source_remove(id);
  }
}

}  // namespace velkin::gtk
