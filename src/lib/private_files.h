#pragma once

// The user's data, readable by the user only: tasks, notes and window titles are
// nobody else's business wherever the home folder is open to others.

#include <filesystem>
#include <system_error>

namespace velkin {

// Creates the folder and any missing parents, each new one for the user only (0700 on
// POSIX systems, as the XDG base-directory rules ask). A folder that exists is left as
// it is: it may be the user's own choice.
std::error_code create_private_folders(const std::filesystem::path& dir);

// The file for the user only (0600 on POSIX systems): created empty when create is set
// and it is missing; when it exists, group and others lose their access (it is a file of
// ours, made by an earlier version under the usual umask). A link is left as it is.
std::error_code make_private_file(const std::filesystem::path& file, bool create);

}  // namespace velkin
