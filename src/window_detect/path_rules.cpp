#include "window_detect/path_rules.h"

#include "lib/case_map.h"
#include "lib/white_space.h"

namespace velkin {

namespace {

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The text without its trailing separators.
std::string_view strip_trailing(std::string_view text, PathStyle style) {
  while (!text.empty() && is_path_separator(text.back(), style)) text.remove_suffix(1);
  return text;
}

}  // namespace

bool is_path_separator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::Windows && c == '\\');
}

std::string path_key(std::string_view text, PathStyle style) {
  std::string t = trim_white_space(text);
  if (style == PathStyle::Posix) {
    if (t.empty()) return t;
    auto kept = strip_trailing(t, style);
    return kept.empty() ? std::string("/") : std::string(kept);
  }
  for (auto& c : t) {
    if (c == '/') c = '\\';
  }
  std::string key = unicode_lower(t);
  while (!key.empty() && key.back() == '\\') key.pop_back();
  if (!key.empty() && key.back() == ':') key.push_back('\\');
  return key;
}

bool same_path(std::string_view a, std::string_view b, PathStyle style) {
  return path_key(a, style) == path_key(b, style);
}

std::string last_segment(std::string_view path, PathStyle style) {
  auto kept = strip_trailing(path, style);
  if (kept.empty()) {
    // Only the POSIX root names something when nothing but separators is left.
    return style == PathStyle::Posix && !path.empty() ? std::string("/") : std::string();
  }
  size_t cut = kept.size();
  while (cut > 0 && !is_path_separator(kept[cut - 1], style)) --cut;
  return std::string(kept.substr(cut));
}

bool is_full_path(std::string_view text, PathStyle style) {
  if (style == PathStyle::Posix) return !text.empty() && text[0] == '/';
  if (text.size() >= 3 && ascii_letter(text[0]) && text[1] == ':' && is_path_separator(text[2], style)) return true;
  return text.size() >= 2 && is_path_separator(text[0], style) && is_path_separator(text[1], style);
}

std::string_view example_full_path(PathStyle style) {
  return style == PathStyle::Windows ? "C:\\Projects\\notes" : "/home/me/Projects/notes";
}

}  // namespace velkin
