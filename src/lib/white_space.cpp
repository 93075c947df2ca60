#include "lib/white_space.h"

#include "lib/utf8.h"

namespace velkin {

std::string trim_white_space(std::string_view text) {
  // Forward only: a lead byte is never a trail byte, so the characters at the end
  // decode the same from either side. An ill-formed sequence is kept as text.
  size_t begin = 0;
  size_t end = 0;  // past the last character that is not white space
  bool leading = true;
  for (size_t i = 0; i < text.size();) {
    int32_t c = utf8_next(text, i);
    bool space = c >= 0 && is_unicode_white_space(static_cast<char32_t>(c));
    if (leading) {
      if (space) {
        begin = i;
        continue;
      }
      leading = false;
    }
    if (!space) end = i;
  }
  if (leading) return {};
  return std::string(text.substr(begin, end - begin));
}

bool contains_white_space(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    int32_t c = utf8_next(text, i);
    if (c >= 0 && is_unicode_white_space(static_cast<char32_t>(c))) return true;
  }
  return false;
}

}  // namespace velkin
