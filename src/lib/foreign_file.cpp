#include "lib/foreign_file_read.h"

namespace velkin {

std::optional<std::string> read_within(std::size_t size, std::size_t limit,
                                       const std::function<std::optional<std::size_t>(char*, std::size_t)>& read_some) {
  if (size > limit) return std::nullopt;
  std::string text;
  text.reserve(size);
  // The size is only what it was: a file that grows is read up to the limit.
  char chunk[65536];
  for (;;) {
    auto n = read_some(chunk, sizeof chunk);
    if (!n) return std::nullopt;
    if (*n == 0) return text;
    if (text.size() + *n > limit) return std::nullopt;
    text.append(chunk, *n);
  }
}

}  // namespace velkin
