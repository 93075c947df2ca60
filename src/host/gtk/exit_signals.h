#pragma once

// The desktop ends a program with SIGTERM (at logout and shutdown), SIGINT or SIGHUP.
// Each of them runs the program's own exit path, as the tray's Quit does, from the main
// loop: never inside the signal handler. A dialog open then is answered as cancelled.

#include <glib.h>

#include <vector>

#include "host/host.h"

namespace velkin::gtk {

class ExitSignals {
 public:
  // On the main thread; the host must outlive this.
  explicit ExitSignals(Host& host);
  ~ExitSignals();
  ExitSignals(const ExitSignals&) = delete;
  ExitSignals& operator=(const ExitSignals&) = delete;

 private:
  std::vector<guint> sources_;
};

}  // namespace velkin::gtk
