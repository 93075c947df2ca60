#pragma once

// Files that belong to other programs: an editor's state, desktop entries, icon themes,
// the toolkit's settings. Such a path may name a FIFO, a device or a file on a home folder
// that hangs, and a plain open or read of it would block its thread for good. These open
// the file without blocking and read it only when it is a regular file within the limit
// (foreign_file_posix.cpp, foreign_file_win32.cpp).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace velkin {

// The whole file; none when it is missing, unreadable, not a regular file or larger
// than `limit` bytes.
std::optional<std::string> read_foreign_file(const std::filesystem::path& file, std::size_t limit);

// Whether the path names a regular file, found out the same way: for a file that a
// library opens by its name (a database of another program).
bool is_regular_foreign_file(const std::filesystem::path& file);

}  // namespace velkin
