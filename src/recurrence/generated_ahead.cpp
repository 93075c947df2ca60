/*
 * Loads and stores, for each repeat rule, the day ranges generated past its bookmark, as one JSON
 * setting of first and last day pairs, and does the arithmetic on them. Reading passes each pair
 * through add_range, so the lists come out ascending and merged, which absorb_ranges depends on.
 * The range functions change only the caller's vector; nothing is stored until
 * write_generated_ahead runs.
 */
#include "recurrence/generated_ahead.h"

#include <algorithm>

#include "lib/json.h"
#include "settings/settings.h"

namespace velkin {

Result<GeneratedAhead> read_generated_ahead(Connection& conn) {
  GeneratedAhead out;
  VK_ASSIGN(auto text, read_setting_text(conn, kGeneratedAheadKey));
  if (!text) return out;
  Json doc = Json::parse(*text, nullptr, false);
  if (!doc.is_object()) return out;
  for (const auto& [rule_id, list] : doc.items()) {
    if (!list.is_array()) continue;
    std::vector<DayRange> ranges;
    for (const auto& pair : list) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) continue;
      auto first = parse_day(pair[0].get<std::string>());
      auto last = parse_day(pair[1].get<std::string>());
      if (!first || !last || *last < *first) continue;
      add_range(ranges, DayRange{*first, *last});
    }
    if (!ranges.empty()) out.emplace(rule_id, std::move(ranges));
  }
  return out;
}

Status write_generated_ahead(Connection& conn, const GeneratedAhead& ahead, int64_t now_ms) {
  Json doc = Json::object();
  for (const auto& [rule_id, ranges] : ahead) {
    if (ranges.empty()) continue;
    Json list = Json::array();
    for (const auto& r : ranges) list.push_back(Json::array({format_day(r.first), format_day(r.last)}));
    doc[rule_id] = std::move(list);
  }
  if (doc.empty()) return delete_setting_row(conn, kGeneratedAheadKey);
  return write_setting_text(conn, kGeneratedAheadKey, dump_json_sorted(doc), now_ms);
}

bool in_ranges(const std::vector<DayRange>& ranges, const CivilDate& day) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const DayRange& r) { return r.first <= day && day <= r.last; });
}

// Days 1 to 3 and 4 to 6 merge into 1 to 6, as 3 + 1 is not below 4; 1 to 3 and 5 to 6 stay apart.
// One pass is enough because the existing ranges do not touch, so growing over one cannot reach
// another already passed.
void add_range(std::vector<DayRange>& ranges, DayRange range) {
  std::vector<DayRange> out;
  for (const auto& r : ranges) {
    bool apart = days_from_epoch(r.last) + 1 < days_from_epoch(range.first) ||
                 days_from_epoch(range.last) + 1 < days_from_epoch(r.first);
    if (apart) {
      out.push_back(r);
    } else {
      range.first = std::min(range.first, r.first);
      range.last = std::max(range.last, r.last);
    }
  }
  out.push_back(range);
  std::sort(out.begin(), out.end(), [](const DayRange& a, const DayRange& b) { return a.first < b.first; });
  ranges = std::move(out);
}

CivilDate absorb_ranges(std::vector<DayRange>& ranges, CivilDate through) {
  // Ascending and apart, so one pass in order finds every range the bookmark reaches.
  auto it = ranges.begin();
  // With through at day 10 and ranges 11 to 13 and 20 to 22, the first begins by day 11 and moves
  // through to 13; the second begins after day 14 and stays.
  while (it != ranges.end() && days_from_epoch(it->first) <= days_from_epoch(through) + 1) {
    through = std::max(through, it->last);
    ++it;
  }
  ranges.erase(ranges.begin(), it);
  return through;
}

void drop_ranges_before(std::vector<DayRange>& ranges, const CivilDate& day) {
  std::erase_if(ranges, [&](const DayRange& r) { return r.last < day; });
}

}  // namespace velkin
