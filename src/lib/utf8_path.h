#pragma once

// Paths from and to the program's UTF-8 text. On Windows a path built from a char
// string is read in the ANSI code page, so every conversion goes through these
// (utf8_path_posix.cpp, utf8_path_win32.cpp).

#include <filesystem>
#include <string>
#include <string_view>

namespace velkin {

std::filesystem::path path_from_utf8(std::string_view text);

std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace velkin
