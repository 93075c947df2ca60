#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "items/workspace.h"
#include "lib/clock.h"
#include "lib/json.h"
#include "lib/locks.h"
#include "lib/result.h"

namespace velkin {

// The decision for one item of a launch: "launched", "already_open" or "failed".
struct LaunchResult {
  std::string item_id;
  std::string label;
  std::string result;
  std::optional<std::string> message;  // the launcher's text, with "failed" only

  bool operator==(const LaunchResult&) const = default;
};

// An item held for the user's choice.
struct PendingItem {
  std::string item_id;
  std::string label;

  bool operator==(const PendingItem&) const = default;
};

// What one run of launch_items produced: the decided items and the held ones.
struct LaunchOutcome {
  std::vector<LaunchResult> results;
  std::vector<WorkspaceItem> pending;
};

// One workspace launch as the commands answer it and "session://launch" carries it.
struct LaunchRecord {
  std::string launch_id;
  std::optional<std::string> task_id;
  std::optional<std::string> project_id;
  std::optional<std::string> session_id;
  std::vector<LaunchResult> results;
  std::vector<PendingItem> pending;

  bool operator==(const LaunchRecord&) const = default;
};

struct LaunchEntry {
  LaunchRecord record;
  std::vector<WorkspaceItem> held;  // the items the record's pending list names, in order
};

using LaunchTable = std::map<std::string, LaunchEntry>;

// The launches that still hold items, by launch id; in memory only, last in the lock
// order. No code takes another lock while holding it.
class Launches {
 public:
  Launches() : table_(LockRank::Launches, "Launches") {}
  using Lock = Guarded<LaunchTable>::Guard;
  Lock lock() { return table_.lock(); }

 private:
  Guarded<LaunchTable> table_;
};

Json serialize_launch_record(const LaunchRecord& r);

// Makes the record under a new launch id and keeps it when it holds something.
LaunchRecord record_launch(Launches& launches, const Clock& clock, const std::optional<std::string>& task_id,
                           const std::optional<std::string>& project_id, const std::optional<std::string>& session_id,
                           LaunchOutcome outcome);

// Drops the launches of every session but this one (of every session for none);
// launches made for no session stay.
void keep_session_launches(Launches& launches, const std::optional<std::string>& session_id);
void remove_task_launches(Launches& launches, const std::string& task_id);
void remove_project_launches(Launches& launches, const std::string& project_id);
void clear_launches(Launches& launches);

// Copies of every held record, oldest launch first.
std::vector<LaunchRecord> pending_launch_list(Launches& launches);
// Takes the launch out when the chosen ids are held items of it, each once: NotFound
// "pending launch", or Invalid "only held items may be chosen" (the launch then stays).
// The caller holds Sessions.
Result<LaunchEntry> take_pending_launch(Launches& launches, const std::string& launch_id,
                                        const std::vector<std::string>& chosen);

}  // namespace velkin
