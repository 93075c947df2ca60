#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/json.h"
#include "lib/locks.h"

namespace velkin {

// The outcome of one workspace launch (who it was for; the per-item results come
// with workspace launching).
struct LaunchRecord {
  std::string launch_id;
  std::optional<std::string> task_id;
  std::optional<std::string> project_id;
  std::optional<std::string> session_id;
};

struct LaunchEntry {
  LaunchRecord record;
  std::vector<Json> held;  // workspace items awaiting the user's choice
};

using LaunchTable = std::map<std::string, LaunchEntry>;

// Held launches by id, behind the last lock of the system order.
class Launches {
 public:
  Launches() : table_(LockRank::Launches, "Launches") {}
  using Lock = Guarded<LaunchTable>::Guard;
  Lock lock() { return table_.lock(); }

 private:
  Guarded<LaunchTable> table_;
};

// Keeps the launches of that session (or of none) and those made for no session.
void retain_session_launches(Launches& launches, const std::optional<std::string>& session_id);
void remove_task_launches(Launches& launches, const std::string& task_id);
void remove_project_launches(Launches& launches, const std::string& project_id);
void clear_launches(Launches& launches);

}  // namespace velkin
