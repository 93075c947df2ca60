#include "lib/private_files.h"

namespace velkin {

// A profile's application-data folder is the user's alone already; nothing to narrow.
std::error_code create_private_folders(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return ec;
}

std::error_code make_private_file(const std::filesystem::path&, bool) { return {}; }

}  // namespace velkin
