#include "window_detect/file_uri.h"

#include <cstdint>


#include "lib/case_map.h"
#include "lib/utf8.h"

namespace velkin {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string slashes_to_backslashes(std::string s) {
  for (auto& c : s) {
    if (c == '/') c = '\\';
  }
  return s;
}

}  // namespace

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    size_t start = i;
    // One maximal ill-formed subpart at a time.
    if (utf8_next(bytes, i) < 0) out += "\xEF\xBF\xBD";
    else out.append(bytes.substr(start, i - start));
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return replace_invalid_utf8(bytes);
}

std::optional<std::string> file_uri_to_path(std::string_view uri, PathStyle style) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  std::string_view rest = uri.substr(kScheme.size());
  size_t slash = rest.find('/');
  std::string_view host = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);

  std::string p = percent_decode(path);
  while (!p.empty() && p.back() == '/') p.pop_back();
  bool local = host.empty() || ascii_iequals(host, "localhost");

  if (style == PathStyle::Posix) {
    // Another machine's files have no local path here.
    if (!local) return std::nullopt;
    if (p.empty()) return path.empty() ? std::nullopt : std::optional<std::string>("/");
    return p;
  }

  if (!local) return "\\\\" + percent_decode(host) + slashes_to_backslashes(p);
  if (p.size() < 3 || p[0] != '/' || !ascii_letter(p[1]) || p[2] != ':') return std::nullopt;
  std::string out;
  out.push_back(p[1] >= 'a' && p[1] <= 'z' ? static_cast<char>(p[1] - 'a' + 'A') : p[1]);
  out.push_back(':');
  std::string remainder = slashes_to_backslashes(p.substr(3));
  out += remainder.empty() ? std::string("\\") : remainder;
  return out;
}

void add_folder_uri(std::vector<std::string>& list, const std::optional<std::string>& uri, PathStyle style) {
  if (!uri) return;
  auto path = file_uri_to_path(*uri, style);
  if (!path) return;
  for (const auto& existing : list) {
    bool same = style == PathStyle::Windows ? ascii_iequals(existing, *path) : existing == *path;
    if (same) return;
  }
  list.push_back(std::move(*path));
}

}  // namespace velkin
