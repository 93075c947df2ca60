/*
 * Exports a JSON document so that the target name only ever receives a finished file.
 * write_export_file checks the name, creates a temporary file in the same directory, and has
 * write_document stream into it through FdBuffer and fsync it. It then closes the file, renames it
 * onto the target and syncs the directory. An empty failure text means success so far; the first
 * failure skips the steps that remain and removes the temporary file.
 */
#include "db/export_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <iomanip>
#include <ostream>
#include <streambuf>
#include <string>
#include <system_error>

#include "lib/ulid.h"

namespace velkin {

namespace {

std::string os_error_text(int err) { return std::error_code(err, std::system_category()).message(); }

AppError export_error(const std::string& text) { return AppError::internal("export: " + text); }

// An output buffer over a file descriptor that remembers the first write failure.
class FdBuffer final : public std::streambuf {
 public:
  explicit FdBuffer(int fd) : fd_(fd) { setp(buf_, buf_ + sizeof buf_); }
  int error() const { return error_; }

 protected:
  // Called when the 65536-byte buffer is full: it empties the buffer and then stores the character
  // that did not fit. An eof argument asks for the emptying alone.
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    // After a failure nothing more is written, so error_ keeps the original cause.
    if (error_) return false;
    const char* p = pbase();
    while (p < pptr()) {
      // A write may take only part: of 65536 bytes it may accept 40000, and the next pass sends
      // the other 25536.
      ssize_t n = ::write(fd_, p, static_cast<size_t>(pptr() - p));
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return false;
      }
      p += n;
    }
    setp(buf_, buf_ + sizeof buf_);
    return true;
  }

  int fd_;
  int error_ = 0;
  char buf_[64 * 1024];
};

// Streams the document as the serializer produces it; empty text on success.
std::string write_document(int fd, const Json& document) {
  FdBuffer buffer(fd);
  std::ostream out(&buffer);
  try {
    out << std::setw(2) << document << '\n';
    out.flush();
  } catch (const std::exception& e) {
    return e.what();
  }
  // The buffer's errno is looked at before the stream state, which knows only that something
  // failed.
  if (buffer.error()) return os_error_text(buffer.error());
  if (!out) return "writing the file failed";
  // The data must reach the disk before the rename, or a crash could leave the target name on an
  // incomplete file.
  if (::fsync(fd) != 0) return os_error_text(errno);
  return {};
}

// Makes the rename itself durable; the export has already succeeded, so a failure is not reported.
void sync_directory(const std::filesystem::path& dir) {
  // A bare name such as "out.json" has an empty parent path, which stands for the current
  // directory.
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

bool is_json_file_name(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return false;
  size_t dot = name.rfind('.');
  // "a.JSON" passes; ".json" fails because its dot comes first, and "a.json.txt" because only the
  // last extension counts.
  if (dot == std::string::npos || dot == 0) return false;
  std::string ext = name.substr(dot + 1);
  if (ext.size() != 4) return false;
  static const char kJson[] = "json";
  for (size_t i = 0; i < 4; ++i) {
    char c = ext[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kJson[i]) return false;
  }
  return true;
}

Status write_export_file(const std::filesystem::path& path, const Json& document, int64_t now_ms) {
  if (!is_json_file_name(path)) return AppError::invalid("Choose a JSON file.");
  std::filesystem::path dir = path.parent_path();
  // Being in the target's directory keeps the rename within one file system, which rename()
  // requires.
  std::filesystem::path temp = dir / (".velkin-export-" + new_ulid(now_ms) + ".tmp");

  // O_EXCL refuses a name that already exists. A failure here has created nothing, so there is
  // nothing to unlink.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return export_error(os_error_text(errno));

  std::string failure = write_document(fd, document);
  // Closed even after a failed write, but a close error is reported only if there was no earlier
  // one.
  int closed = ::close(fd);
  if (failure.empty() && closed != 0) failure = os_error_text(errno);
  if (failure.empty() && ::rename(temp.c_str(), path.c_str()) != 0) failure = os_error_text(errno);
  if (!failure.empty()) {
    (void)::unlink(temp.c_str());
    return export_error(failure);
  }
  sync_directory(dir);
  return {};
}

}  // namespace velkin
