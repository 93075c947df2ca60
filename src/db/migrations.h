#pragma once

#include <string>
#include <vector>

namespace velkin {

// Migration n (1-based) is kMigrations[n - 1]: its statements in order.
const std::vector<std::vector<std::string>>& migration_statements();

}  // namespace velkin
