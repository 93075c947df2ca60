#include "platform/linux/desktop_entry.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "lib/case_map.h"

#include "lib/foreign_file.h"

namespace fs = std::filesystem;

namespace velkin {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The escapes of a string value: \s \n \t \r \\.
std::string unescape_value(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      char c = v[++i];
      switch (c) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\'; out += c; break;
      }
    } else {
      out += v[i];
    }
  }
  return out;
}

bool truthy(std::string_view v) { return v == "true"; }

// A string list: values ended (or separated) by ';', with a backslash before a literal one.
std::vector<std::string> string_list(std::string_view raw) {
  std::vector<std::string> out;
  std::string cur;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == ';') {
      cur += ';';
      ++i;
    } else if (raw[i] == ';') {
      out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += raw[i];
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// The non-empty parts of a colon-separated list (PATH, XDG_DATA_DIRS...).
std::vector<std::string> split_colons(std::string_view s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find(':', start);
    if (end == std::string_view::npos) end = s.size();
    if (end > start) out.emplace_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The locale's fallbacks in the order the desktop-entry rules match them.
std::vector<std::string> locale_keys(std::string_view locale) {
  std::string lang(locale), country, modifier;
  if (auto at = lang.find('@'); at != std::string::npos) {
    modifier = lang.substr(at + 1);
    lang.resize(at);
  }
  if (auto us = lang.find('_'); us != std::string::npos) {
    country = lang.substr(us + 1);
    lang.resize(us);
  }
  std::vector<std::string> keys;
  if (lang.empty()) return keys;
  if (!country.empty() && !modifier.empty()) keys.push_back(lang + "_" + country + "@" + modifier);
  if (!country.empty()) keys.push_back(lang + "_" + country);
  if (!modifier.empty()) keys.push_back(lang + "@" + modifier);
  keys.push_back(lang);
  return keys;
}

// An entry with every translation of a large desktop stays under 100 kB.
constexpr size_t kDesktopEntryLimit = 1u << 20;

bool is_executable_file(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return false;
  return ::access(p.c_str(), X_OK) == 0;
}

// TryExec: a path must name an executable file; a bare name is looked up on PATH.
bool installed(std::string_view program, std::string_view path_env);

}  // namespace

std::optional<DesktopEntry> parse_desktop_entry(std::string_view text, std::string_view locale) {
  const auto wanted = locale_keys(locale);
  DesktopEntry e;
  bool in_group = false, seen_group = false;
  size_t name_rank = wanted.size() + 1;  // lower is better; wanted.size() is the plain key
  std::istringstream lines{std::string(text)};
  for (std::string raw; std::getline(lines, raw);) {
    std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      if (in_group) break;  // only the first group is the entry
      in_group = line == "[Desktop Entry]";
      seen_group = seen_group || in_group;
      if (!in_group) return std::nullopt;
      continue;
    }
    if (!in_group) continue;
    auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = trim(line.substr(0, eq));
    std::string value = unescape_value(trim(line.substr(eq + 1)));
    if (key == "Type") e.type = value;
    else if (key == "Exec") e.exec = value;
    else if (key == "Icon") e.icon = value;
    else if (key == "NoDisplay") e.no_display = truthy(value);
    else if (key == "Hidden") e.hidden = truthy(value);
    else if (key == "Terminal") e.terminal = truthy(value);
    else if (key == "TryExec") e.try_exec = value;
    else if (key == "OnlyShowIn") e.only_show_in = string_list(value);
    else if (key == "NotShowIn") e.not_show_in = string_list(value);
    else if (key == "Name") {
      if (wanted.size() < name_rank) {
        e.name = value;
        name_rank = wanted.size();
      }
    } else if (key.substr(0, 5) == "Name[" && key.back() == ']') {
      std::string_view loc = key.substr(5, key.size() - 6);
      for (size_t i = 0; i < wanted.size() && i < name_rank; ++i) {
        if (wanted[i] == loc) {
          e.name = value;
          name_rank = i;
          break;
        }
      }
    }
  }
  if (!seen_group) return std::nullopt;
  return e;
}

