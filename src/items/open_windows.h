#pragma once

// The open windows as the workspace editor offers them: each visible window with what
// was detected in it and a ready-made workspace entry.

#include <vector>

#include "items/workspace_save.h"
#include "lib/json.h"
#include "platform/platform.h"
#include "window_detect/path_rules.h"

namespace velkin {

struct OpenWindow {
  WindowInfo window;
  WorkspaceEntryInput draft;
};

std::string_view detected_kind_text(DetectedTarget::Kind kind);

// The entry a window becomes: its program, its detected target in that program, or,
// for the file manager, the detected folder opened with the default handler.
WorkspaceEntryInput window_draft(const WindowInfo& window, PathStyle style = native_path_style());

// The lister's windows in window order, each with its draft. Blocks.
std::vector<OpenWindow> open_windows_list(WindowLister& lister, PathStyle style = native_path_style());

Json open_windows_json(const std::vector<OpenWindow>& windows);

}  // namespace velkin
