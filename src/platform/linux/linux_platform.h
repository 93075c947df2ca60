#pragma once

// The Linux desktop's platform services: X11 windows and idle time, /proc, XDG desktop
// entries and icon themes, GIO for default handlers, posix_spawn for programs.
// File-manager folders and browser addresses are not read here: Linux offers no
// reader for either that works without switching on desktop-wide accessibility.

#include "platform/platform.h"

namespace velkin {

PlatformServices make_linux_platform();

}  // namespace velkin
