#include "platform/linux/icon_theme.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "lib/foreign_file.h"
#include "platform/linux/desktop_entry.h"

namespace fs = std::filesystem;

namespace velkin {

namespace {

struct ThemeDir {
  std::string path;
  int size = 0;
  int min_size = 0;
  int max_size = 0;
  int threshold = 2;
  enum class Type { Fixed, Scalable, Threshold } type = Type::Threshold;
};

struct ThemeIndex {
  std::vector<std::string> inherits;
  std::vector<ThemeDir> dirs;
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::vector<std::string> split_list(std::string_view v) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= v.size()) {
    size_t end = v.find(',', start);
    if (end == std::string_view::npos) end = v.size();
    auto part = trim(v.substr(start, end - start));
    if (!part.empty()) out.emplace_back(part);
    start = end + 1;
  }
  return out;
}

int to_int(const std::string& v, int fallback) {
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  if (end == v.c_str() || n < 0 || n > INT_MAX) return fallback;
  return static_cast<int>(n);
}

// The largest themes' index names a few hundred folders in some tens of kB.
constexpr size_t kThemeIndexLimit = 1u << 20;

std::optional<ThemeIndex> read_index(const std::vector<fs::path>& roots, const std::string& theme) {
  for (const auto& root : roots) {
    auto text = read_foreign_file(root / theme / "index.theme", kThemeIndexLimit);
    if (!text) continue;
    std::istringstream in(std::move(*text));
    std::map<std::string, std::map<std::string, std::string>> groups;
    std::string group;
    for (std::string raw; std::getline(in, raw);) {
      auto line = trim(raw);
      if (line.empty() || line.front() == '#') continue;
      if (line.front() == '[' && line.back() == ']') {
        group = std::string(line.substr(1, line.size() - 2));
        continue;
      }
      auto eq = line.find('=');
      if (eq == std::string_view::npos) continue;
      groups[group][std::string(trim(line.substr(0, eq)))] = std::string(trim(line.substr(eq + 1)));
    }
    ThemeIndex index;
    auto& head = groups["Icon Theme"];
    index.inherits = split_list(head["Inherits"]);
    for (const auto& d : split_list(head["Directories"])) {
      auto g = groups.find(d);
      if (g == groups.end()) continue;
      auto& keys = g->second;
      ThemeDir dir;
      dir.path = d;
      dir.size = to_int(keys["Size"], 0);
      if (dir.size <= 0) continue;
      dir.min_size = to_int(keys.count("MinSize") ? keys["MinSize"] : "", dir.size);
      dir.max_size = to_int(keys.count("MaxSize") ? keys["MaxSize"] : "", dir.size);
      dir.threshold = to_int(keys.count("Threshold") ? keys["Threshold"] : "", 2);
      const std::string& type = keys["Type"];
      dir.type = type == "Fixed" ? ThemeDir::Type::Fixed
                 : type == "Scalable" ? ThemeDir::Type::Scalable
                                      : ThemeDir::Type::Threshold;
      index.dirs.push_back(std::move(dir));
    }
    return index;
  }
  return std::nullopt;
}

bool matches_size(const ThemeDir& d, int size) {
  switch (d.type) {
    case ThemeDir::Type::Fixed: return d.size == size;
    case ThemeDir::Type::Scalable: return d.min_size <= size && size <= d.max_size;
    case ThemeDir::Type::Threshold: return d.size - d.threshold <= size && size <= d.size + d.threshold;
  }
  return false;
}

int size_distance(const ThemeDir& d, int size) {
  switch (d.type) {
    case ThemeDir::Type::Fixed: return std::abs(d.size - size);
    case ThemeDir::Type::Scalable:
      if (size < d.min_size) return d.min_size - size;
      if (size > d.max_size) return size - d.max_size;
      return 0;
    case ThemeDir::Type::Threshold:
      if (size < d.size - d.threshold) return d.min_size - size;
      if (size > d.size + d.threshold) return size - d.max_size;
      return 0;
  }
  return INT_MAX;
}

constexpr const char* kThemeExtensions[] = {".png", ".svg"};

std::optional<fs::path> in_dir(const std::vector<fs::path>& roots, const std::string& theme, const ThemeDir& d,
                               std::string_view icon) {
  for (const auto& root : roots) {
    for (const char* ext : kThemeExtensions) {
      fs::path p = root / theme / d.path / (std::string(icon) + ext);
      std::error_code ec;
      if (fs::is_regular_file(p, ec)) return p;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> lookup(const IconSearch& s, const ThemeIndex& index, const std::string& theme,
                               std::string_view icon, int size) {
  for (const auto& d : index.dirs) {
    if (!matches_size(d, size)) continue;
    if (auto p = in_dir(s.theme_roots, theme, d, icon)) return p;
  }
  std::optional<fs::path> best;
  int best_distance = INT_MAX;
  for (const auto& d : index.dirs) {
    int distance = size_distance(d, size);
    if (distance >= best_distance) continue;
    if (auto p = in_dir(s.theme_roots, theme, d, icon)) {
      best = std::move(p);
      best_distance = distance;
    }
  }
  return best;
}

std::optional<fs::path> in_themes(const IconSearch& s, const std::string& theme, std::string_view icon, int size,
                                  std::set<std::string>& visited) {
  if (!visited.insert(theme).second) return std::nullopt;
  auto index = read_index(s.theme_roots, theme);
  if (!index) return std::nullopt;
  if (auto p = lookup(s, *index, theme, icon, size)) return p;
  for (const auto& parent : index->inherits) {
    if (parent == "hicolor") continue;  // always searched last
    if (auto p = in_themes(s, parent, icon, size, visited)) return p;
  }
  return std::nullopt;
}

}  // namespace

IconSearch default_icon_search(std::string theme) {
  IconSearch s;
  s.theme = std::move(theme);
  if (const char* home = std::getenv("HOME"); home && *home) s.theme_roots.push_back(fs::path(home) / ".icons");
  for (const auto& d : xdg_data_dirs()) s.theme_roots.push_back(d / "icons");
  s.pixmap_dirs.emplace_back("/usr/share/pixmaps");
  return s;
}

std::optional<fs::path> find_icon(const IconSearch& search, std::string_view icon, int size) {
  if (icon.empty()) return std::nullopt;
  if (icon.front() == '/') {
    std::error_code ec;
    if (fs::is_regular_file(fs::path(std::string(icon)), ec)) return fs::path(std::string(icon));
    return std::nullopt;
  }
  if (icon.find('/') != std::string_view::npos) return std::nullopt;
  // Older entries name the file with its ending.
  std::string name(icon);
  for (const char* ext : {".png", ".svg", ".xpm"}) {
    std::string_view e(ext);
    if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) {
      name.resize(name.size() - e.size());
      break;
    }
  }
  std::set<std::string> visited;
  if (!search.theme.empty()) {
    if (auto p = in_themes(search, search.theme, name, size, visited)) return p;
  }
  if (auto p = in_themes(search, "hicolor", name, size, visited)) return p;
  for (const auto& dir : search.pixmap_dirs) {
    for (const char* ext : {".png", ".svg", ".xpm"}) {
      fs::path p = dir / (name + ext);
      std::error_code ec;
      if (fs::is_regular_file(p, ec)) return p;
    }
  }
  return std::nullopt;
}

}  // namespace velkin
