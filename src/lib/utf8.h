#pragma once

// UTF-8 decoding with the Unicode Standard's substitution of maximal subparts, and the
// White_Space property: the parts of text handling every platform build shares.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velkin {

// The code point at i, with i moved past it. An ill-formed sequence answers -1 and
// moves i past its maximal subpart (at least one byte). i must be below the size.
int32_t utf8_next(std::string_view text, size_t& i);

// Appends the code point's UTF-8 form; surrogates and values past U+10FFFF give U+FFFD.
void append_utf8(std::string& out, char32_t c);

// The Unicode White_Space property (tabs, line breaks, the blanks and spaces of
// Unicode, U+0085, U+1680, U+2028, U+2029, ...).
bool is_unicode_white_space(char32_t c);

}  // namespace velkin
