#pragma once

// What the updater needs of the system: HTTPS transfers, the user's cache folder and
// starting an installer. One implementation per system: updates_posix.cpp (libcurl,
// POSIX spawn) and updates_win32.cpp (WinHTTP, CreateProcess).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/error.h"
#include "lib/result.h"

namespace velkin {

struct Fetched {
  long status = 0;
  std::vector<uint8_t> body;
};

struct FetchLimits {
  const char* what;  // "manifest" or "package", for the messages
  size_t max_bytes;
  long stall_seconds;
  std::string ca_file;
};

inline AppError too_large(const FetchLimits& limits) {
  return AppError::internal(std::string("the update ") + limits.what + " is larger than " +
                            std::to_string(limits.max_bytes) + " bytes");
}

inline AppError stalled(const FetchLimits& limits) {
  return AppError::internal("the transfer stalled: nothing arrived for " + std::to_string(limits.stall_seconds) + " s");
}

// Whether the address is an HTTPS one that names its host.
bool https_with_host(const std::string& address);

// A GET over HTTPS only (redirects too, never to plain HTTP). A transfer that receives
// nothing for the stall limit fails, however long a moving one takes; the body may not
// pass the size limit.
Result<Fetched> https_get(const std::string& url, const FetchLimits& limits);

// "windows" or "linux", as the update manifest names the systems.
std::string_view update_os_name();
// The ending of installer files: ".exe" or ".run".
std::string_view installer_file_ending();
// The user's cache folder (the local application data on Windows).
std::filesystem::path user_cache_folder();
// Keeps the folder to the user alone where the system has such rights to set.
void restrict_folder_to_user(const std::filesystem::path& folder);
// Writes the bytes as a new file at the path (never through anything already there) and
// starts it detached in the passive install mode ("--passive"; "/PASSIVE" on Windows).
// The file is removed again when it cannot be written or started.
Status write_and_start_installer(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace velkin
