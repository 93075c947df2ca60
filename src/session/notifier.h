#pragma once

#include <string>

#include "lib/result.h"

namespace velkin {

class Host;

// Emits the event with the payload {} to every page.
Status emit_empty_event(Host& host, const std::string& name);

// Called after every committed change, with no shared-state lock held: announces
// "tasks://changed" and, with a session open, refreshes the shell and the session state.
void notify_tasks_changed(Host& host);

// What a command that got `true` from materialise_recurrences sends after releasing Db:
// "tasks://changed" as notify_tasks_changed does it, then "tasks://recurrence-changed".
void announce_recurrence_change(Host& host);

}  // namespace velkin
