#pragma once

// The page's font choice, settled in the host where the fonts are known.

#include <functional>
#include <span>
#include <string>

namespace velkin::gtk {

// A style sheet for the page: when none of the families the page names before the system
// font is installed, its font stacks start at the system font, so the web view does not look
// each missing family up for every size and weight of the first layout. Empty when one is
// installed (the page's own stacks then stand). `system_family`, the family the system font
// comes out as (system_font_family()), is named first when known: the same font, found by
// its own name without going through the desktop's font setting and its aliases each time.
std::string page_font_style(const std::function<bool(const std::string& family)>& installed,
                            const std::string& system_family = {});

// The families the page's stacks name before the system font.
std::span<const char* const> page_font_families();

// Whether fontconfig knows a font of exactly that family.
bool font_family_installed(const std::string& family);

// The family fontconfig gives for the desktop's font (GtkSettings' gtk-font-name, without its
// size), which is what the web view draws `system-ui` with; empty when there is none or its
// name cannot be written in a style sheet as it stands.
std::string system_font_family();

}  // namespace velkin::gtk
