/*
 * Maps the case of UTF-8 text with ICU, trying once with a guessed buffer and once with the size
 * ICU reports. On failure the text comes back unchanged.
 */
#include "lib/case_map.h"

#include <memory>

#include <unicode/ucasemap.h>

namespace velkin {

namespace {

using MapFn = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// Lets unique_ptr close the ICU map on every return path.
struct CaseMapCloser {
  void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

std::string map_case(std::string_view text, MapFn fn) {
  if (text.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  // The root locale: no language-specific rules.
  std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
  if (U_FAILURE(status)) return std::string(text);
  std::string out(text.size() + 16, '\0');
  // Two passes are enough, because an overflow reports the full length needed.
  for (int attempt = 0; attempt < 2; ++attempt) {
    status = U_ZERO_ERROR;
    int32_t n = fn(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                   static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<size_t>(n), '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::string(text);
    // Cuts the spare zero bytes, which would otherwise count as part of the string.
    out.resize(static_cast<size_t>(n));
    return out;
  }
  return std::string(text);
}

}  // namespace

std::string unicode_lower(std::string_view text) { return map_case(text, ucasemap_utf8ToLower); }
std::string unicode_upper(std::string_view text) { return map_case(text, ucasemap_utf8ToUpper); }

}  // namespace velkin
