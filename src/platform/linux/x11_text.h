#pragma once

// The text encodings of X11 string properties. Older clients (xterm, Motif and Xaw
// programs) name their windows only in WM_NAME, as Latin-1 STRING or as
// COMPOUND_TEXT: ISO 2022 with the character sets of the X registry, and UTF-8
// segments for whatever none of those holds.

#include <string>
#include <string_view>

namespace velkin::linux_platform {

std::string latin1_to_utf8(std::string_view bytes);

// A property typed STRING: Latin-1 by the rules, but many clients (xdotool, several
// toolkits) put UTF-8 there. Bytes that are valid UTF-8 are read as UTF-8; a Latin-1
// text with its accented letters is hardly ever valid UTF-8.
std::string string_property_to_utf8(std::string_view bytes);

// Characters of a set that cannot be converted become U+FFFD; unknown escape
// sequences are skipped.
std::string compound_text_to_utf8(std::string_view bytes);

}  // namespace velkin::linux_platform
