#pragma once

// Files dragged from the desktop onto a window's page: the web view's own handling of
// file drags is replaced by events to the page ("shell://file-drop") that carry the
// local paths and the pointer position in physical pixels.

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"

namespace velkin::gtk {

inline constexpr const char* kFileDropEvent = "shell://file-drop";

// The local paths of dropped URIs, in order; anything that is not a local file is left out.
std::vector<std::string> dropped_paths(const std::vector<std::string>& uris);

// {"type", "paths", "position": {"x", "y"} or null}.
Json file_drop_payload(std::string_view type, const std::vector<std::string>& paths,
                       std::optional<std::pair<double, double>> position);

// Takes over the view's file drags for as long as the view lives.
void watch_file_drops(WebKitWebView* view, std::function<void(const Json& payload)> emit);

}  // namespace velkin::gtk
