/*
 * Holds the folder through an flock on an open descriptor, with -1 meaning nothing is held. The
 * lock belongs to that one opening of the file, so a second acquire in the same process is refused
 * as well.
 */
#include "lib/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace velkin {

Result<FolderLock> FolderLock::acquire(const std::filesystem::path& dir) {
  const std::filesystem::path file = lock_file(dir);
  // Close-on-exec, so programs the user starts from us never inherit the lock.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return AppError::internal("data folder lock: " + std::error_code(errno, std::system_category()).message());
  }
  // One an earlier version left open to others becomes the user's only.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) (void)::fchmod(fd, st.st_mode & 0700);
  int rc;
  // LOCK_NB makes a taken lock fail at once instead of waiting; only an interrupting signal leads
  // to another try.
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Saved first, since close may overwrite errno.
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
    // Closes the lock held so far, which would otherwise leak when fd_ is overwritten.
    release();
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

}  // namespace velkin
