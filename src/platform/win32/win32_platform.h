#pragma once

// The Windows desktop's platform services: Win32 windows and input, process images and
// version resources, the Shell's Explorer windows, UI Automation for browser address
// bars, the Shell's Applications folder and item images, CreateProcessW and
// ShellExecuteW for the launcher.

#include "platform/platform.h"

namespace velkin {

PlatformServices make_win32_platform();

}  // namespace velkin
