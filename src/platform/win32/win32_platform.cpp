#include "platform/win32/win32_platform.h"

#include "platform/item_launcher.h"
#include "platform/win32/app_catalog.h"
#include "platform/win32/processes.h"
#include "platform/win32/shell_readers.h"
#include "platform/win32/windows.h"
#include "window_detect/vscode_folders.h"
#include "window_detect/window_resolve.h"

namespace velkin {

namespace {

class WinForeground final : public Foreground {
 public:
  explicit WinForeground(std::shared_ptr<WindowResolver> resolver) : resolver_(std::move(resolver)) {}

  std::optional<ForegroundWindow> foreground_window() override { return win32::foreground_window(); }

  std::optional<WindowInfo> describe_foreground(const ForegroundWindow& w, bool detect_folders,
                                                bool detect_urls) override {
    // The title as given: it is not read again.
    std::vector<RawWindow> one{RawWindow{w.title, win32::window_class(win32::window_of(w.handle)), w.handle, w.pid}};
    auto described = resolver_->resolve_windows(std::move(one), detect_folders, detect_urls, true);
    if (described.empty()) return std::nullopt;
    return std::move(described.front());
  }

 private:
  std::shared_ptr<WindowResolver> resolver_;
};

class WinWindowLister final : public WindowLister {
 public:
  explicit WinWindowLister(std::shared_ptr<WindowResolver> resolver) : resolver_(std::move(resolver)) {}

  std::vector<WindowInfo> list_windows_with(bool detect_folders, bool detect_urls) override {
    return resolver_->resolve_windows(win32::enumerate_windows(), detect_folders, detect_urls, false);
  }

 private:
  std::shared_ptr<WindowResolver> resolver_;
};

class WinIdle final : public Idle {
 public:
  std::optional<uint32_t> idle_ms() override { return win32::idle_milliseconds(); }
};

}  // namespace

PlatformServices make_win32_platform() {
  WindowResolver::Options options;
  options.system = std::make_shared<win32::WinWindowSystem>();
  options.folders = std::make_shared<win32::WinFolderWindowReader>();
  options.addresses = std::make_shared<win32::WinAddressBarReader>();
  options.editors = std::make_shared<VscodeFolderSource>(PathStyle::Windows);
  options.style = PathStyle::Windows;
  auto resolver = std::make_shared<WindowResolver>(std::move(options));

  PlatformServices p;
  p.foreground = std::make_shared<WinForeground>(resolver);
  p.idle = std::make_shared<WinIdle>();
  p.launcher =
      std::make_shared<ItemLauncher>(std::make_shared<win32::WinProcessControl>(), PathStyle::Windows);
  p.lister = std::make_shared<WinWindowLister>(resolver);
  p.apps = std::make_shared<win32::WinAppCatalog>();
  return p;
}

}  // namespace velkin
