/*
 * Pins down the UTF-8 decoder, the encoder and the white-space helpers, first with hand-picked
 * texts and then, outside Windows, against ICU as the reference. The decoding cases go through
 * decode_all, which records both the value and the bytes consumed at each step, so a wrong length
 * fails as surely as a wrong value. Ill-formed input counts as -1 when decoded and becomes U+FFFD
 * when appended.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/utf8.h"
#include "lib/white_space.h"

#ifndef _WIN32
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#endif

namespace velkin {
namespace {

// Every code point and maximal subpart of the text, as (value, length) pairs.
std::vector<std::pair<int32_t, size_t>> decode_all(std::string_view s) {
  std::vector<std::pair<int32_t, size_t>> out;
  for (size_t i = 0; i < s.size();) {
    size_t start = i;
    // utf8_next moves i itself, so the loop has no step of its own and ends only because each call
    // consumes at least one byte.
    int32_t c = utf8_next(s, i);
    out.emplace_back(c, i - start);
  }
  return out;
}

TEST(Utf8, MaximalSubpartsOfIllFormedText) {
  // After E0 a byte 80 can't follow, so the lead and both 80s are three errors of length 1. F0 9F
  // 98 is a good beginning, so it is one error of length 3, and the x after it is still decoded.
  struct Case {
    std::string in;
    std::vector<std::pair<int32_t, size_t>> out;
  } cases[] = {
      {"a\xC3\xA9", {{'a', 1}, {0xE9, 2}}},
      {"\xF0\x9F\x98\x80", {{0x1F600, 4}}},
      {"\xC0\xAF", {{-1, 1}, {-1, 1}}},          // overlong lead
      {"\xE0\x80\x80", {{-1, 1}, {-1, 1}, {-1, 1}}},
      {"\xED\xA0\x80", {{-1, 1}, {-1, 1}, {-1, 1}}},  // a surrogate
      {"\xE2\x82", {{-1, 2}}},                   // cut short: one subpart
      {"\xF4\x90\x80\x80", {{-1, 1}, {-1, 1}, {-1, 1}, {-1, 1}}},  // past U+10FFFF
      {"\xF0\x9F\x98x", {{-1, 3}, {'x', 1}}},
      {"\x80", {{-1, 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_all(c.in), c.out) << c.in;
}

TEST(Utf8, AppendRoundTripsAndReplacesSurrogates) {
  std::string out;
  // One code point for each encoded length, from one byte to four.
  for (char32_t c : {U'a', U'\u00E9', U'\u4E2D', U'\U0001F600'}) append_utf8(out, c);
  EXPECT_EQ(out, "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  std::string bad;
  append_utf8(bad, 0xD800);
  append_utf8(bad, 0x110000);
  EXPECT_EQ(bad, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8, TrimKeepsInnerSpaceAndIllFormedBytes) {
  EXPECT_EQ(trim_white_space("\xE3\x80\x80 a b\xC2\xA0\t"), "a b");  // ideographic and no-break spaces
  EXPECT_EQ(trim_white_space(" \xFF "), "\xFF");
  EXPECT_EQ(trim_white_space(" \xE2\x80\x8B "), "\xE2\x80\x8B");  // zero width space is not White_Space
  // The literal is split before the a because a is a hex digit and would otherwise become part of
  // the \x8E escape.
  EXPECT_EQ(trim_white_space("\xE1\xA0\x8E" "a"), "\xE1\xA0\x8E" "a");  // U+180E left White_Space
  EXPECT_EQ(trim_white_space(" \t "), "");
  EXPECT_TRUE(contains_white_space("a\xE2\x80\xA8" "b"));
  EXPECT_FALSE(contains_white_space("ab\xFF"));
}

#ifndef _WIN32
// The decoder and the property stand in for ICU where there is none: they must agree
// with it everywhere.
TEST(Utf8, AgreesWithIcuOnEveryShortSequence) {
  // The values sit at the edges where the rules for leads and continuations change. With 25 of
  // them in four places there are 390,625 sequences.
  const std::vector<uint8_t> bytes = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                      0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  std::string s(4, '\0');
  size_t checked = 0;
  for (uint8_t a : bytes)
    for (uint8_t b : bytes)
      for (uint8_t c : bytes)
        for (uint8_t d : bytes) {
          s[0] = static_cast<char>(a);
          s[1] = static_cast<char>(b);
          s[2] = static_cast<char>(c);
          s[3] = static_cast<char>(d);
          for (size_t len = 1; len <= 4; ++len) {
            std::string_view v(s.data(), len);
            const auto* p = reinterpret_cast<const uint8_t*>(v.data());
            int32_t i = 0;
            size_t j = 0;
            while (i < static_cast<int32_t>(len)) {
              UChar32 expected;
              U8_NEXT(p, i, static_cast<int32_t>(len), expected);
              int32_t got = utf8_next(v, j);
              ASSERT_EQ(got, expected < 0 ? -1 : expected) << int(a) << " " << int(b) << " " << int(c) << " " << int(d);
              // Each decoder advances its own index, so this catches a subpart of the wrong length
              // even when both report an error.
              ASSERT_EQ(j, static_cast<size_t>(i));
              ++checked;
            }
          }
        }
  // Shows that the loops really compared something: four prefixes of each sequence, with at least
  // one step each, make no fewer than 1,562,500 checks.
  EXPECT_GT(checked, 1000000u);
}

TEST(Utf8, WhiteSpaceMatchesIcuForEveryCodePoint) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    ASSERT_EQ(is_unicode_white_space(c), static_cast<bool>(u_isUWhiteSpace(static_cast<UChar32>(c))))
        << static_cast<uint32_t>(c);
  }
}
#endif

}  // namespace
}  // namespace velkin
