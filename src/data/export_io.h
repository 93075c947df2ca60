#pragma once

// The export file's system calls, one source per system (export_io_posix.cpp,
// export_io_win32.cpp).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace velkin::export_io {

// A file descriptor, or a Windows HANDLE's value; -1 is no file on both.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

std::string os_error_text(int err);
std::string last_error_text();

// A new file only: an existing file or link at the path is never opened.
FileHandle create_new_file(const std::filesystem::path& path);
// The bytes written, or -1 with the error in err.
long long write_some(FileHandle f, const char* p, std::size_t n, int& err);
// Empty when the data is on the disk, else the failure's text.
std::string flush_file(FileHandle f);
bool close_file(FileHandle f);
void remove_file(const std::filesystem::path& path);

// Takes the file for our own while it is written. False when another export's clean-up
// removed it before it was taken.
bool hold_new_file(FileHandle f, const std::filesystem::path& path);
// Removes a leftover that no running export holds.
void remove_unheld_file(const std::filesystem::path& path);

// Closes the written file and, when failure is empty, replaces the target with it in one
// step; answers the first failure's text, empty when both went well.
std::string close_onto_target(FileHandle f, const std::filesystem::path& from, const std::filesystem::path& to,
                              std::string failure);
// Makes the rename itself durable; a failure is not reported.
void sync_directory(const std::filesystem::path& dir);

}  // namespace velkin::export_io
