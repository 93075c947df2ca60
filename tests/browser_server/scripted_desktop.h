#pragma once

// The test server's stand-ins for the desktop: the page's bridge shim, the scripted window
// listing and icons, the file picker and the updater.

#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "lib/json.h"
#include "platform/platform.h"
#include "shell/updater.h"

namespace velkin::test_server {

// What the desktop host gives the page before its scripts run, here over loopback HTTP: a
// file of the page's own origin (/__bridge/shim.js), as its policy runs no inline script.
std::string shim_script();
// The window listing's answer from a test's [{"app_id", "app_path", "app_name", "title", "detected"}].
std::vector<WindowInfo> windows_from(const Json& body);
// A square of one colour, the size the system's icons come in.
IconImage solid_icon(const Json& rgba);

// The shell's file and folder picker, answered from a queue the tests fill.
class ScriptedPicker {
 public:
  void queue(Json answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
  }
  Json open(const Json& request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (answers_.empty()) return nullptr;
    Json a = std::move(answers_.front());
    answers_.pop_front();
    return a;
  }
  Json requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  std::list<Json> answers_;
  Json requests_ = Json::array();
};

// Updates only as a test announces them: nothing to fetch, and no installer to start.
class ScriptedUpdater final : public UpdaterService {
 public:
  Result<std::optional<UpdateInfo>> check() override { return std::optional<UpdateInfo>(); }
  Result<std::vector<uint8_t>> download(const UpdateInfo&) override {
    return AppError::internal("the test server downloads nothing");
  }
  Status verify(const UpdateInfo&, const std::vector<uint8_t>&) override { return {}; }
  Status install(const UpdateInfo&, const std::vector<uint8_t>&) override {
    return AppError::internal("the test server has no installer");
  }
};

}  // namespace velkin::test_server
