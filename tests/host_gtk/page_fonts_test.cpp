#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>

#include "host/gtk/page_fonts.h"

using namespace velkin::gtk;

namespace {

// The quoted families of a token in the page's style sheet, up to system-ui.
std::vector<std::string> families_before_system_font(const std::string& css, const std::string& token) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(css, m, std::regex(token + ":\\s*([^;]*);"))) << token;
  std::string stack = m[1];
  std::vector<std::string> out;
  std::regex quoted("\"([^\"]+)\"|([A-Za-z-]+)");
  for (auto it = std::sregex_iterator(stack.begin(), stack.end(), quoted); it != std::sregex_iterator(); ++it) {
    std::string name = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
    if (name == "system-ui") return out;
    out.push_back(name);
  }
  ADD_FAILURE() << token << " does not name system-ui";
  return out;
}

}  // namespace

// The host's list is the page's own: a family the page adds or drops there changes it here.
TEST(PageFonts, TheHostKnowsTheFamiliesThePageNamesBeforeTheSystemFont) {
  std::ifstream in(std::filesystem::path(VELKIN_SOURCE_DIR) / "ui" / "src" / "styles" / "tokens.css");
  std::stringstream css;
  css << in.rdbuf();
  std::set<std::string> page;
  for (const char* token : {"--font-text", "--font-display"}) {
    for (auto& f : families_before_system_font(css.str(), token)) page.insert(f);
  }
  std::set<std::string> host(page_font_families().begin(), page_font_families().end());
  EXPECT_EQ(host, page);
}

TEST(PageFonts, StacksStartAtTheSystemFontOnlyWhenNoneOfThePagesFamiliesIsInstalled) {
  struct Case {
    std::set<std::string> installed;
    std::string system_family;
    std::string stack;  // empty: the page's own stacks stand
  };
  for (const Case& c : std::vector<Case>{
           {{}, "", "system-ui,sans-serif"},
           {{"DejaVu Sans", "Cantarell"}, "DejaVu Sans", "\"DejaVu Sans\",system-ui,sans-serif"},
           // A name that would end the CSS string or the rule is left out.
           {{}, "Evil\"}body{color:red", "system-ui,sans-serif"},
           {{}, "Back\\slash", "system-ui,sans-serif"},
           {{}, "Line\nbreak", "system-ui,sans-serif"},
           {{"Segoe UI"}, "DejaVu Sans", ""},
           {{"Segoe UI Variable Display"}, "", ""}}) {
    std::string style =
        page_font_style([&](const std::string& f) { return c.installed.count(f) > 0; }, c.system_family);
    if (c.stack.empty()) {
      EXPECT_EQ(style, "");
      continue;
    }
    EXPECT_EQ(style, ":root{--font-text:" + c.stack + " !important;--font-display:" + c.stack + " !important}");
  }
}

// The system font's family is the one fontconfig gives for the desktop's font name, as the
// web view finds it for system-ui.
TEST(PageFonts, TheSystemFamilyIsWhatFontconfigGivesForTheDesktopsFont) {
  if (!gtk_settings_get_default()) GTEST_SKIP() << "no display";
  FcPattern* all = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, all, objects);
  ASSERT_TRUE(fonts && fonts->nfont > 0) << "no fonts on this machine";
  std::set<std::string> families;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
      families.insert(reinterpret_cast<const char*>(family));
    }
  }
  FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(all);
  GtkSettings* settings = gtk_settings_get_default();
  const std::string installed = *families.rbegin();
  g_object_set(settings, "gtk-font-name", (installed + " 11").c_str(), nullptr);
  EXPECT_EQ(system_font_family(), installed);
  // A name fontconfig substitutes for comes out as the family it gives, one it has.
  g_object_set(settings, "gtk-font-name", "No Such Family 7f3a 10", nullptr);
  std::string substituted = system_font_family();
  EXPECT_TRUE(families.count(substituted)) << substituted;
  gtk_settings_reset_property(settings, "gtk-font-name");
}

TEST(PageFonts, AFamilyIsInstalledWhenFontconfigListsIt) {
  FcPattern* all = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, all, objects);
  ASSERT_TRUE(fonts && fonts->nfont > 0) << "no fonts on this machine";
  FcChar8* family = nullptr;
  ASSERT_EQ(FcPatternGetString(fonts->fonts[0], FC_FAMILY, 0, &family), FcResultMatch);
  std::string name = reinterpret_cast<const char*>(family);
  FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(all);
  EXPECT_TRUE(font_family_installed(name)) << name;
  // A name fontconfig would only substitute for is not installed.
  EXPECT_FALSE(font_family_installed("No Such Family 7f3a"));
}
