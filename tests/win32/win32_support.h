#pragma once

// Helpers of the Win32 suites: the probe program beside the test binary, started with
// arguments (under another file name when asked), its window awaited, and ended
// again by the test that started it.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velkin::testing {

std::filesystem::path test_binary_folder();
// velkin_probe_app.exe or velkin_probe_blank.exe beside the test binary.
std::filesystem::path probe_program(const char* name = "velkin_probe_app.exe");

// What the probe wrote about its arguments, waited for up to the time given.
std::optional<std::vector<std::string>> probe_arguments(const std::filesystem::path& program,
                                                       std::chrono::milliseconds wait = std::chrono::seconds(10));

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// A probe process started by the test and ended when it goes.
class Probe {
 public:
  Probe(const std::filesystem::path& program, const std::vector<std::wstring>& args);
  ~Probe();
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;
  bool started() const { return process_ != nullptr; }
  uint32_t pid() const { return pid_; }
  // The probe's top-level window with that title, once it shows.
  HWND wait_for_window(const std::wstring& title) const;

 private:
  HANDLE process_ = nullptr;
  uint32_t pid_ = 0;
};

// Ends a process this test started by its id.
void end_process(uint32_t pid);

}  // namespace velkin::testing
