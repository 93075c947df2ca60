#include "data/export_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace velkin::export_io {

namespace {

int fd_of(FileHandle f) { return static_cast<int>(f); }

bool same_file(int fd, const std::filesystem::path& path) {
  struct stat open_file {}, named {};
  return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
         open_file.st_ino == named.st_ino;
}

}  // namespace

std::string os_error_text(int err) { return std::error_code(err, std::system_category()).message(); }
std::string last_error_text() { return os_error_text(errno); }

FileHandle create_new_file(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

long long write_some(FileHandle f, const char* p, std::size_t n, int& err) {
  for (;;) {
    ssize_t w = ::write(fd_of(f), p, n);
    if (w >= 0) return w;
    if (errno == EINTR) continue;
    err = errno;
    return -1;
  }
}

std::string flush_file(FileHandle f) { return ::fsync(fd_of(f)) == 0 ? std::string() : last_error_text(); }
bool close_file(FileHandle f) { return ::close(fd_of(f)) == 0; }
void remove_file(const std::filesystem::path& path) { (void)::unlink(path.c_str()); }

// A running export holds its file's lock until it is renamed or removed. Where the file
// system has no such locks the file goes unlocked: the clean-up then never removes it (it
// needs the lock).
bool hold_new_file(FileHandle f, const std::filesystem::path& path) {
  while (::flock(fd_of(f), LOCK_EX) != 0) {
    if (errno != EINTR) return true;
  }
  return same_file(fd_of(f), path);
}

// Only when no export holds it and it is still the file that was locked.
void remove_unheld_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && same_file(fd, path)) (void)::unlink(path.c_str());
  ::close(fd);
}

std::string close_onto_target(FileHandle f, const std::filesystem::path& from, const std::filesystem::path& to,
                              std::string failure) {
  // Renamed while still locked, so no clean-up takes it for a leftover in between; the data
  // is on the disk already, so closing afterwards cannot lose it.
  if (failure.empty() && ::rename(from.c_str(), to.c_str()) != 0) failure = last_error_text();
  (void)close_file(f);
  return failure;
}

void sync_directory(const std::filesystem::path& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace velkin::export_io
