/*
 * Converts between UTF-8 and UTF-16 code unit by code unit and turns Windows error codes into
 * UTF-8 messages. Decoding and encoding of UTF-8 rest on utf8_next and append_utf8; the surrogate
 * arithmetic is done here.
 */
#include "lib/win32_text.h"

#include <windows.h>

#include "lib/utf8.h"

namespace velkin {

std::wstring utf8_to_wide(std::string_view text) {
  std::wstring out;
  // Enough for the whole result: no sequence yields more UTF-16 units than it has bytes.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    int32_t c = utf8_next(text, i);
    if (c < 0) c = 0xFFFD;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits give D83D and whose low ten bits give DE00.
      c -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (c >> 10));
      out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
  }
  return out;
}

std::string wide_to_utf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = static_cast<uint16_t>(text[i]);
    // The second unit is skipped only when it completes the pair; otherwise it is examined by
    // itself in the next round.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      char32_t low = static_cast<uint16_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    append_utf8(out, c);  // a lone surrogate comes out as U+FFFD
  }
  return out;
}

bool wide_is_valid(std::wstring_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<uint16_t>(text[i]);
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size()) return false;
      auto low = static_cast<uint16_t>(text[i + 1]);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

std::string system_error_text(uint32_t code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and writes its address into buffer, hence
  // the cast and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, as no
  // arguments are passed.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (n > 0 && buffer) {
    text = wide_to_utf8(std::wstring_view(buffer, n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  }
  if (buffer) LocalFree(buffer);
  if (text.empty()) text = "system error";
  return text + " (os error " + std::to_string(code) + ")";
}

}  // namespace velkin
