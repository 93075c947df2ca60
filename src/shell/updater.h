#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/app_context.h"
#include "lib/json.h"
#include "lib/result.h"

namespace velkin {

class Host;

// A newer version announced by the update manifest.
struct UpdateInfo {
  std::string version;
  std::string url;        // the package, HTTPS
  std::string signature;  // base64 of the package's minisign signature file
  Json raw;               // the manifest entry as received
};

struct HeldUpdate {
  UpdateInfo info;
  std::vector<uint8_t> bytes;
};

// The updater service: the manifest check, the download with its signature check, and the install.
class UpdaterService {
 public:
  virtual ~UpdaterService() = default;
  // A version newer than the running one, or none.
  virtual Result<std::optional<UpdateInfo>> check() = 0;
  // The package, its signature checked.
  virtual Result<std::vector<uint8_t>> download(const UpdateInfo& info) = 0;
  virtual Status verify(const UpdateInfo& info, const std::vector<uint8_t>& bytes) = 0;
  // Runs the before-exit hook, writes the package out, starts its installer and ends the
  // program with exit code 0. Returns only when that could not be done.
  virtual Status install(const UpdateInfo& info, const std::vector<uint8_t>& bytes) = 0;
};

using UpdaterFactory = std::function<Result<std::unique_ptr<UpdaterService>>(
    const AppContext& context, std::function<void()> before_exit_hook)>;

// Whether the embedded updater settings are real: a key and HTTPS endpoints, none a placeholder.
bool updater_configured(const UpdaterConfig& config);

// The manifest: {"version", "notes"?, "pub_date"?, "platforms": {"<os>-<arch>": {"url", "signature"}}}.
Result<std::optional<UpdateInfo>> parse_manifest(const std::string& text, const std::string& current_version,
                                                 const std::string& platform_key);
// -1, 0 or 1 for a below, equal to or above b ("1.2.3", a pre-release suffix sorts before its release).
std::optional<int> compare_versions(const std::string& a, const std::string& b);
std::string current_platform_key();

// The installer's file name for a version: "velkin-<version>-<ulid><ending>", the
// version reduced to letters, digits and ". - + _" so it names no other folder.
std::string installer_file_name(const std::string& version, std::string_view ending);
// Where packages are written before their installer starts: the user's cache folder
// (the local application data on Windows).
std::filesystem::path default_update_folder();
// Writes the package as a new file of its own in the folder and starts it detached in
// the passive install mode ("--passive"; "/PASSIVE" on Windows). Earlier installers in the
// folder are removed first; the file is removed again when its installer cannot start.
Status start_installer(const std::filesystem::path& folder, const std::string& version,
                       const std::vector<uint8_t>& bytes);

// Whether the signed trusted comment names exactly this version ("version:<v>", one of its
// tab- or space-separated fields), so an older signed package cannot be offered as a newer one.
Status check_signed_version(const std::string& trusted_comment, const std::string& version);

// Removes installer files that earlier installs left in the folder (failed, cancelled or
// finished) and that were last written at least min_age ago.
void remove_installer_leftovers(const std::filesystem::path& folder, std::chrono::seconds min_age = {});

// How the HTTPS service transfers: a hostile or broken server can neither send without end
// nor hold a request open, while a slow but moving download is never cut off.
struct HttpsOptions {
  size_t manifest_limit = 64 * 1024;
  size_t package_limit = 512u * 1024u * 1024u;
  // A transfer that receives nothing for this long fails; so does a connection that takes longer.
  long stall_seconds = 30;
  // Tests only: a certificate file to trust instead of the system's.
  std::string ca_file;
  // Where installers are written; empty: default_update_folder().
  std::filesystem::path update_folder;
};

// The real service over HTTPS, minisign and the platform's installer start.
Result<std::unique_ptr<UpdaterService>> build_https_updater(const AppContext& context,
                                                            std::function<void()> before_exit_hook);
Result<std::unique_ptr<UpdaterService>> build_https_updater_with(const AppContext& context,
                                                                 std::function<void()> before_exit_hook,
                                                                 HttpsOptions options);

// The daily check: with no update held, check, download, keep it and tell the main window.
void check_and_download_update(Host& host);
// Saves a pending focus-bar position before the installer ends the program (waits at most 5 s).
void update_before_exit_hook(Host& host);
// The install worker; false when no install was started.
Result<bool> run_update_install(Host& host);

}  // namespace velkin
