/*
 * Sets variables through the C runtime, noting a name only after setting it here, and reads paths
 * from the wide environment, for which the name is widened char by char.
 */
#include "lib/own_environment.h"

#include <cstdlib>
#include <string>

namespace velkin {

bool set_own_environment(const char* name, const char* value) {
  if (std::getenv(name)) return false;
  if (_putenv_s(name, value) != 0) return false;
  note_own_environment(name);
  return true;
}

std::optional<std::filesystem::path> environment_path(const char* name) {
  const std::wstring wide(name, name + std::char_traits<char>::length(name));  // names are ASCII
  if (const wchar_t* v = _wgetenv(wide.c_str())) return std::filesystem::path(v);
  return std::nullopt;
}

}  // namespace velkin
