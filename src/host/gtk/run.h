#pragma once

namespace velkin {

// Builds the application on the desktop host, runs its event loop and answers the
// process's exit code.
int run(int argc, char** argv);

}  // namespace velkin
