/*
 * Goes through char8_t strings, which std::filesystem reads and writes as UTF-8 whatever the code
 * page.
 */
#include "lib/utf8_path.h"

namespace velkin {

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  auto u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace velkin
