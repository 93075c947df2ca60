/*
 * Keeps the launches that still wait for the user's decision in one locked table. record_launch
 * adds an entry if items are held, take_pending_launch hands it out once, and the remove functions
 * drop entries by session, task or project. Every access goes through launches.lock(), and what
 * leaves the table is a copy or a moved entry, never a reference into it.
 */
#include "launcher/launches.h"

#include <algorithm>
#include <unordered_set>

#include "lib/ulid.h"

namespace velkin {

namespace {

// The lock is held over the whole pass, so `pred` must not lock the table itself. erase returns
// the next iterator; stepping the erased one would be undefined.
template <class Pred>
void erase_if_entry(Launches& launches, Pred pred) {
  auto t = launches.lock();
  for (auto it = t->begin(); it != t->end();) {
    if (pred(it->second.record)) it = t->erase(it);
    else ++it;
  }
}

}  // namespace

// Held items go out with id and label only; the full workspace items stay in the table entry.
Json serialize_launch_record(const LaunchRecord& r) {
  Json o = Json::object();
  o["launch_id"] = r.launch_id;
  o["task_id"] = json_opt(r.task_id);
  o["project_id"] = json_opt(r.project_id);
  o["session_id"] = json_opt(r.session_id);
  Json results = Json::array();
  for (const auto& x : r.results) {
    Json j = Json::object();
    j["item_id"] = x.item_id;
    j["label"] = x.label;
    j["result"] = x.result;
    j["message"] = json_opt(x.message);
    results.push_back(std::move(j));
  }
  o["results"] = std::move(results);
  Json pending = Json::array();
  for (const auto& p : r.pending) {
    Json j = Json::object();
    j["item_id"] = p.item_id;
    j["label"] = p.label;
    pending.push_back(std::move(j));
  }
  o["pending"] = std::move(pending);
  return o;
}

LaunchRecord record_launch(Launches& launches, const Clock& clock, const std::optional<std::string>& task_id,
                           const std::optional<std::string>& project_id, const std::optional<std::string>& session_id,
                           LaunchOutcome outcome) {
  LaunchRecord r;
  r.launch_id = new_ulid(clock.now_ms());
  r.task_id = task_id;
  r.project_id = project_id;
  r.session_id = session_id;
  r.results = std::move(outcome.results);
  // The names must be read before the held items are moved into the table below.
  for (const auto& w : outcome.pending) r.pending.push_back(PendingItem{w.id, w.name});
  // A launch with nothing held is returned but not stored, so its id can't be found by
  // take_pending_launch.
  if (!outcome.pending.empty()) {
    auto t = launches.lock();
    (*t)[r.launch_id] = LaunchEntry{r, std::move(outcome.pending)};
  }
  return r;
}

void keep_session_launches(Launches& launches, const std::optional<std::string>& session_id) {
  // An engaged optional differs from an empty one, so with no session given each launch that has a
  // session is dropped.
  erase_if_entry(launches, [&](const LaunchRecord& r) { return r.session_id && r.session_id != session_id; });
}

void remove_task_launches(Launches& launches, const std::string& task_id) {
  // A launch without a task has an empty optional, which equals no id, so it stays.
  erase_if_entry(launches, [&](const LaunchRecord& r) { return r.task_id == task_id; });
}

void remove_project_launches(Launches& launches, const std::string& project_id) {
  erase_if_entry(launches, [&](const LaunchRecord& r) { return r.project_id == project_id; });
}

void clear_launches(Launches& launches) { launches.lock()->clear(); }

std::vector<LaunchRecord> pending_launch_list(Launches& launches) {
  std::vector<LaunchRecord> out;
  {
    // Records are copied under the lock and sorted after its release, which keeps the locked time
    // short.
    auto t = launches.lock();
    for (const auto& [id, entry] : *t) out.push_back(entry.record);
  }
  // A ULID begins with its time in milliseconds, so comparing the ids as text orders them by age.
  std::stable_sort(out.begin(), out.end(),
                   [](const LaunchRecord& a, const LaunchRecord& b) { return a.launch_id < b.launch_id; });
  return out;
}

Result<LaunchEntry> take_pending_launch(Launches& launches, const std::string& launch_id,
                                        const std::vector<std::string>& chosen) {
  // The lock covers the lookup, the checks and the removal, so two callers can't both take the
  // same launch.
  auto t = launches.lock();
  auto it = t->find(launch_id);
  if (it == t->end()) return AppError::not_found("pending launch");
  // An empty choice skips the checks and still takes the launch out; launch_chosen_items then
  // counts each held item as already open.
  if (!chosen.empty()) {
    const auto& held = it->second.held;
    std::unordered_set<std::string> distinct(chosen.begin(), chosen.end());
    bool all_held = std::all_of(chosen.begin(), chosen.end(), [&](const std::string& id) {
      return std::any_of(held.begin(), held.end(), [&](const WorkspaceItem& w) { return w.id == id; });
    });
    // Choosing {a, a} gives one distinct id against a size of two and is refused. Refusal comes
    // before the move below, so the entry stays whole for another try.
    if (distinct.size() != chosen.size() || held.empty() || !all_held) {
      return AppError::invalid("only held items may be chosen");
    }
  }
  LaunchEntry entry = std::move(it->second);
  t->erase(it);
  return entry;
}

}  // namespace velkin