namespace {

struct ExecWords {
  std::vector<std::string> words;
  std::optional<size_t> target_at;  // the word a file or address code stood in for
};

// The quoting of the Desktop Entry rules: a word in double quotes, where a backslash
// takes the next ", `, $ or \ literally. What those rules leave undefined is read as
// the common launchers read it: single quotes, and a backslash outside quotes.
std::optional<ExecWords> exec_words(std::string_view exec) {
  ExecWords out;
  std::string cur;
  bool in_word = false;  // quotes or a character seen: "" is a word, %U alone is not
  bool target_code = false;
  auto end_word = [&] {
    if (in_word) out.words.push_back(std::move(cur));
    else if (target_code && !out.target_at) out.target_at = out.words.size();
    cur.clear();
    in_word = target_code = false;
  };
  for (size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      end_word();
      continue;
    }
    if (c == '"') {
      in_word = true;
      for (++i;; ++i) {
        if (i >= exec.size()) return std::nullopt;
        char q = exec[i];
        if (q == '"') break;
        if (q == '\\') {
          if (i + 1 >= exec.size()) return std::nullopt;
          char n = exec[i + 1];
          if (n == '"' || n == '`' || n == '$' || n == '\\') ++i;
          cur += exec[i];
        } else if (q == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
          cur += '%';
          ++i;
        } else {
          cur += q;  // a code inside quotes means nothing defined: kept as written
        }
      }
      continue;
    }
    if (c == '\'') {
      in_word = true;
      size_t close = exec.find('\'', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      cur.append(exec.substr(i + 1, close - i - 1));
      i = close;
      continue;
    }
    if (c == '%') {
      if (i + 1 >= exec.size()) return std::nullopt;
      char code = exec[++i];
      if (code == '%') {
        cur += '%';
        in_word = true;
        continue;
      }
      // Files and addresses (f F u U) are what a launch fills in; i, c and k this
      // program does not expand; d D n N v m are deprecated and dropped.
      if (std::string_view("fFuUickdDnNvm").find(code) == std::string_view::npos) return std::nullopt;
      if (code == 'f' || code == 'F' || code == 'u' || code == 'U') target_code = true;
      continue;
    }
    if (c == '\\' && i + 1 < exec.size()) c = exec[++i];
    in_word = true;
    cur += c;
  }
  end_word();
  return out;
}

bool env_name(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> split_exec(std::string_view exec) {
  auto w = exec_words(exec);
  if (!w) return std::nullopt;
  return std::move(w->words);
}

std::optional<ExecLine> parse_exec(std::string_view exec) {
  auto w = exec_words(exec);
  if (!w || w->words.empty()) return std::nullopt;
  const auto& words = w->words;
  size_t program = 0;
  // env NAME=value... program: the program is the word after the assignments. With
  // options (-i, -u NAME) the line is left to env itself.
  if (fs::path(words[0]).filename() == "env") {
    size_t i = 1;
    while (i < words.size()) {
      auto eq = words[i].find('=');
      if (eq == std::string::npos || !env_name(std::string_view(words[i]).substr(0, eq))) break;
      ++i;
    }
    // A word with '=' that names no variable is env's to read, as is an option.
    const std::string& next = i < words.size() ? words[i] : std::string();
    if (!next.empty() && next[0] != '-' && next.find('=') == std::string::npos) program = i;
  }
  if (words[program].empty()) return std::nullopt;
  ExecLine line;
  if (program > 0) line.env.assign(words.begin() + 1, words.begin() + static_cast<std::ptrdiff_t>(program));
  line.program = words[program];
  line.args.assign(words.begin() + static_cast<std::ptrdiff_t>(program) + 1, words.end());
  if (w->target_at && *w->target_at > program) line.target_at = *w->target_at - program - 1;
  return line;
}

std::string messages_locale() {
  std::string v;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* s = std::getenv(name);
    if (s && *s) {
      v = s;
      break;
    }
  }
  if (v == "C" || v == "POSIX" || v.rfind("C.", 0) == 0) return {};
  std::string modifier;
  if (auto at = v.find('@'); at != std::string::npos) {
    modifier = v.substr(at);
    v.resize(at);
  }
  if (auto dot = v.find('.'); dot != std::string::npos) v.resize(dot);
  return v + modifier;
}

std::optional<std::string> find_program(std::string_view program, std::string_view path_env) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string_view::npos) return std::string(program);
  // Only absolute folders: an empty or relative entry would be the current folder.
  for (const auto& dir : split_colons(path_env)) {
    if (dir.front() != '/') continue;
    fs::path candidate = fs::path(dir) / std::string(program);
    if (is_executable_file(candidate)) return candidate.string();
  }
  return std::nullopt;
}

namespace {

bool installed(std::string_view program, std::string_view path_env) {
  if (program.find('/') != std::string_view::npos) return is_executable_file(fs::path(std::string(program)));
  return find_program(program, path_env).has_value();
}

}  // namespace

