#pragma once

// Named icons in freedesktop icon themes: the user's theme, the themes it inherits,
// then hicolor, then the plain pixmaps folders.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkin {

struct IconSearch {
  std::vector<std::filesystem::path> theme_roots;  // folders holding themes, in precedence order
  std::vector<std::filesystem::path> pixmap_dirs;  // unthemed icons
  std::string theme;                               // the user's theme; empty: hicolor only
};

// ~/.icons, $XDG_DATA_HOME/icons, each $XDG_DATA_DIRS/icons; /usr/share/pixmaps.
IconSearch default_icon_search(std::string theme);

// The file of the icon nearest to the size: an absolute icon path as it is, else a
// PNG or SVG (XPM among the pixmaps) from the themes.
std::optional<std::filesystem::path> find_icon(const IconSearch& search, std::string_view icon, int size);

}  // namespace velkin
