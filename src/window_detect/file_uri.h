#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window_detect/path_rules.h"

namespace velkin {

// Undoes %XX escapes; a '%' without two hexadecimal digits after it stays. Bytes that
// are not UTF-8 afterwards become U+FFFD, one per maximal ill-formed subpart.
std::string percent_decode(std::string_view text);

// A file URI as a path: on Windows a drive path (file:///c%3A/x gives C:\x) or a UNC
// path (file://server/share gives \\server\share); on POSIX the absolute path of a
// local URI. None for anything else.
std::optional<std::string> file_uri_to_path(std::string_view uri, PathStyle style = native_path_style());

// Appends the URI's path unless it is none or the list already holds it (ASCII letter
// case ignored on Windows, exact on POSIX).
void add_folder_uri(std::vector<std::string>& list, const std::optional<std::string>& uri,
                    PathStyle style = native_path_style());

// The text with every ill-formed UTF-8 subpart replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace velkin