std::vector<std::string> current_desktops() {
  const char* d = std::getenv("XDG_CURRENT_DESKTOP");
  return d ? split_colons(d) : std::vector<std::string>{};
}

bool shown_on(const DesktopEntry& entry, const std::vector<std::string>& desktops) {
  auto names = [](const std::vector<std::string>& list, const std::string& d) {
    return std::find(list.begin(), list.end(), d) != list.end();
  };
  for (const auto& d : desktops) {
    if (names(entry.only_show_in, d)) return true;
    if (names(entry.not_show_in, d)) return false;
  }
  return entry.only_show_in.empty();
}

std::vector<fs::path> xdg_data_dirs() {
  std::vector<fs::path> dirs;
  const char* home_data = std::getenv("XDG_DATA_HOME");
  if (home_data && home_data[0] == '/') {
    dirs.emplace_back(home_data);
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dirs.push_back(fs::path(home) / ".local" / "share");
  }
  const char* data = std::getenv("XDG_DATA_DIRS");
  for (const auto& dir : split_colons(data && *data ? data : "/usr/local/share:/usr/share")) {
    if (dir.front() == '/') dirs.emplace_back(dir);
  }
  return dirs;
}

namespace {

// 0: the entry starts the program without arguments; 1: its id or name is the
// program's file name; 2: any other entry of the program.
int program_rank(const DesktopApp& a) {
  if (a.exec.args.empty()) return 0;
  std::string file = fs::path(a.program).filename().string();
  std::string_view id = a.id;
  if (id.size() > 8 && id.substr(id.size() - 8) == ".desktop") id.remove_suffix(8);
  if (auto dot = id.rfind('.'); dot != std::string_view::npos) {
    if (ascii_iequals(id.substr(dot + 1), file)) return 1;
  }
  if (ascii_iequals(id, file) || ascii_iequals(a.name, file)) return 1;
  return 2;
}

// Each program's best entry moves to where its first entry stood; the others keep
// their order after it.
void prefer_program_entries(std::vector<DesktopApp>& apps) {
  std::map<std::string, size_t> first;
  std::vector<std::tuple<size_t, int, size_t>> keys;  // first place of the program, rank, place
  for (size_t i = 0; i < apps.size(); ++i) {
    size_t at = first.emplace(apps[i].program, i).first->second;
    keys.emplace_back(at, program_rank(apps[i]), i);
  }
  std::vector<size_t> order(apps.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<DesktopApp> sorted;
  sorted.reserve(apps.size());
  for (size_t i : order) sorted.push_back(std::move(apps[i]));
  apps = std::move(sorted);
}

}  // namespace

std::vector<DesktopApp> desktop_applications(const std::vector<fs::path>& data_dirs, std::string_view locale,
                                             std::string_view path_env, const std::vector<std::string>& desktops) {
  std::vector<DesktopApp> out;
  std::set<std::string> seen;
  for (const auto& data : data_dirs) {
    fs::path root = data / "applications";
    std::vector<std::pair<std::string, fs::path>> files;  // id, file
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    if (ec) continue;
    for (fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      const auto& p = it->path();
      if (p.extension() != ".desktop") continue;
      std::error_code fec;
      if (!it->is_regular_file(fec)) continue;
      std::string id = fs::relative(p, root, fec).generic_string();
      if (fec) continue;
      std::replace(id.begin(), id.end(), '/', '-');
      files.emplace_back(std::move(id), p);
    }
    std::sort(files.begin(), files.end());
    for (const auto& [id, file] : files) {
      if (!seen.insert(id).second) continue;  // an earlier folder's file of this id decides
      auto text = read_foreign_file(file, kDesktopEntryLimit);
      if (!text) continue;
      auto entry = parse_desktop_entry(*text, locale);
      if (!entry || entry->type != "Application" || entry->hidden || entry->no_display) continue;
      if (!entry->name || entry->name->empty() || !entry->exec) continue;
      if (!shown_on(*entry, desktops)) continue;
      if (entry->try_exec && !installed(*entry->try_exec, path_env)) continue;
      auto exec = parse_exec(*entry->exec);
      if (!exec) continue;
      auto program = find_program(exec->program, path_env);
      if (!program) continue;
      out.push_back(DesktopApp{id, *entry->name, std::move(*program), std::move(*exec), entry->icon, entry->terminal});
    }
  }
  prefer_program_entries(out);
  return out;
}

}  // namespace velkin
