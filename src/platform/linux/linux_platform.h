#pragma once

// The Linux desktop's platform services: X11 windows and idle time, /proc, XDG desktop
// entries and icon themes, GIO for default handlers, posix_spawn for programs.
// Browser addresses are not read here: Linux offers no reader that works without
// switching on desktop-wide accessibility. File-manager folders are read where the
// file manager publishes them on the session bus, or shows the full path in a window
// title, and count only as guesses.

#include "platform/platform.h"

namespace velkin {

PlatformServices make_linux_platform();

}  // namespace velkin
