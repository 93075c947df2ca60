#include "platform/linux/linux_platform.h"

#include <unistd.h>

#include "platform/item_launcher.h"
#include "platform/linux/app_catalog.h"
#include "platform/linux/file_manager_folders.h"
#include "platform/linux/processes.h"
#include "platform/linux/x11_desktop.h"
#include "window_detect/vscode_folders.h"
#include "window_detect/window_resolve.h"

namespace velkin {

namespace {

using linux_platform::DesktopIndex;
using linux_platform::X11Desktop;

class LinuxWindowSystem final : public WindowSystem {
 public:
  explicit LinuxWindowSystem(std::shared_ptr<DesktopIndex> index) : index_(std::move(index)) {}
  uint32_t own_pid() override { return static_cast<uint32_t>(::getpid()); }
  std::optional<std::string> process_image(uint32_t pid) override { return linux_platform::process_program_path(pid); }
  std::optional<std::string> described_name(const std::string& image_path, const std::string&) override {
    auto app = index_->find(image_path);
    if (!app) return std::nullopt;
    return app->app.name;
  }

 private:
  std::shared_ptr<DesktopIndex> index_;
};

class LinuxForeground final : public Foreground {
 public:
  LinuxForeground(std::shared_ptr<X11Desktop> x11, std::shared_ptr<WindowResolver> resolver)
      : x11_(std::move(x11)), resolver_(std::move(resolver)) {}

  std::optional<ForegroundWindow> foreground_window() override { return x11_->foreground_window(); }

  std::optional<WindowInfo> describe_foreground(const ForegroundWindow& w, bool detect_folders,
                                                bool detect_urls) override {
    std::vector<RawWindow> one{RawWindow{w.title, x11_->window_class(w.handle), w.handle, w.pid}};
    auto described = resolver_->resolve_windows(std::move(one), detect_folders, detect_urls, true);
    if (described.empty()) return std::nullopt;
    return std::move(described.front());
  }

 private:
  std::shared_ptr<X11Desktop> x11_;
  std::shared_ptr<WindowResolver> resolver_;
};

class LinuxWindowLister final : public WindowLister {
 public:
  LinuxWindowLister(std::shared_ptr<X11Desktop> x11, std::shared_ptr<WindowResolver> resolver)
      : x11_(std::move(x11)), resolver_(std::move(resolver)) {}

  std::vector<WindowInfo> list_windows_with(bool detect_folders, bool detect_urls) override {
    return resolver_->resolve_windows(x11_->list_windows(), detect_folders, detect_urls, false);
  }

 private:
  std::shared_ptr<X11Desktop> x11_;
  std::shared_ptr<WindowResolver> resolver_;
};

class LinuxIdle final : public Idle {
 public:
  explicit LinuxIdle(std::shared_ptr<X11Desktop> x11) : x11_(std::move(x11)) {}
  std::optional<uint32_t> idle_ms() override { return x11_->idle_ms(); }

 private:
  std::shared_ptr<X11Desktop> x11_;
};

}  // namespace

PlatformServices make_linux_platform() {
  auto x11 = std::make_shared<X11Desktop>();
  auto index = std::make_shared<DesktopIndex>();
  WindowResolver::Options options;
  options.system = std::make_shared<LinuxWindowSystem>(index);
  options.editors = std::make_shared<VscodeFolderSource>(PathStyle::Posix);
  options.style = PathStyle::Posix;
  options.folders = std::make_shared<linux_platform::FileManagerBusReader>(x11);
  options.folders_guessed = true;
  // No address reader: see the header.
  auto resolver = std::make_shared<WindowResolver>(std::move(options));

  PlatformServices p;
  p.foreground = std::make_shared<LinuxForeground>(x11, resolver);
  p.idle = std::make_shared<LinuxIdle>(x11);
  // Only the entry of this very program: another program of the same file name elsewhere
  // is not started with that entry's arguments.
  auto entry_for = [index](const std::string& program) -> std::optional<DesktopApp> {
    auto app = index->find(program, true);
    if (!app) return std::nullopt;
    return std::move(app->app);
  };
  p.launcher = std::make_shared<ItemLauncher>(std::make_shared<linux_platform::LinuxProcessControl>(entry_for),
                                              PathStyle::Posix);
  p.lister = std::make_shared<LinuxWindowLister>(x11, resolver);
  p.apps = std::make_shared<linux_platform::LinuxAppCatalog>(index);
  p.names = index;
  return p;
}

}  // namespace velkin
