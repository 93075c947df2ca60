#pragma once

// FIFOs in place of other programs' files, for tests that they are never waited on. A
// plain open of one for reading waits for a writer for good; should the code under test do
// that, a writer comes and goes after a while and lets it go, so the test fails instead of
// hanging.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace velkin::testing {

class StuckFifos {
 public:
  // Makes a FIFO at each path (its folder must exist).
  explicit StuckFifos(std::vector<std::filesystem::path> paths) : paths_(std::move(paths)) {
    for (const auto& p : paths_) made_ = made_ && ::mkfifo(p.c_str(), 0600) == 0;
    rescue_ = std::thread([this] {
      auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!done_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (std::chrono::steady_clock::now() < give_up) continue;
        for (const auto& p : paths_) {
          // Opens only while a reader waits on it.
          int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd < 0) continue;
          waited_ = true;
          ::close(fd);
        }
      }
    });
  }
  ~StuckFifos() { finish(); }
  StuckFifos(const StuckFifos&) = delete;
  StuckFifos& operator=(const StuckFifos&) = delete;

  bool made() const { return made_; }
  // Ends the watch; true when something had waited on one of them.
  bool finish() {
    done_ = true;
    if (rescue_.joinable()) rescue_.join();
    return waited_;
  }

 private:
  std::vector<std::filesystem::path> paths_;
  bool made_ = true;
  std::atomic<bool> done_{false};
  std::atomic<bool> waited_{false};
  std::thread rescue_;
};

}  // namespace velkin::testing
