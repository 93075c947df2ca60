#include "data/export_io.h"

#include <windows.h>

#include "lib/win32_text.h"

namespace velkin::export_io {

namespace {

HANDLE handle_of(FileHandle f) { return reinterpret_cast<HANDLE>(f); }

}  // namespace

std::string os_error_text(int err) { return system_error_text(static_cast<DWORD>(err)); }
std::string last_error_text() { return system_error_text(GetLastError()); }

FileHandle create_new_file(const std::filesystem::path& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  return reinterpret_cast<FileHandle>(h);  // INVALID_HANDLE_VALUE is kNoFile
}

long long write_some(FileHandle f, const char* p, std::size_t n, int& err) {
  DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
  DWORD written = 0;
  if (!WriteFile(handle_of(f), p, chunk, &written, nullptr)) {
    err = static_cast<int>(GetLastError());
    return -1;
  }
  return written;
}

std::string flush_file(FileHandle f) { return FlushFileBuffers(handle_of(f)) ? std::string() : last_error_text(); }
bool close_file(FileHandle f) { return CloseHandle(handle_of(f)) != 0; }
void remove_file(const std::filesystem::path& path) { (void)DeleteFileW(path.c_str()); }

// Nothing to do: the file was created unshared.
bool hold_new_file(FileHandle, const std::filesystem::path&) { return true; }

// A running export's file is open unshared, so the delete fails.
void remove_unheld_file(const std::filesystem::path& path) { (void)DeleteFileW(path.c_str()); }

std::string close_onto_target(FileHandle f, const std::filesystem::path& from, const std::filesystem::path& to,
                              std::string failure) {
  // An open unshared file cannot be moved: close first. The move is written through.
  bool closed = close_file(f);
  if (failure.empty() && !closed) failure = last_error_text();
  if (failure.empty() &&
      MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    failure = last_error_text();
  }
  return failure;
}

// The move was written through already.
void sync_directory(const std::filesystem::path&) {}

}  // namespace velkin::export_io
