#pragma once

#include "host/app_context.h"

namespace velkin {

// The configuration built into the program.
AppContext build_app_context();

}  // namespace velkin
