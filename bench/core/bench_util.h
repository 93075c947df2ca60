#pragma once

// Timing helpers shared by the benches on large databases: percentiles, a timed child
// process, and the sqlite3 shell's time for one statement (the reference beside each figure).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/clock.h"

namespace velkin::bench {

using Steady = std::chrono::steady_clock;

inline double ms_since(Steady::time_point t) {
  return std::chrono::duration<double, std::milli>(Steady::now() - t).count();
}

inline double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// Monday of the week of the day `ms` falls in (local time; the benches run on UTC), n weeks on.
inline std::string monday_of(int64_t ms, int64_t weeks) {
  CivilDate d = local_date_of_ms(ms);
  d = add_days(d, -weekday_index(d) + 7 * weeks);
  return format_day(d);
}

// The wall time of a child process and its peak resident memory (MB).
struct ChildRun {
  double ms = 0;
  double peak_mb = 0;
};

// Runs argv with its stdout sent to stdout_path; exits when the child fails. Flush stdout
// before: the child starts with a copy of the buffer.
inline ChildRun run_child(const std::vector<std::string>& argv, const std::string& stdout_path) {
  auto t = Steady::now();
  pid_t pid = fork();
  if (pid == 0) {
    FILE* out = std::freopen(stdout_path.c_str(), "w", stdout);
    if (!out) _exit(127);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  ChildRun r;
  r.ms = ms_since(t);
  r.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return r;
}

// The time of one run of `sql` in the sqlite3 shell: the script repeated, less the shell's
// start and the file's opening, which an empty script measures.
inline double shell_ms(const std::filesystem::path& db, const std::string& sql, int repeats) {
  std::filesystem::path script =
      std::filesystem::temp_directory_path() / ("velkin-bench-" + std::to_string(getpid()) + ".sql");
  auto run = [&](int n) {
    {
      std::ofstream out(script);
      out << ".output /dev/null\n";
      for (int i = 0; i < n; ++i) out << sql << "\n";
    }
    std::vector<std::string> argv = {"sqlite3", "-batch", "-bail", "-init", script.string(), db.string(), ".quit"};
    return run_child(argv, "/dev/null").ms;
  };
  std::fflush(stdout);
  double base = 1e18, full = 1e18;
  for (int k = 0; k < 3; ++k) {
    base = std::min(base, run(0));
    full = std::min(full, run(repeats));
  }
  std::filesystem::remove(script);
  return std::max(0.0, (full - base) / repeats);
}

}  // namespace velkin::bench
