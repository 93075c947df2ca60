/*
 * Sets and reads environment variables through the C library, and notes a name only after setting
 * it here.
 */
#include "lib/own_environment.h"

#include <cstdlib>

namespace velkin {

bool set_own_environment(const char* name, const char* value) {
  // A variable set to an empty text counts as present.
  if (std::getenv(name)) return false;
  if (::setenv(name, value, 0) != 0) return false;
  note_own_environment(name);
  return true;
}

std::optional<std::filesystem::path> environment_path(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::filesystem::path(std::string(v));
}

}  // namespace velkin
