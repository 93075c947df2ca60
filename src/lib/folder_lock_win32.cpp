/*
 * Holds the folder by keeping its lock file open without sharing, so closing the handle is what
 * frees it. A null handle means nothing is held.
 */
#include "lib/folder_lock.h"

#include <windows.h>

#include <utility>

#include "lib/win32_text.h"

namespace velkin {

Result<FolderLock> FolderLock::acquire(const std::filesystem::path& dir) {
  const std::filesystem::path file = lock_file(dir);
  // Opened unshared: nobody else can open the file while we hold it.
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so it must be caught here or
  // held() would be true.
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    if (err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION) return in_use(dir);
    return AppError::internal("data folder lock: " + system_error_text(err));
  }
  FolderLock lock;
  lock.handle_ = h;
  return lock;
}

void FolderLock::release() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

bool FolderLock::held() const { return handle_ != nullptr; }

// The source is left null, so its destructor doesn't close the handle that moved.
FolderLock::FolderLock(FolderLock&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}

FolderLock& FolderLock::operator=(FolderLock&& o) noexcept {
  if (this != &o) {
    release();
    handle_ = std::exchange(o.handle_, nullptr);
  }
  return *this;
}

}  // namespace velkin
