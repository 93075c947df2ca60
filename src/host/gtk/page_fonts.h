#pragma once

// The page's font choice, settled in the host where the fonts are known.

#include <functional>
#include <span>
#include <string>

namespace velkin::gtk {

// A style sheet for the page: when none of the families the page names before the system
// font is installed, its font stacks start at the system font, so the web view does not look
// each missing family up for every size and weight of the first layout. Empty when one is
// installed (the page's own stacks then stand).
std::string page_font_style(const std::function<bool(const std::string& family)>& installed);

// The families the page's stacks name before the system font.
std::span<const char* const> page_font_families();

// Whether fontconfig knows a font of exactly that family.
bool font_family_installed(const std::string& family);

}  // namespace velkin::gtk
