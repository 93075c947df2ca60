#include "host/gtk/page_fonts.h"

#include <fontconfig/fontconfig.h>

#include <array>

namespace velkin::gtk {

namespace {

// The families ui/src/styles/tokens.css names before system-ui, and the stacks it ends with.
constexpr std::array<const char*, 3> kPageFamilies = {"Segoe UI Variable Text", "Segoe UI Variable Display", "Segoe UI"};
constexpr const char* kSystemStacks =
    ":root{--font-text:system-ui,sans-serif !important;--font-display:system-ui,sans-serif !important}";

}  // namespace

std::span<const char* const> page_font_families() { return kPageFamilies; }

std::string page_font_style(const std::function<bool(const std::string& family)>& installed) {
  for (const char* family : kPageFamilies) {
    if (installed(family)) return {};
  }
  return kSystemStacks;
}

bool font_family_installed(const std::string& family) {
  FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family.c_str(), nullptr);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  bool found = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return found;
}

}  // namespace velkin::gtk
