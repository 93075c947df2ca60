/*
 * Maps letter case in UTF-8 text, through the Windows API on Windows and ICU elsewhere, chosen at
 * compile time. Both map_case variants return the text unchanged when the platform call fails, so
 * callers get no error to handle. The ascii functions use neither and work byte by byte.
 */
#include "lib/case_map.h"

#include <memory>

#ifdef _WIN32
#include <windows.h>

#include "lib/win32_text.h"
#else
#include <unicode/ucasemap.h>
#endif

namespace velkin {

namespace {

#ifdef _WIN32

// The invariant locale's mapping: no language-specific rules. It maps one UTF-16 unit
// to one, so the one unconditional lower-case expansion (U+0130, capital I with dot
// above, to i and a combining dot) is made here.
std::string map_case(std::string_view text, DWORD flags) {
  // LCMapStringEx fails on a source length of zero, so empty text is answered here.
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
  // The first call, without a buffer, only asks for the length; the second fills it. The source
  // length is passed explicitly, so no terminating zero is counted or written.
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

#else

using MapFn = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

struct CaseMapCloser {
  void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

// `fn` is ICU's lower or upper mapping, which share one signature. Lengths are in bytes, not
// characters.
std::string map_case(std::string_view text, MapFn fn) {
  if (text.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  // The root locale: no language-specific rules.
  std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
  if (U_FAILURE(status)) return std::string(text);
  // Mapping can lengthen the text: U+0390 takes 2 bytes, its upper case 6. Ten of them are 20
  // bytes, so the buffer gets 36 and the first pass overflows; ICU reports 60, and the second pass
  // fits.
  std::string out(text.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // ICU functions return at once when the status already holds an error, so the overflow must be
    // cleared before the retry.
    status = U_ZERO_ERROR;
    int32_t n = fn(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                   static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<size_t>(n), '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<size_t>(n));
    return out;
  }
  return std::string(text);
}

#endif

char lower_byte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

#ifdef _WIN32
std::string unicode_lower(std::string_view text) { return map_case(text, LCMAP_LOWERCASE); }
std::string unicode_upper(std::string_view text) { return map_case(text, LCMAP_UPPERCASE); }
#else
std::string unicode_lower(std::string_view text) { return map_case(text, ucasemap_utf8ToLower); }
std::string unicode_upper(std::string_view text) { return map_case(text, ucasemap_utf8ToUpper); }
#endif

// Bytes of multi-byte UTF-8 characters are all 0x80 or above, so lowering byte by byte can't
// damage them.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = lower_byte(c);
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower_byte(a[i]) != lower_byte(b[i])) return false;
  }
  return true;
}

}  // namespace velkin
