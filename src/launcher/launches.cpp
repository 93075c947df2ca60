#include "launcher/launches.h"

namespace velkin {

namespace {

template <class Pred>
void erase_if_entry(Launches& launches, Pred pred) {
  auto t = launches.lock();
  for (auto it = t->begin(); it != t->end();) {
    if (pred(it->second.record)) it = t->erase(it);
    else ++it;
  }
}

}  // namespace

void retain_session_launches(Launches& launches, const std::optional<std::string>& session_id) {
  erase_if_entry(launches, [&](const LaunchRecord& r) { return r.session_id && r.session_id != session_id; });
}

void remove_task_launches(Launches& launches, const std::string& task_id) {
  erase_if_entry(launches, [&](const LaunchRecord& r) { return r.task_id == task_id; });
}

void remove_project_launches(Launches& launches, const std::string& project_id) {
  erase_if_entry(launches, [&](const LaunchRecord& r) { return r.project_id == project_id; });
}

void clear_launches(Launches& launches) { launches.lock()->clear(); }

}  // namespace velkin
