#include "window_detect/window_details.h"

#include "lib/case_map.h"
#include "platform/program_names.h"
#include "window_detect/url.h"

namespace velkin {

namespace {

std::optional<DetectedTarget> file_manager_rule(const DetectionContext& context, uint64_t window) {
  auto it = context.explorer_folders.find(window);
  if (it == context.explorer_folders.end() || it->second.empty()) return std::nullopt;
  const auto& entries = it->second;
  DetectedTarget d;
  d.value = entries.front().path;
  for (size_t i = 1; i < entries.size(); ++i) d.alternatives.push_back(entries[i].path);
  bool exact = entries.size() == 1 || entries.front().visible;
  d.confidence = exact ? DetectedTarget::Confidence::Exact : DetectedTarget::Confidence::Guess;
  d.kind = DetectedTarget::Kind::Folder;
  return d;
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

  if (!context.include_own && context.detect_folders && file_manager) {
    if (auto it = context.explorer_folders.find(window.window); it != context.explorer_folders.end()) {
      for (const auto& e : it->second) info.folders.push_back(e.path);
    }
  }

  if (!context.detect_folders && !context.detect_urls) return info;
  if (file_manager) {
    info.detected = file_manager_rule(context, window.window);
  } else if (context.detect_folders && editor_edition(name, context.style)) {
    if (context.editors) info.detected = context.editors->detect(context.vscode_folders, name, info.title);
  } else {
    info.detected = browser_rule(context, window.window);
  }
  return info;
}

}  // namespace velkin
