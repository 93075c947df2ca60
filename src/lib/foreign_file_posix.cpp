#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/foreign_file.h"
#include "lib/foreign_file_read.h"

namespace velkin {

namespace {

// O_NONBLOCK: opening a FIFO for reading waits for a writer otherwise. A regular file
// ignores the flag, so its reads still read.
class ForeignFd {
 public:
  explicit ForeignFd(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {}
  ~ForeignFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  ForeignFd(const ForeignFd&) = delete;
  ForeignFd& operator=(const ForeignFd&) = delete;

  // The file's size when it is an open regular file.
  std::optional<off_t> regular_size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st.st_size;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> read_foreign_file(const std::filesystem::path& file, std::size_t limit) {
  ForeignFd fd(file);
  auto size = fd.regular_size();
  if (!size) return std::nullopt;
  return read_within(static_cast<std::size_t>(*size), limit, [&](char* to, std::size_t n) -> std::optional<std::size_t> {
    for (;;) {
      ssize_t got = ::read(fd.get(), to, n);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return std::nullopt;
    }
  });
}

bool is_regular_foreign_file(const std::filesystem::path& file) { return ForeignFd(file).regular_size().has_value(); }

}  // namespace velkin
