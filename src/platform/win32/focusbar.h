#pragma once

// What the shell asks of the focus bar's native window (a Win32 HWND): whether the
// user is dragging or sizing it, and keeping it on top without activating it.

#include <cstdint>

#include "lib/result.h"

namespace velkin::win32 {

Result<bool> focusbar_is_moving(uint64_t hwnd);
Status focusbar_set_topmost(uint64_t hwnd);

}  // namespace velkin::win32
