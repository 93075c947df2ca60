/*
 * Turns the activity spans recorded for a session into a summary of where its time went, grouped
 * by item, application and idle time, and writes that summary as JSON. Spans are first cut to the
 * session's segments by clip_activity_spans, then build_timeline adds up their durations and works
 * out the share spent on the task. Item names and each task's applications are kept in a
 * TimelineReads, which a caller can pass to several builds so that a lookup is not repeated;
 * read_item_names fills in the names in groups beforehand. The writers at the end give the same
 * members either as a Json value or directly as text.
 */
#include "stats/timeline.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "items/item.h"
#include "items/workspace.h"
#include "lib/case_map.h"

namespace velkin {

std::string_view timeline_kind_text(TimelineKind k) {
  switch (k) {
    case TimelineKind::Item: return "item";
    case TimelineKind::App: return "app";
    case TimelineKind::Idle: return "idle";
  }
  // Reached only by a value that no case names; without it the function would run off its end.
  return "app";
}

Result<std::vector<ActivitySpan>> clip_activity_spans(Connection& conn, const std::string& session_id, int64_t now,
                                                      SpanFields fields) {
  // Each span cut to each segment it overlaps (an open segment ends at now), in the order
  // of the span's start, then the segment's. The two lists are read apart and joined here:
  // a session has few segments, and a search per span would cost more than the rest.
  struct Segment {
    int64_t started_at;
    int64_t ended_at;
  };
  std::vector<Segment> segments;
  VK_TRY(conn.each("SELECT started_at, COALESCE(ended_at, ?2) FROM session_segment WHERE session_id = ?1",
                   {session_id, now}, [&](const Row& r) {
                     Segment g{r.i64(0), r.i64(1)};
                     // Drops empty segments and an open one that starts at or after now, since
                     // neither can hold any time.
                     if (g.ended_at > g.started_at) segments.push_back(g);
                     return true;
                   }));
  // The query sets no order, so the order of the pieces within a span comes from this sort.
  std::stable_sort(segments.begin(), segments.end(),
                   [](const Segment& a, const Segment& b) { return a.started_at < b.started_at; });
  std::vector<ActivitySpan> out;
  if (segments.empty()) return out;
  const bool all = fields == SpanFields::All;
  // Both queries give the first six columns in the same places, so one callback reads either;
  // columns 6 to 8 exist only when all fields are asked for.
  VK_TRY(conn.each(
      all ? "SELECT a.started_at, a.ended_at, a.app_id, a.app_name, a.is_idle, a.item_id,\n"
            "  a.id, a.session_id, a.window_title FROM activity_span a\n"
            "  WHERE a.session_id = ?1 AND a.ended_at > a.started_at ORDER BY a.started_at"
          : "SELECT a.started_at, a.ended_at, a.app_id, a.app_name, a.is_idle, a.item_id FROM activity_span a\n"
            "  WHERE a.session_id = ?1 AND a.ended_at > a.started_at ORDER BY a.started_at",
      {session_id}, [&](const Row& r) {
        ActivitySpan s;
        s.started_at = r.i64(0);
        s.ended_at = r.i64(1);
        s.app_id = r.opt_text(2);
        s.app_name = r.opt_text(3);
        s.is_idle = r.i64(4) != 0;
        s.item_id = r.opt_text(5);
        if (all) {
          s.id = r.text(6);
          s.session_id = r.opt_text(7);
          s.window_title = r.opt_text(8);
        }
        size_t n = 0;
        // Counts the overlaps first, so that the last piece can take the span's strings by move
        // and only earlier ones copy them. A span 100 to 400 over segments 50 to 200 and 300 to
        // 500 gives n = 2: a copy cut to 100 to 200, then the moved span cut to 300 to 400. A span
        // that only touches a segment's edge does not count.
        for (const auto& g : segments) n += s.started_at < g.ended_at && s.ended_at > g.started_at;
        for (const auto& g : segments) {
          if (s.started_at >= g.ended_at || s.ended_at <= g.started_at) continue;
          ActivitySpan piece = --n == 0 ? std::move(s) : s;
          piece.started_at = std::max(piece.started_at, g.started_at);
          piece.ended_at = std::min(piece.ended_at, g.ended_at);
          out.push_back(std::move(piece));
        }
        return true;
      }));
  return out;
}

Status read_item_names(Connection& conn, const std::vector<std::string>& item_ids, TimelineReads& reads) {
  std::vector<const std::string*> wanted;
  for (const auto& id : item_ids) {
    // Entering the id without a name first makes a duplicate, or an id known from an earlier call,
    // be asked for only once. The pointers refer to the caller's vector, which stays unchanged
    // during the call.
    if (reads.item_names.emplace(id, std::nullopt).second) wanted.push_back(&id);
  }
  // A fixed number of parameters per statement, the last group filled with nulls (which
  // match nothing), so one prepared statement serves every group. An id not found keeps
  // no name.
  constexpr size_t kGroup = 32;
  static const std::string sql = [] {
    std::string q = "SELECT ";
    q += ITEM_COLUMNS;
    q += " FROM item i WHERE i.id IN (?1";
    for (size_t k = 2; k <= kGroup; ++k) q += ",?" + std::to_string(k);
    return q + ")";
  }();
  // With 70 wanted ids this runs three times, the last time with 6 ids and 26 nulls.
  for (size_t at = 0; at < wanted.size(); at += kGroup) {
    SqlParams params(kGroup);
    for (size_t k = 0; k < kGroup && at + k < wanted.size(); ++k) params[k] = SqlValue(*wanted[at + k]);
    VK_TRY(conn.each(sql, params, [&](const Row& r) {
      Item item = map_item_row(r);
      if (!r.error()) reads.item_names[item.id] = item_name(item);
      return true;
    }));
  }
  return {};
}

Result<ActivitySummary> build_timeline(Connection& conn, const std::string& task_id, std::vector<ActivitySpan> spans) {
  TimelineReads reads;
  return build_timeline(conn, task_id, std::move(spans), reads);
}

Result<ActivitySummary> build_timeline(Connection& conn, const std::string& task_id, std::vector<ActivitySpan> spans,
                                       TimelineReads& reads) {
  // 1. Each distinct item once: its name, or none when it no longer exists.
  auto& item_names = reads.item_names;
  for (const auto& s : spans) {
    // An id already entered without a name counts as known too, so a missing item is not searched
    // for again.
    if (!s.item_id || item_names.count(*s.item_id)) continue;
    VK_ASSIGN(auto item, item_by_id(conn, *s.item_id));
    item_names.emplace(*s.item_id, item ? std::optional<std::string>(item_name(*item)) : std::nullopt);
  }

  // 2. The applications of the task's workspace.
  auto known = reads.task_apps.find(task_id);
  if (known == reads.task_apps.end()) {
    VK_ASSIGN(auto entries, enabled_workspace_apps(conn, task_id));
    TimelineReads::TaskApps apps;
    apps.has_entries = entries.has_entries;
    // Lower-cased here because the spans' application ids are lower-cased before the lookup; the
    // two sides must be treated alike to match.
    for (const auto& app : entries.match_apps) apps.apps.insert(ascii_lower(app));
    known = reads.task_apps.emplace(task_id, std::move(apps)).first;
  }
  const auto& task_apps = known->second.apps;
  const bool has_entries = known->second.has_entries;

  // 3. Grouping; the first span of a group gives its label. The keys are views of the spans'
  // texts (an application id with capitals lower-cased once into `lowered`), so a span
  // costs no copy of them.
  struct GroupKey {
    TimelineKind kind;
    std::optional<std::string_view> id;
    bool operator==(const GroupKey&) const = default;
  };
  struct GroupHash {
    size_t operator()(const GroupKey& k) const {
      size_t h = std::hash<int>()(static_cast<int>(k.kind));
      if (k.id) h ^= std::hash<std::string_view>()(*k.id) * 31 + 1;
      return h;
    }
  };
  std::unordered_map<GroupKey, TimelineEntry, GroupHash> groups;
  // Growing an unordered_map does not move its elements, so the views that `lower` returns into
  // these strings stay valid as more are added.
  std::unordered_map<std::string_view, std::string> lowered;
  auto lower = [&](std::string_view app_id) -> std::string_view {
    if (std::none_of(app_id.begin(), app_id.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return app_id;
    auto it = lowered.find(app_id);
    if (it == lowered.end()) it = lowered.emplace(app_id, ascii_lower(app_id)).first;
    return it->second;
  };
  int64_t active = 0;
  int64_t idle = 0;
  int64_t on_task = 0;
  // The entry is made only for a new group, so the label and id strings are built once per group
  // and not once per span.
  auto add = [&](const GroupKey& key, auto make_entry, int64_t d) {
    auto it = groups.find(key);
    if (it != groups.end()) {
      it->second.duration_ms += d;
      return;
    }
    TimelineEntry e = make_entry();
    e.duration_ms = d;
    groups.emplace(key, std::move(e));
  };
  for (const auto& s : spans) {
    int64_t d = s.ended_at - s.started_at;
    // Idle comes first: an idle span that also has an item or application counts neither as active
    // nor as on task.
    if (s.is_idle) {
      idle += d;
      add({TimelineKind::Idle, std::nullopt}, [] { return TimelineEntry{TimelineKind::Idle, std::nullopt, std::nullopt, "Idle", 0}; }, d);
      continue;
    }
    active += d;
    std::optional<std::string_view> app_key;
    if (s.app_id) app_key = lower(*s.app_id);
    // Any item counts as the task's, even one deleted since; else the app must be the task's.
    bool on = s.item_id.has_value() || (app_key && task_apps.count(*app_key));
    if (on) on_task += d;
    if (s.item_id) {
      const auto& name = item_names.at(*s.item_id);
      // A span whose item has no name falls through to its application's group, though its time
      // has already been counted as on task.
      if (name) {
        add({TimelineKind::Item, std::string_view(*s.item_id)},
            [&] { return TimelineEntry{TimelineKind::Item, s.item_id, std::nullopt, *name, 0}; }, d);
        continue;
      }
    }
    // Spans without an application id all share one group. The entry carries the lower-cased id,
    // while a label taken from the id keeps the span's own spelling.
    add({TimelineKind::App, app_key},
        [&] {
          std::string label = "Unknown app";
          if (s.app_name && !s.app_name->empty()) label = *s.app_name;
          else if (s.app_id) label = *s.app_id;
          std::optional<std::string> app_id;
          if (app_key) app_id.emplace(*app_key);
          return TimelineEntry{TimelineKind::App, std::nullopt, std::move(app_id), std::move(label), 0};
        },
        d);
  }

  // 4. Longest first; every group has its own key, so the order is total.
  ActivitySummary out;
  out.timeline.reserve(groups.size());
  for (auto& [key, e] : groups) out.timeline.push_back(std::move(e));
  std::sort(out.timeline.begin(), out.timeline.end(), [](const TimelineEntry& a, const TimelineEntry& b) {
    // The map gives its groups in no defined order, so equal durations need the further
    // comparisons to come out the same each time.
    if (a.duration_ms != b.duration_ms) return a.duration_ms > b.duration_ms;
    return std::tie(a.label, a.kind, a.item_id, a.app_id) < std::tie(b.label, b.kind, b.item_id, b.app_id);
  });

  // 5. The share is left out when there is nothing to measure it against.
  out.tracked_ms = active + idle;
  out.idle_ms = idle;
  // With 600000 ms active and 450000 ms on task the share is 75. A task that has workspace entries
  // but no matching time gets 0, one with neither gets no share, and idle time alone gives none
  // because the division needs active time.
  if (active > 0 && (has_entries || on_task > 0)) {
    out.on_task_pct = static_cast<double>(on_task) / static_cast<double>(active) * 100.0;
  }
  return out;
}

Json timeline_entry_json(const TimelineEntry& e) {
  Json o = Json::object();
  o["kind"] = std::string(timeline_kind_text(e.kind));
  o["item_id"] = json_opt(e.item_id);
  o["app_id"] = json_opt(e.app_id);
  o["label"] = e.label;
  o["duration_ms"] = e.duration_ms;
  return o;
}

// Sets the members on an object that the caller already has, so they can stand beside others.
void write_activity_summary(Json& object, const ActivitySummary& s) {
  Json timeline = Json::array();
  for (const auto& e : s.timeline) timeline.push_back(timeline_entry_json(e));
  object["timeline"] = std::move(timeline);
  object["tracked_ms"] = s.tracked_ms;
  object["idle_ms"] = s.idle_ms;
  object["on_task_pct"] = json_opt(s.on_task_pct);
}

// The names and commas are literal text here, so a member added to or renamed in
// timeline_entry_json must be changed here as well.
void write_timeline_entry_json(JsonText& out, const TimelineEntry& e) {
  out.raw("{\"kind\":");
  out.string(timeline_kind_text(e.kind));
  out.raw(",\"item_id\":");
  out.string_or_null(e.item_id);
  out.raw(",\"app_id\":");
  out.string_or_null(e.app_id);
  out.raw(",\"label\":");
  out.string(e.label);
  out.raw(",\"duration_ms\":");
  out.integer(e.duration_ms);
  out.put('}');
}

// Writes no braces and no leading comma: the caller opens and closes the object and separates
// these members from any before them.
void write_activity_summary_members(JsonText& out, const ActivitySummary& s) {
  out.raw("\"timeline\":");
  out.array(s.timeline, [&](const TimelineEntry& e) { write_timeline_entry_json(out, e); });
  out.raw(",\"tracked_ms\":");
  out.integer(s.tracked_ms);
  out.raw(",\"idle_ms\":");
  out.integer(s.idle_ms);
  out.raw(",\"on_task_pct\":");
  out.number_or_null(s.on_task_pct);
}

Json activity_summary_json(const ActivitySummary& s) {
  Json o = Json::object();
  write_activity_summary(o, s);
  return o;
}

}  // namespace velkin
