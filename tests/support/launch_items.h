/*
 * Builds a WorkspaceItem from the fields a launch case varies, and turns a launch outcome into
 * text to compare with an expected string.
 */
#pragma once

// Workspace items as the launcher receives them, and its effects as text for tables.

#include <optional>
#include <string>
#include <variant>

#include "items/workspace.h"
#include "platform/item_launcher.h"

namespace velkin::testing {

inline WorkspaceItem launch_item(std::string kind, std::optional<std::string> app,
                                 std::optional<std::string> target_kind, std::optional<std::string> target,
                                 std::string id = "I") {
  WorkspaceItem w;
  w.id = std::move(id);
  w.kind = std::move(kind);
  w.app_path = std::move(app);
  w.target_kind = std::move(target_kind);
  w.target = std::move(target);
  return w;
}

// Any effect other than Started reads as "already running", so a new LaunchEffect value would need
// a branch of its own here.
inline std::string effect_text(const std::variant<LaunchEffect, std::string>& e) {
  if (auto* s = std::get_if<std::string>(&e)) return "error: " + *s;
  return std::get<LaunchEffect>(e) == LaunchEffect::Started ? "started" : "already running";
}

}  // namespace velkin::testing
