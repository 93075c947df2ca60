/*
 * Decodes and encodes UTF-8 one code point at a time and tells which code points are white space.
 * No state is kept between calls: the caller's index carries the progress through a text.
 */
#include "lib/utf8.h"

namespace velkin {

namespace {

bool in(uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; }

}  // namespace

// The lead byte sets the number of trail bytes and the first payload bits; each trail byte then
// adds six. E2 82 AC starts at 2, becomes 0x82, then 0x20AC.
int32_t utf8_next(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i++);
  if (lead < 0x80) return lead;
  // The range of the first trail byte depends on the lead (no overlongs, no
  // surrogates, nothing past U+10FFFF); later trail bytes are 80..BF.
  int trail = 0;
  uint8_t lo = 0x80, hi = 0xBF;
  int32_t c = 0;
  if (in(lead, 0xC2, 0xDF)) {
    trail = 1;
    c = lead & 0x1F;
  } else if (in(lead, 0xE0, 0xEF)) {
    trail = 2;
    c = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (in(lead, 0xF0, 0xF4)) {
    trail = 3;
    c = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return -1;  // a trail byte, C0, C1 or F5..FF
  }
  for (int k = 0; k < trail; ++k) {
    // The byte that does not fit is not consumed, so the next call starts on it and a valid
    // character after a broken sequence survives.
    if (i >= text.size() || !in(byte(i), lo, hi)) return -1;  // the subpart so far is dropped
    c = (c << 6) | (byte(i) & 0x3F);
    ++i;
    // Only the first trail byte has a narrowed range, so the full one is restored after it.
    lo = 0x80;
    hi = 0xBF;
  }
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  // Replaced before the length is chosen, so U+FFFD goes out through the three-byte branch.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_unicode_white_space(char32_t c) {
  if (c <= 0x0020) return c == 0x0020 || (c >= 0x0009 && c <= 0x000D);
  switch (c) {
    case 0x0085: case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace velkin
