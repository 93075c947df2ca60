#include "lib/folder_lock.h"

#ifdef _WIN32
#include <windows.h>

#include "lib/win32_text.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#endif

#include <utility>

#include "lib/utf8_path.h"

namespace velkin {

namespace {

constexpr const char* kLockFileName = "velkin.lock";

AppError in_use(const std::filesystem::path& dir) {
  return AppError::internal("data folder in use: another Velkin process is using " + path_to_utf8(dir));
}

}  // namespace

#ifdef _WIN32

Result<FolderLock> FolderLock::acquire(const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / kLockFileName;
  // Opened unshared: nobody else can open the file while we hold it.
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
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

FolderLock::FolderLock(FolderLock&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}

FolderLock& FolderLock::operator=(FolderLock&& o) noexcept {
  if (this != &o) {
    release();
    handle_ = std::exchange(o.handle_, nullptr);
  }
  return *this;
}

#else

Result<FolderLock> FolderLock::acquire(const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / kLockFileName;
  // Close-on-exec, so programs the user starts from us never inherit the lock.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return AppError::internal("data folder lock: " + std::error_code(errno, std::system_category()).message());
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return in_use(dir);
    return AppError::internal("data folder lock: " + std::error_code(err, std::system_category()).message());
  }
  FolderLock lock;
  lock.fd_ = fd;
  return lock;
}

void FolderLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool FolderLock::held() const { return fd_ >= 0; }

FolderLock::FolderLock(FolderLock&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& o) noexcept {
  if (this != &o) {
    release();
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

#endif

FolderLock::~FolderLock() { release(); }

}  // namespace velkin
