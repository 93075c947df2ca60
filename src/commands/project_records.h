#pragma once

#include <vector>

#include "commands/args.h"
#include "lib/json.h"
#include "projects/project.h"

namespace velkin {

Decoded<ProjectPatch> read_project_patch(const Json& v);

}  // namespace velkin
