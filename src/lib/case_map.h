#pragma once

#include <string>
#include <string_view>

namespace velkin {

// Full Unicode case mapping, language-independent (so a capital I never becomes a
// dotless i); one character may map to several.
std::string unicode_lower(std::string_view text);
std::string unicode_upper(std::string_view text);

// Only the letters A to Z and a to z change; every other byte stays.
std::string ascii_lower(std::string_view text);
// The same length and equal bytes once A to Z are lowered.
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace velkin
