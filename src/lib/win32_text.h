#pragma once

// Text at the Windows API boundary: UTF-8 inside the program, UTF-16 outside. Only in
// the Windows build.

#ifdef _WIN32

#include <cstdint>
#include <string>
#include <string_view>

namespace velkin {

// Ill-formed UTF-8 becomes U+FFFD.
std::wstring utf8_to_wide(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string wide_to_utf8(std::wstring_view text);
// None when the text holds an unpaired surrogate.
bool wide_is_valid(std::wstring_view text);

// The system's message for an error code, followed by its number:
// "Access is denied. (os error 5)".
std::string system_error_text(uint32_t code);

}  // namespace velkin

#endif
