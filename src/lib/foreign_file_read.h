#pragma once

// The read loop the per-system parts of foreign_file.h share.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace velkin {

// Reads with read_some (bytes read, 0 at the end, none on failure) a file `size` bytes
// long when opened; none when it is or grows beyond `limit`.
std::optional<std::string> read_within(std::size_t size, std::size_t limit,
                                       const std::function<std::optional<std::size_t>(char*, std::size_t)>& read_some);

}  // namespace velkin
