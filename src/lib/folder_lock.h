#pragma once

#include <filesystem>

#include "lib/result.h"

namespace velkin {

// An exclusive lock on a folder through a lock file inside it, held until the object is
// dropped (or the process ends). A second holder, in this process or another, is refused.
class FolderLock {
 public:
  // Internal "data folder in use: ..." when another holder has it.
  static Result<FolderLock> acquire(const std::filesystem::path& dir);

  FolderLock() = default;
  FolderLock(FolderLock&& o) noexcept;
  FolderLock& operator=(FolderLock&& o) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  bool held() const;

 private:
  // The lock file inside the folder, and the refusal when another holder has it; the
  // rest is the system's (folder_lock_posix.cpp, folder_lock_win32.cpp).
  static std::filesystem::path lock_file(const std::filesystem::path& dir);
  static AppError in_use(const std::filesystem::path& dir);
  void release();
  // What holds the lock: a file handle on Windows, a file descriptor elsewhere.
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace velkin
