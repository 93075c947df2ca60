/*
 * Decides whether the page's font stacks need overriding, and with what. page_font_style only
 * builds text: it asks through the `installed` callback, whose signature font_family_installed
 * fits, and takes the family that system_font_family resolves. The two lookups query fontconfig's
 * current configuration afresh on each call and keep nothing between calls.
 */
#include "host/gtk/page_fonts.h"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>

#include <array>
#include <cstring>

namespace velkin::gtk {

namespace {

// The families ui/src/styles/tokens.css names before system-ui, and the stacks it ends with.
constexpr std::array<const char*, 3> kPageFamilies = {"Segoe UI Variable Text", "Segoe UI Variable Display", "Segoe UI"};
constexpr const char* kSystemStack = "system-ui,sans-serif";

// A family name that can stand between double quotes in CSS as it is.
bool plain_family(const std::string& family) {
  if (family.empty()) return false;
  for (unsigned char c : family) {
    // Quotes, backslashes and control characters could end or alter the CSS string; UTF-8 bytes
    // from 0x80 up pass, being compared unsigned.
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace

std::span<const char* const> page_font_families() { return kPageFamilies; }

std::string page_font_style(const std::function<bool(const std::string& family)>& installed,
                            const std::string& system_family) {
  for (const char* family : kPageFamilies) {
    if (installed(family)) return {};
  }
  std::string stack = kSystemStack;
  if (plain_family(system_family)) stack = "\"" + system_family + "\"," + stack;
  // !important lets these win over the page's own normal declarations; "Cantarell" gives
  // "Cantarell",system-ui,sans-serif.
  return ":root{--font-text:" + stack + " !important;--font-display:" + stack + " !important}";
}

bool font_family_installed(const std::string& family) {
  FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family.c_str(), nullptr);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  // FcFontList lists only fonts that match, with no substitution; FcFontMatch would answer with a
  // nearest font even for a missing family.
  FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  bool found = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return found;
}

std::string system_font_family() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return {};
  gchar* name = nullptr;
  g_object_get(settings, "gtk-font-name", &name, nullptr);
  if (!name) return {};
  // The engine takes the family as the text before the last space (the size).
  if (char* space = std::strrchr(name, ' ')) *space = '\0';
  std::string out;
  FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, name, nullptr);
  g_free(name);
  if (!pattern) return {};
  // FcFontMatch expects both substitutions first: they apply the configured aliases and fill in
  // defaults.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* family = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family) {
    // Copied now, since `family` points into `match`, destroyed below.
    out = reinterpret_cast<const char*>(family);
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return plain_family(out) ? out : std::string();
}

}  // namespace velkin::gtk
