#pragma once

#include <string>

#include "lib/result.h"

namespace velkin {

class Host;

// Shows, unminimises and focuses the main window.
Status show_main_window(Host& host);
// Records a hand-off request for the open session and asks the main window's page to show it.
Result<std::string> request_stop(Host& host);
// The tray's Quit: exits at once with no session open, else asks the main window's page.
Status request_quit(Host& host);
// The confirmed Quit: stops the session it was asked for as paused, then ends the program.
Status stop_and_quit(Host& host, const std::string& session_id);
// The tray's Pause/Resume.
Status toggle_pause(Host& host);

}  // namespace velkin
