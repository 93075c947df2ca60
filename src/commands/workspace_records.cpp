/*
 * Decodes workspace entries from JSON and turns a workspace result into a reply.
 * read_workspace_entries passes each list element to read_entry, which takes either an object or a
 * positional array; both forms fill the same struct and fail with a reason text.
 */
#include "commands/workspace_records.h"

#include "commands/record_reader.h"

namespace velkin {

namespace {

constexpr const char* kEntryName = "WorkspaceEntryInput";

// The array form: [item_id, kind, app_path, target_kind, target, label, enabled?].
Decoded<WorkspaceEntryInput> read_entry_array(const Json& a) {
  using Out = Decoded<WorkspaceEntryInput>;
  // Six or seven elements pass. With five, the reason reads "invalid length 5, expected struct
  // WorkspaceEntryInput with 7 elements". This check also keeps a[0] to a[5] in range.
  if (a.size() < 6) {
    return Out::fail("invalid length " + std::to_string(a.size()) + ", expected struct " + kEntryName +
                     " with 7 elements");
  }
  if (a.size() > 7) return Out::fail("invalid length " + std::to_string(a.size()) + ", expected fewer elements in array");
  // Null and a wrong type both give nullopt; only the wrong type sets reason, so callers must look
  // at reason to tell them apart.
  auto opt_text = [](const Json& v, std::string& reason) -> std::optional<std::string> {
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) {
      reason = type_mismatch_reason(v, "a string");
      return std::nullopt;
    }
    return v.get<std::string>();
  };
  std::string reason;
  WorkspaceEntryInput e;
  e.item_id = opt_text(a[0], reason);
  // Each further step runs only while reason is empty, so the first bad element is the one
  // reported.
  if (reason.empty()) {
    if (a[1].is_string()) e.kind = a[1].get<std::string>();
    else reason = type_mismatch_reason(a[1], "a string");
  }
  if (reason.empty()) e.app_path = opt_text(a[2], reason);
  if (reason.empty()) e.target_kind = opt_text(a[3], reason);
  if (reason.empty()) e.target = opt_text(a[4], reason);
  if (reason.empty()) e.label = opt_text(a[5], reason);
  // With six elements, enabled keeps the struct's own default.
  if (reason.empty() && a.size() == 7) {
    if (a[6].is_boolean()) e.enabled = a[6].get<bool>();
    else reason = type_mismatch_reason(a[6], "a boolean");
  }
  if (!reason.empty()) return Out::fail(reason);
  return Out::ok(std::move(e));
}

Decoded<WorkspaceEntryInput> read_entry(const Json& v) {
  using Out = Decoded<WorkspaceEntryInput>;
  if (v.is_array()) return read_entry_array(v);
  RecordReader r(v, kEntryName);
  WorkspaceEntryInput e;
  e.item_id = r.opt_text("item_id");
  e.kind = r.text("kind");
  e.app_path = r.opt_text("app_path");
  e.target_kind = r.opt_text("target_kind");
  e.target = r.opt_text("target");
  e.label = r.opt_text("label");
  // An absent key keeps the default, but a present null counts as present and goes to boolean().
  if (r.ok() && v.contains("enabled")) e.enabled = r.boolean("enabled");
  if (!r.ok()) return Out::fail(r.reason());
  return Out::ok(std::move(e));
}

}  // namespace

Decoded<std::vector<WorkspaceEntryInput>> read_workspace_entries(const Json& v) {
  return read_list<WorkspaceEntryInput>(v, read_entry);
}

CommandReply respond_workspace(const Result<std::vector<WorkspaceItem>>& r) {
  if (!r) return CommandReply::error(r.error());
  return CommandReply::success(workspace_json(*r));
}

}  // namespace velkin
