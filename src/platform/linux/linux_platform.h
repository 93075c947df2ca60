#pragma once

// The Linux desktop's platform services. For now they know nothing: no foreground
// window, no idle time, no window list, and launching is not available. The X11
// implementations replace them.

#include "platform/platform.h"

namespace velkin {

PlatformServices make_linux_platform();

}  // namespace velkin
