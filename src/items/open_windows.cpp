/*
 * Turns the lister's windows into entries that the workspace editor can offer, and into JSON.
 * open_windows_list sorts the windows and pairs each with the draft that window_draft makes from
 * it; open_windows_json then writes both halves of each pair. Detected values are copied into the
 * drafts as found, without normalizing them here.
 */
#include "items/open_windows.h"

#include "platform/program_names.h"
#include "window_detect/window_resolve.h"

namespace velkin {

std::string_view detected_kind_text(DetectedTarget::Kind kind) {
  switch (kind) {
    case DetectedTarget::Kind::Folder: return "folder";
    case DetectedTarget::Kind::File: return "file";
    case DetectedTarget::Kind::Url: return "url";
  }
  return "folder";
}

WorkspaceEntryInput window_draft(const WindowInfo& window, PathStyle style) {
  WorkspaceEntryInput d;
  d.kind = "open";
  d.enabled = true;
  if (!window.detected) {
    d.app_path = window.app_path;
    return d;
  }
  // A file manager's window gives a draft without app_path, so its detected folder is kept as a
  // target alone; other programs keep their path beside the target.
  if (!is_file_manager_exe(window.app_id, style)) d.app_path = window.app_path;
  d.target_kind = std::string(detected_kind_text(window.detected->kind));
  d.target = window.detected->value;
  return d;
}

std::vector<OpenWindow> open_windows_list(WindowLister& lister, PathStyle style) {
  auto windows = lister.list_windows();
  sort_windows(windows);
  std::vector<OpenWindow> out;
  out.reserve(windows.size());
  for (auto& w : windows) {
    // The draft must be made before w is moved into the list, since window_draft reads its
    // strings.
    auto draft = window_draft(w, style);
    out.push_back(OpenWindow{std::move(w), std::move(draft)});
  }
  return out;
}

Json open_windows_json(const std::vector<OpenWindow>& windows) {
  Json out = Json::array();
  for (const auto& ow : windows) {
    const WindowInfo& w = ow.window;
    Json o = Json::object();
    o["app_id"] = w.app_id;
    o["app_path"] = w.app_path;
    o["app_name"] = w.app_name;
    o["title"] = w.title;
    // detected is written as null when nothing was found, but alternatives is left out altogether
    // when empty, so readers must allow for a missing key.
    if (!w.detected) {
      o["detected"] = nullptr;
    } else {
      Json d = Json::object();
      d["kind"] = std::string(detected_kind_text(w.detected->kind));
      d["value"] = w.detected->value;
      d["confidence"] = w.detected->confidence == DetectedTarget::Confidence::Exact ? "exact" : "guess";
      if (!w.detected->alternatives.empty()) d["alternatives"] = w.detected->alternatives;
      o["detected"] = std::move(d);
    }
    Json draft = Json::object();
    draft["item_id"] = json_opt(ow.draft.item_id);
    draft["kind"] = ow.draft.kind;
    draft["app_path"] = json_opt(ow.draft.app_path);
    draft["target_kind"] = json_opt(ow.draft.target_kind);
    draft["target"] = json_opt(ow.draft.target);
    draft["label"] = json_opt(ow.draft.label);
    draft["enabled"] = ow.draft.enabled;
    o["draft"] = std::move(draft);
    out.push_back(std::move(o));
  }
  return out;
}

}  // namespace velkin
