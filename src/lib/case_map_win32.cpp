#include "lib/case_map.h"

#include <windows.h>

#include "lib/win32_text.h"

namespace velkin {

namespace {

// The invariant locale's mapping: no language-specific rules. It maps one UTF-16 unit
// to one, so the one unconditional lower-case expansion (U+0130, capital I with dot
// above, to i and a combining dot) is made here.
std::string map_case(std::string_view text, DWORD flags) {
  if (text.empty()) return {};
  std::wstring wide = utf8_to_wide(text);
  if (flags == LCMAP_LOWERCASE) {
    std::wstring expanded;
    expanded.reserve(wide.size());
    for (wchar_t c : wide) {
      if (c == 0x0130) expanded += L"i\u0307";
      else expanded += c;
    }
    wide = std::move(expanded);
  }
  int n = LCMapStringEx(LOCALE_NAME_INVARIANT, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                        nullptr, 0);
  if (n <= 0) return std::string(text);
  std::wstring out(static_cast<size_t>(n), L'\0');
  n = LCMapStringEx(LOCALE_NAME_INVARIANT, flags, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                    nullptr, 0);
  if (n <= 0) return std::string(text);
  out.resize(static_cast<size_t>(n));
  return wide_to_utf8(out);
}

}  // namespace

std::string unicode_lower(std::string_view text) { return map_case(text, LCMAP_LOWERCASE); }
std::string unicode_upper(std::string_view text) { return map_case(text, LCMAP_UPPERCASE); }

}  // namespace velkin
