#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "items/workspace.h"
#include "platform/platform.h"

namespace velkin {

// The launch of a new session's workspace, on the blocking pool. When it ends and the
// session is still the open one: clears the session's launching mark, keeps the held
// items in Launches, emits "session://launch" and refreshes the shell and the page's
// session state. A session stopped or replaced meanwhile drops the results.
void session_launch_task(Host& host, const std::string& session_id, const std::string& task_id,
                         std::vector<WorkspaceItem> entries, std::shared_ptr<Launcher> launcher,
                         std::shared_ptr<WindowLister> lister);

}  // namespace velkin
