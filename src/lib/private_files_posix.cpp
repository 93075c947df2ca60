/*
 * Makes folders and files with owner-only modes and narrows a file that already exists. The file
 * is checked and changed through one open descriptor, so both steps act on the same file even if
 * its name is moved meanwhile.
 */
#include "lib/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velkin {

namespace {

std::error_code os_error(int e) { return std::error_code(e, std::system_category()); }

}  // namespace

std::error_code create_private_folders(const std::filesystem::path& dir) {
  std::filesystem::path at;
  for (const auto& part : dir) {
    at /= part;
    if (::mkdir(at.c_str(), 0700) == 0 || errno == EEXIST) continue;
    // Saved because the stat below may overwrite errno, and the mkdir failure is the one to
    // report.
    int err = errno;
    struct stat st {};
    if (::stat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return os_error(err);  // a folder there will do
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return os_error(errno);
  if (!S_ISDIR(st.st_mode)) return os_error(ENOTDIR);
  return {};
}

std::error_code make_private_file(const std::filesystem::path& file, bool create) {
  // O_NOFOLLOW makes a link fail with ELOOP; O_NONBLOCK keeps the open from waiting on a FIFO
  // without a writer.
  int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = ::open(file.c_str(), flags | (create ? O_CREAT : 0), 0600);
  // A link is the user's arrangement (a database kept elsewhere): left as it is.
  if (fd < 0) return (errno == ENOENT && !create) || errno == ELOOP ? std::error_code() : os_error(errno);
  std::error_code ec;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ec = os_error(errno);
  } else if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) {
    // Keeps the owner's bits only: 0644 becomes 0600.
    if (::fchmod(fd, st.st_mode & 0700) != 0) ec = os_error(errno);
  }
  ::close(fd);
  return ec;
}

}  // namespace velkin
