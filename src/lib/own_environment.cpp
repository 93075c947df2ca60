/*
 * Keeps one process-wide list of the names noted as the program's own, under a mutex, and builds
 * the environment for a started program: inherited entries that are neither noted nor assigned,
 * then the assignments.
 */
#include "lib/own_environment.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

namespace velkin {

namespace {

// Made on the first call, so that code running before this file's statics are set up can note a
// name.
std::mutex& names_lock() {
  static std::mutex m;
  return m;
}

std::vector<std::string>& names() {
  static std::vector<std::string> n;
  return n;
}

}  // namespace

void note_own_environment(const char* name) {
  std::lock_guard<std::mutex> g(names_lock());
  names().emplace_back(name);
}

LaunchEnvironment::LaunchEnvironment(char** env, const std::vector<std::string>& assignments) {
  std::vector<std::string> own = own_environment_names();
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = env; e && *e; ++e) {
    std::string_view entry(*e);
    std::string_view name = name_of(entry);
    bool skip = false;
    for (const auto& n : own) skip = skip || name == n;
    for (const auto& a : assignments) skip = skip || name == name_of(a);
    if (!skip) entries_.emplace_back(entry);
  }
  entries_.insert(entries_.end(), assignments.begin(), assignments.end());
  // Taken only once entries_ is complete: a later insertion could move the strings and leave these
  // pointers dangling.
  for (auto& e : entries_) pointers_.push_back(e.data());
  pointers_.push_back(nullptr);
}

std::vector<std::string> own_environment_names() {
  std::lock_guard<std::mutex> g(names_lock());
  return names();
}

}  // namespace velkin
