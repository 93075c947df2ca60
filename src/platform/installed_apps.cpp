/*
 * Filters application entries in one pass, sorts the survivors by lowercased name and returns name
 * and path pairs, which a separate function turns into a JSON array. Lowercased copies of the
 * name, path and file name drive the tests, while the entry's own spelling is what comes out.
 * Nothing is kept between calls, so each call looks at the disk again.
 */
#include "platform/installed_apps.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "lib/case_map.h"
#include "lib/utf8_path.h"
#include "platform/program_names.h"

namespace fs = std::filesystem;

namespace velkin {

namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// Where executables carry no ending, the file's permission says what it is.
bool is_program(const std::string& path, const std::string& lowered_path, std::string_view suffix) {
  // With a suffix the ending alone decides, and the suffix must be lowercase to match the lowered
  // path.
  if (!suffix.empty()) return ends_with(lowered_path, suffix);
  std::error_code ec;
  auto perms = fs::status(path_from_utf8(path), ec).permissions();
  if (ec) return false;
  // One execute bit of the three is enough, even if it is not the current user's.
  return (perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
}

}  // namespace

std::vector<InstalledApp> installed_apps_from(const std::vector<AppEntry>& entries, PathStyle style) {
  const ProgramNames& names = program_names(style);
  struct Kept {
    InstalledApp app;
    std::string lowered_name;
  };
  std::vector<Kept> kept;
  std::set<std::string> taken;
  for (const auto& e : entries) {
    if (!e.name) continue;
    std::error_code ec;
    if (!fs::is_regular_file(path_from_utf8(e.path), ec)) continue;  // links followed

    std::string lowered_name = unicode_lower(*e.name);
    std::string lowered_path = unicode_lower(e.path);
    std::string file = unicode_lower(last_segment(e.path, style));
    // With a suffix of ".exe", "Foo.EXE" gives the file "foo.exe" and the stem "foo".
    std::string stem = file;
    if (!names.exe_suffix.empty() && ends_with(stem, names.exe_suffix)) stem.resize(stem.size() - names.exe_suffix.size());

    if (!is_program(e.path, lowered_path, names.exe_suffix)) continue;
    // A helper stem is let through when the entry's shown name contains it, as the entry then
    // presents that program itself.
    if (names_any(names.helper_stems, stem) && !contains(lowered_name, stem)) continue;
    if (contains(lowered_name, "uninstall")) continue;
    // The prefix test also catches numbered names such as "unins000.exe".
    if (file.rfind("unins", 0) == 0 || contains(file, "uninstall")) continue;
    // Comes after the other tests so that a rejected entry never claims the path; otherwise an
    // "Uninstall" entry listed first would hide the real one. Of several accepted entries for one
    // path, the first wins.
    if (!taken.insert(path_key(e.path, style)).second) continue;
    kept.push_back(Kept{InstalledApp{*e.name, e.path}, std::move(lowered_name)});
  }
  // Stable, so entries whose names differ only in case keep their input order.
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.lowered_name < b.lowered_name; });
  std::vector<InstalledApp> out;
  out.reserve(kept.size());
  for (auto& k : kept) out.push_back(std::move(k.app));
  return out;
}

Json installed_apps_json(const std::vector<InstalledApp>& apps) {
  Json out = Json::array();
  for (const auto& a : apps) {
    Json o = Json::object();
    o["name"] = a.name;
    o["app_path"] = a.app_path;
    out.push_back(std::move(o));
  }
  return out;
}

}  // namespace velkin
