#include "window_detect/url.h"

#include "lib/case_map.h"
#include "lib/white_space.h"

namespace velkin {

namespace {

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

bool is_script_address(std::string_view text) {
  std::string t = trim_white_space(text);
  size_t i = 0;
  while (i < t.size() && static_cast<unsigned char>(t[i]) <= 0x20) ++i;
  std::string scheme;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c == ':') break;
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!letter && !(other && !scheme.empty())) return false;
    scheme += c;
  }
  if (i == t.size()) return false;
  scheme = ascii_lower(scheme);
  return scheme == "javascript" || scheme == "vbscript" || scheme == "data";
}

bool is_ipv4_text(std::string_view text) {
  if (text.size() > 15) return false;
  int parts = 0;
  size_t i = 0;
  for (;;) {
    size_t start = i;
    int value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + (text[i] - '0');
      ++i;
      if (i - start > 3) return false;
    }
    size_t digits = i - start;
    if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return false;
    ++parts;
    if (i == text.size()) return parts == 4;
    if (text[i] != '.' || parts == 4) return false;
    ++i;
  }
}

std::optional<std::string> normalize_url(std::string_view text) {
  std::string t = trim_white_space(text);
  if (t.empty() || contains_white_space(t)) return std::nullopt;
  std::string lower = ascii_lower(t);
  if (starts_with(lower, "http://") || starts_with(lower, "https://")) return t;
  if (lower.find("://") != std::string::npos) return std::nullopt;
  if (starts_with(lower, "about:") || starts_with(lower, "data:")) return std::nullopt;

  std::string_view host(t);
  host = host.substr(0, host.find_first_of("/?#"));
  host = host.substr(0, host.find(':'));
  if (ascii_iequals(host, "localhost") || is_ipv4_text(host)) return "http://" + t;
  if (host.find('.') == std::string_view::npos || host.front() == '.' || host.back() == '.') return std::nullopt;
  return "https://" + t;
}

std::string url_key(std::string_view text) {
  std::string key = unicode_lower(trim_white_space(text));
  std::string_view rest(key);
  if (starts_with(rest, "https://")) rest.remove_prefix(8);
  else if (starts_with(rest, "http://")) rest.remove_prefix(7);
  if (starts_with(rest, "www.")) rest.remove_prefix(4);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  return std::string(rest);
}

}  // namespace velkin
