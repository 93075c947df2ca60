#include <windows.h>

#include "lib/foreign_file.h"
#include "lib/foreign_file_read.h"

namespace velkin {

namespace {

// Shared every way, so the other program may go on writing, renaming or deleting it.
class ForeignHandle {
 public:
  explicit ForeignHandle(const std::filesystem::path& file)
      : h_(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~ForeignHandle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  ForeignHandle(const ForeignHandle&) = delete;
  ForeignHandle& operator=(const ForeignHandle&) = delete;

  // The file's size when it is an open file on a disk (not a pipe, console or device).
  std::optional<unsigned long long> regular_size() const {
    if (h_ == INVALID_HANDLE_VALUE || GetFileType(h_) != FILE_TYPE_DISK) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h_, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return std::nullopt;
    }
    return (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

}  // namespace

std::optional<std::string> read_foreign_file(const std::filesystem::path& file, std::size_t limit) {
  ForeignHandle h(file);
  auto size = h.regular_size();
  if (!size || *size > limit) return std::nullopt;
  return read_within(static_cast<std::size_t>(*size), limit, [&](char* to, std::size_t n) -> std::optional<std::size_t> {
    DWORD got = 0;
    if (!ReadFile(h.get(), to, static_cast<DWORD>(n), &got, nullptr)) return std::nullopt;
    return got;
  });
}

bool is_regular_foreign_file(const std::filesystem::path& file) {
  return ForeignHandle(file).regular_size().has_value();
}

}  // namespace velkin
