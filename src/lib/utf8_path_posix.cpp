/*
 * Passes the bytes through unchanged, since POSIX paths are byte strings.
 */
#include "lib/utf8_path.h"

namespace velkin {

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::string path_to_utf8(const std::filesystem::path& path) { return path.string(); }

}  // namespace velkin
