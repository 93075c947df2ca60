#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velkin {

// Variables the program sets for itself and for the engine's helper processes, which
// inherit them, but which are not meant for the programs it starts for the user.

// Sets name to value unless the environment already has name; only a value set here is
// the program's own (a user's value is left and passed on). Call before threads start.
// True when it was set here.
bool set_own_environment(const char* name, const char* value);

// Notes name as the program's own when it was set before the program could call the above
// (by code that runs ahead of the libraries' start).
void note_own_environment(const char* name);

// The environment for a program started for the user: env (NAME=VALUE entries,
// null-terminated) without the variables set_own_environment set, then the
// assignments (NAME=VALUE), each replacing a variable of its name.
class LaunchEnvironment {
 public:
  explicit LaunchEnvironment(char** env, const std::vector<std::string>& assignments = {});
  LaunchEnvironment(const LaunchEnvironment&) = delete;
  LaunchEnvironment& operator=(const LaunchEnvironment&) = delete;
  // Null-terminated, for exec and spawn; valid while this object lives.
  char** entries() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

// The names set_own_environment set.
std::vector<std::string> own_environment_names();

// The variable's value as a path, on Windows from its own UTF-16 text, not its ANSI
// form; none when it is not set.
std::optional<std::filesystem::path> environment_path(const char* name);

}  // namespace velkin
