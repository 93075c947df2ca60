#pragma once

// The activity of a session, or of a task on a day: time per item, application and
// idleness, and the share of the active time spent on the task.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/connection.h"
#include "lib/json.h"
#include "lib/json_text.h"
#include "lib/result.h"
#include "tracker/tracker.h"

namespace velkin {

// In the order of the sort's tie-break.
enum class TimelineKind { Item = 0, App = 1, Idle = 2 };
std::string_view timeline_kind_text(TimelineKind k);

struct TimelineEntry {
  TimelineKind kind = TimelineKind::App;
  std::optional<std::string> item_id;
  std::optional<std::string> app_id;
  std::string label;
  int64_t duration_ms = 0;

  bool operator==(const TimelineEntry&) const = default;
};

struct ActivitySummary {
  std::vector<TimelineEntry> timeline;
  int64_t tracked_ms = 0;
  int64_t idle_ms = 0;
  std::optional<double> on_task_pct;
};

// The session's spans cut to its segments (an open segment ends at now): paused time drops out.
// `Timeline` reads only what build_timeline looks at (no id, session or window title).
enum class SpanFields { All, Timeline };
Result<std::vector<ActivitySpan>> clip_activity_spans(Connection& conn, const std::string& session_id, int64_t now,
                                                      SpanFields fields = SpanFields::All);

// What build_timeline reads, kept across the calls of one answer that summarise many
// sessions and days: each item's name and each task's workspace applications once.
struct TimelineReads {
  // Looked up by views too, without a copy.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  struct TaskApps {
    std::unordered_set<std::string, TextHash, std::equal_to<>> apps;  // lower-cased
    bool has_entries = false;
  };
  std::unordered_map<std::string, std::optional<std::string>> item_names;
  std::unordered_map<std::string, TaskApps> task_apps;
};

// Reads the names of these items into `reads` with a few statements, so build_timeline
// need not read them one by one.
Status read_item_names(Connection& conn, const std::vector<std::string>& item_ids, TimelineReads& reads);

// Folds the spans into the task's summary. Reads the spans' items and the task's workspace.
Result<ActivitySummary> build_timeline(Connection& conn, const std::string& task_id, std::vector<ActivitySpan> spans);
// The same, reading through `reads`; the data must not change while it is in use.
Result<ActivitySummary> build_timeline(Connection& conn, const std::string& task_id, std::vector<ActivitySpan> spans,
                                       TimelineReads& reads);

Json timeline_entry_json(const TimelineEntry& e);
// The four keys "timeline", "tracked_ms", "idle_ms", "on_task_pct", written into `object`.
void write_activity_summary(Json& object, const ActivitySummary& s);
Json activity_summary_json(const ActivitySummary& s);
// The same texts as dump_json of timeline_entry_json and of the four members, written
// directly (the members without the object's braces).
void write_timeline_entry_json(JsonText& out, const TimelineEntry& e);
void write_activity_summary_members(JsonText& out, const ActivitySummary& s);

}  // namespace velkin
