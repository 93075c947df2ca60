#include <gtest/gtest.h>

#include <windows.h>

#include "lib/case_map.h"
#include "lib/utf8_path.h"
#include "lib/win32_text.h"

namespace velkin {
namespace {

TEST(Win32Text, Utf16BoundaryReplacesWhatIsNotText) {
  EXPECT_EQ(utf8_to_wide("C:\\caf\xC3\xA9 \xF0\x9F\x98\x80"), L"C:\\caf\u00E9 \U0001F600");
  EXPECT_EQ(utf8_to_wide("a\xFF" "b"), L"a\uFFFDb");
  EXPECT_EQ(wide_to_utf8(L"\u4E2D\U0001F600"), "\xE4\xB8\xAD\xF0\x9F\x98\x80");
  const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), L'b', static_cast<wchar_t>(0xDC00), 0};
  EXPECT_EQ(wide_to_utf8(lone), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_FALSE(wide_is_valid(lone));
  EXPECT_TRUE(wide_is_valid(L"\U0001F600"));
}

TEST(Win32Text, PathsCarryUtf8BothWays) {
  auto p = path_from_utf8("C:\\Users\\Zo\xC3\xAB\\\xE4\xB8\xAD");
  EXPECT_EQ(p.wstring(), L"C:\\Users\\Zo\u00EB\\\u4E2D");
  EXPECT_EQ(path_to_utf8(p), "C:\\Users\\Zo\xC3\xAB\\\xE4\xB8\xAD");
}

TEST(Win32Text, CaseMappingThroughTheSystem) {
  struct Case {
    const char* in;
    const char* lower;
  } cases[] = {
      {"C:\\\xC3\x84RGER\\Stra\xC3\x9F" "e", "c:\\\xC3\xA4rger\\stra\xC3\x9F" "e"},
      {"\xC4\xB0", "i\xCC\x87"},                    // I with dot above: two characters
      {"I", "i"},                                    // never a dotless i
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},      // Greek
      {"\xD0\x9C\xD0\x9E\xD0\xA1", "\xD0\xBC\xD0\xBE\xD1\x81"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(unicode_lower(c.in), c.lower) << c.in;
  EXPECT_EQ(unicode_upper("stra\xC3\xA4" "e"), "STRA\xC3\x84" "E");
}

TEST(Win32Text, SystemErrorsCarryTheirNumber) {
  std::string text = system_error_text(ERROR_ACCESS_DENIED);
  EXPECT_NE(text.find("(os error 5)"), std::string::npos) << text;
  EXPECT_GT(text.size(), std::string(" (os error 5)").size());
}

}  // namespace
}  // namespace velkin
