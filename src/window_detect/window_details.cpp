#include "window_detect/window_details.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "lib/case_map.h"
#include "lib/utf8_path.h"
#include "lib/white_space.h"
#include "platform/program_names.h"
#include "window_detect/url.h"

namespace velkin {

bool is_browser_exe(std::string_view file_name, PathStyle style) {
  return names_any(program_names(style).browsers, file_name);
}

namespace {

std::optional<DetectedTarget> file_manager_rule(const DetectionContext& context, uint64_t window) {
  auto it = context.explorer_folders.find(window);
  if (it == context.explorer_folders.end() || it->second.empty()) return std::nullopt;
  const auto& entries = it->second;
  DetectedTarget d;
  d.value = entries.front().path;
  for (size_t i = 1; i < entries.size(); ++i) d.alternatives.push_back(entries[i].path);
  bool exact = !context.folders_guessed && (entries.size() == 1 || entries.front().visible);
  d.confidence = exact ? DetectedTarget::Confidence::Exact : DetectedTarget::Confidence::Guess;
  d.kind = DetectedTarget::Kind::Folder;
  return d;
}

// Free desktops' file managers cannot be asked which folder a window shows; those set
// to put the folder's full path in the title ("/home/me/site", "/home/me/site — Dolphin")
// tell it there. Only a folder that exists counts, and only as a guess: the title
// is the window's own text.
std::optional<DetectedTarget> title_folder_rule(const std::string& title) {
  std::string text = trim_white_space(title);
  if (text == "~" || text.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return std::nullopt;
    text = std::string(home) + text.substr(1);
  }
  if (text.empty() || text.front() != '/') return std::nullopt;
  // The path is the whole title or what comes before one of its " - " separators; a
  // folder's name may hold one too, so the longest existing folder wins.
  std::vector<size_t> ends{text.size()};
  for (std::string_view sep : {" - ", " \xE2\x80\x94 ", " \xE2\x80\x93 "}) {
    for (size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, at + 1)) ends.push_back(at);
  }
  std::sort(ends.begin(), ends.end(), std::greater<>());
  for (size_t end : ends) {
    std::string candidate = text.substr(0, end);
    while (candidate.size() > 1 && candidate.back() == '/') candidate.pop_back();
    std::error_code ec;
    if (!std::filesystem::is_directory(path_from_utf8(candidate), ec)) continue;
    DetectedTarget d;
    d.value = std::move(candidate);
    d.confidence = DetectedTarget::Confidence::Guess;
    d.kind = DetectedTarget::Kind::Folder;
    return d;
  }
  return std::nullopt;
}

// Every browser window shares the listing's one deadline, so the waits do not add up.
std::optional<DetectedTarget> browser_rule(DetectionContext& context, uint64_t window) {
  auto it = context.browser_urls.find(window);
  if (it == context.browser_urls.end()) return std::nullopt;
  std::optional<std::optional<std::string>> message;
  if (it->second.recv_until(context.started + kBrowserDeadline, &message) != AddressChannel::RecvStatus::Message) {
    return std::nullopt;
  }
  if (!message || !*message) return std::nullopt;
  auto address = normalize_url(**message);
  if (!address) return std::nullopt;
  DetectedTarget d;
  d.value = std::move(*address);
  d.confidence = DetectedTarget::Confidence::Guess;
  d.kind = DetectedTarget::Kind::Url;
  return d;
}

}  // namespace

WindowInfo window_details(DetectionContext& context, ResolvedWindow window) {
  const std::string name = ascii_lower(window.app_id);
  const bool file_manager = is_file_manager_exe(name, context.style);
  WindowInfo info;
  info.app_id = std::move(window.app_id);
  info.app_path = std::move(window.app_path);
  info.app_name = std::move(window.app_name);
  info.title = std::move(window.title);

  if (!context.include_own && context.detect_folders && file_manager && !context.folders_guessed) {
    if (auto it = context.explorer_folders.find(window.window); it != context.explorer_folders.end()) {
      for (const auto& e : it->second) info.folders.push_back(e.path);
    }
  }

  if (!context.detect_folders && !context.detect_urls) return info;
  if (file_manager) {
    info.detected = file_manager_rule(context, window.window);
    if (!info.detected && context.detect_folders && context.style == PathStyle::Posix) {
      info.detected = title_folder_rule(info.title);
    }
  } else if (context.detect_folders && editor_edition(name, context.style)) {
    if (context.editors) info.detected = context.editors->detect(context.vscode_folders, name, info.title);
  } else {
    info.detected = browser_rule(context, window.window);
  }
  return info;
}

}  // namespace velkin
