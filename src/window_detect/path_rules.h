#pragma once

// Path rules of the two platform families. On Windows a full path has a drive or a
// UNC prefix, '\' and '/' both separate, and comparison keys ignore letter case. On
// POSIX systems a full path starts with '/', only '/' separates, and keys keep their
// case. Everything that compares or cleans stored paths goes through these.

#include <string>
#include <string_view>

namespace velkin {

enum class PathStyle { Windows, Posix };

constexpr PathStyle native_path_style() {
#ifdef _WIN32
  return PathStyle::Windows;
#else
  return PathStyle::Posix;
#endif
}

bool is_path_separator(char c, PathStyle style = native_path_style());

// The comparison key of a path. Windows: trimmed, '/' turned into '\', lowered with
// full Unicode lower-casing, trailing '\' removed, and a bare drive given its '\' back
// (C:\, C: and C:/ all give c:\). POSIX: trimmed and trailing '/' removed, the root
// staying "/". Empty stays empty.
std::string path_key(std::string_view text, PathStyle style = native_path_style());
bool same_path(std::string_view a, std::string_view b, PathStyle style = native_path_style());

// The last part of a path: trailing separators removed, then what follows the last
// separator (all of it when there is none). C:\work\proj\ gives proj, C:\ gives C:;
// on POSIX the root gives "/".
std::string last_segment(std::string_view path, PathStyle style = native_path_style());

// Whether the text names a path from a root: a drive letter, a colon and a separator,
// or two leading separators (UNC, verbatim and device paths) on Windows; a leading '/'
// on POSIX.
bool is_full_path(std::string_view text, PathStyle style = native_path_style());

// The full path the messages show as an example.
std::string_view example_full_path(PathStyle style = native_path_style());

}  // namespace velkin
