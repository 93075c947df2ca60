#pragma once

// Paths from and to the program's UTF-8 text. On Windows a path built from a char
// string is read in the ANSI code page, so every conversion goes through these.

#include <filesystem>
#include <string>
#include <string_view>

namespace velkin {

inline std::filesystem::path path_from_utf8(std::string_view text) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
  return std::filesystem::path(std::string(text));
#endif
}

inline std::string path_to_utf8(const std::filesystem::path& path) {
#ifdef _WIN32
  auto u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
#else
  return path.string();
#endif
}

}  // namespace velkin
