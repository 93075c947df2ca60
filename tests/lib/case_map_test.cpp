#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>

#include "lib/case_map.h"
#include "shell/updater.h"

namespace velkin {
namespace {

// The C library's case rules follow the user's locale: in a Turkish one the lower case
// of I is the dotless i, so std::tolower leaves 'I' alone and "FILE" no longer equals
// "file". Schemes, keys, program and theme names are identifiers: they fold by ASCII
// rules, and the full mapping the Parts ask for is the language-independent one.
TEST(CaseFolding, IdentifiersFoldAlikeInATurkishLocale) {
  std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_TRUE(std::setlocale(LC_ALL, "tr_TR.UTF-8")) << "the locale tr_TR.UTF-8 is missing: script/bootstrap makes it";
  EXPECT_EQ(std::tolower('I'), 'I');  // what the locale's rules do to it

  struct Case {
    const char* text;
    const char* ascii;
    const char* unicode;
  } cases[] = {
      {"FILE:///IMAGE.PNG", "file:///image.png", "file:///image.png"},
      {"Code - INSIDERS", "code - insiders", "code - insiders"},
      {"I\xC5\x9EIK", "i\xC5\x9Eik", "i\xC5\x9Fik"},  // IŞIK: Turkish rules would give ışık
      {"\xC4\xB0stanbul", "\xC4\xB0stanbul", "i\xCC\x87stanbul"},  // İ: the root mapping keeps its dot
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ascii_lower(c.text), c.ascii) << c.text;
    EXPECT_EQ(unicode_lower(c.text), c.unicode) << c.text;
  }
  EXPECT_EQ(unicode_upper("istanbul"), "ISTANBUL");
  EXPECT_TRUE(ascii_iequals("IMAGE/PNG", "image/png"));
  EXPECT_FALSE(ascii_iequals("\xC4\xB1", "I"));  // the dotless i is not an ASCII letter
  // Endpoint schemes and placeholder keys, as the updater reads them.
  EXPECT_TRUE(updater_configured(UpdaterConfig{{"HTTPS://UPDATES.EXAMPLE.ORG/LATEST.JSON"}, "a2V5"}));
  EXPECT_FALSE(updater_configured(UpdaterConfig{{"https://updates.example.org/latest.json"}, "REPLACE_WITH_KEY"}));
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace velkin
