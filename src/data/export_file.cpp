/*
 * Writes an export to a uniquely named temporary file and puts it in the target's place only when
 * everything succeeded. create() clears leftovers, makes and locks the file and sets up a stream
 * over FdBuffer; the caller writes to stream() and then calls commit(). A non-null parts_ marks an
 * export still in progress, which abandon() uses to decide whether there is anything to clean up.
 * Paths being written by this process sit in a shared set guarded by running_mutex.
 */
#include "data/export_file.h"

#include <exception>
#include <iomanip>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <streambuf>
#include <string>

#include "data/export_io.h"
#include "lib/ulid.h"
#include "lib/utf8_path.h"

namespace velkin {

// The system calls, from the file of this system.
using namespace export_io;

namespace {

constexpr std::string_view kTempPrefix = ".velkin-export-";
constexpr std::string_view kTempSuffix = ".tmp";

// The temporary files this process is writing now.
std::mutex running_mutex;
std::set<std::filesystem::path> running_exports;

// Keeps a path in running_exports for exactly as long as the object lives.
class RunningExport {
 public:
  explicit RunningExport(std::filesystem::path p) : path_(std::move(p)) {
    std::lock_guard lock(running_mutex);
    running_exports.insert(path_);
  }
  ~RunningExport() {
    std::lock_guard lock(running_mutex);
    running_exports.erase(path_);
  }
  // A copy's destructor would take the path out of the set while the other object was still
  // writing.
  RunningExport(const RunningExport&) = delete;

 private:
  std::filesystem::path path_;
};

// Exactly the names write_export_file gives its temporary files.
bool is_export_temp_name(const std::string& name) {
  // 15 characters of prefix, 26 of ULID and 4 of suffix make 45. Testing the length first keeps
  // the comparisons and substr below in range.
  if (name.size() != kTempPrefix.size() + 26 + kTempSuffix.size()) return false;
  if (name.compare(0, kTempPrefix.size(), kTempPrefix) != 0) return false;
  if (name.compare(name.size() - kTempSuffix.size(), kTempSuffix.size(), kTempSuffix) != 0) return false;
  return is_ulid_text(name.substr(kTempPrefix.size(), 26));
}

// An export that crashed left its temporary file; a later one into the folder removes it.
void remove_export_leftovers(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir.empty() ? std::filesystem::path(".") : dir, ec);
  // A folder that cannot be listed only skips the clean-up; the export itself goes on.
  if (ec) return;
  for (const auto& entry : it) {
    const std::filesystem::path path = entry.path();
    if (!is_export_temp_name(path_to_utf8(path.filename()))) continue;
    // is_regular_file follows links, so a link to a regular file would pass it; the second test
    // turns links away.
    if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
    {
      std::lock_guard lock(running_mutex);
      if (running_exports.count(path)) continue;
    }
    remove_unheld_file(path);
  }
}

AppError export_error(const std::string& text) { return AppError::internal("export: " + text); }

// An output buffer over a file that remembers the first write failure.
class FdBuffer final : public std::streambuf {
 public:
  explicit FdBuffer(FileHandle fd) : fd_(fd) { setp(buf_, buf_ + sizeof buf_); }
  int error() const { return error_; }

 protected:
  // Empties the buffer, then stores the character that did not fit. Called with eof there is
  // nothing to store, and not_eof still gives a value that means success.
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
  // The first error sticks: later calls fail at once, so no text is written after a gap.
  bool drain() {
    if (error_) return false;
    const char* p = pbase();
    while (p < pptr()) {
      int err = 0;
      // A write may take only part of the data. If 40000 of 65536 bytes go out, p moves on and the
      // next round offers the remaining 25536.
      long long n = write_some(fd_, p, static_cast<size_t>(pptr() - p), err);
      if (n < 0) {
        error_ = err;
        return false;
      }
      p += n;
    }
    setp(buf_, buf_ + sizeof buf_);
    return true;
  }

  FileHandle fd_;
  int error_ = 0;
  char buf_[64 * 1024];
};

}  // namespace

bool is_json_file_name(const std::filesystem::path& path) {
  std::string name = path_to_utf8(path.filename());
  if (name.empty() || name == "." || name == "..") return false;
  // Only the last full stop counts: "a.tar.JSON" passes, "a.json.bak" does not.
  size_t dot = name.rfind('.');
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

// Members are destroyed in reverse order, so the stream goes before the buffer it points to and
// the path is unregistered last. Destroying Parts does not close fd; commit() and abandon() do
// that.
struct ExportFile::Parts {
  std::optional<RunningExport> running;
  FileHandle fd = kNoFile;
  std::unique_ptr<FdBuffer> buffer;
  std::unique_ptr<std::ostream> out;
};

Result<ExportFile> ExportFile::create(const std::filesystem::path& target, int64_t now_ms) {
  if (!is_json_file_name(target)) return AppError::invalid("Choose a JSON file.");
  std::filesystem::path dir = target.parent_path();
  remove_export_leftovers(dir);

  ExportFile f;
  f.target_ = target;
  f.parts_ = std::make_unique<Parts>();
  Parts& parts = *f.parts_;
  // Another program's clean-up can remove a new file before its lock is taken; then a new name.
  for (int attempt = 0; attempt < 3 && parts.fd == kNoFile; ++attempt) {
    f.temp_ = dir / (std::string(kTempPrefix) + new_ulid(now_ms) + std::string(kTempSuffix));
    parts.running.reset();
    // Registered before the file exists, so the file is never on disk without its entry in the
    // set.
    parts.running.emplace(f.temp_);
    parts.fd = create_new_file(f.temp_);
    if (parts.fd == kNoFile) {
      // With parts_ empty, abandon() does nothing when f is destroyed, so a file at temp_ that
      // this call did not create is not removed.
      f.parts_.reset();
      return export_error(last_error_text());
    }
    if (!hold_new_file(parts.fd, f.temp_)) {
      (void)close_file(parts.fd);
      // Keeps the loop going with a fresh name, for three attempts at most; a failed creation
      // above ends at once instead.
      parts.fd = kNoFile;
    }
  }
  if (parts.fd == kNoFile) {
    f.parts_.reset();
    return export_error("the temporary file was removed while it was made");
  }
  parts.buffer = std::make_unique<FdBuffer>(parts.fd);
  parts.out = std::make_unique<std::ostream>(parts.buffer.get());
  return f;
}

ExportFile::ExportFile() = default;
// The moved-from object is left with a null parts_, so its destructor does not remove the file now
// owned by the new one.
ExportFile::ExportFile(ExportFile&&) noexcept = default;
ExportFile& ExportFile::operator=(ExportFile&&) noexcept = default;

ExportFile::~ExportFile() { abandon(); }

// Valid only between create() and commit(); afterwards parts_ is null.
std::ostream& ExportFile::stream() { return *parts_->out; }

void ExportFile::abandon() {
  if (!parts_) return;
  if (parts_->fd != kNoFile) (void)close_file(parts_->fd);
  remove_file(temp_);
  parts_.reset();
}

Status ExportFile::commit() {
  if (!parts_) return export_error("the file is already closed");
  std::string failure;
  std::ostream& out = *parts_->out;
  out << '\n';
  out.flush();
  // The buffer's error comes first because it holds the system's own reason; the file is flushed
  // to disk only if all writing went well.
  if (parts_->buffer->error()) failure = os_error_text(parts_->buffer->error());
  else if (!out) failure = "writing the file failed";
  else failure = flush_file(parts_->fd);
  // Called even after a failure, because it closes the file either way and renames only when
  // failure is empty.
  failure = close_onto_target(parts_->fd, temp_, target_, std::move(failure));
  // The descriptor is closed by now; without this abandon() would close it a second time.
  parts_->fd = kNoFile;
  if (!failure.empty()) {
    abandon();
    return export_error(failure);
  }
  // Dropping parts_ marks the export finished, so the destructor leaves the paths alone.
  parts_.reset();
  sync_directory(target_.parent_path());
  return {};
}

Status write_export_file(const std::filesystem::path& path, const Json& document, int64_t now_ms) {
  VK_ASSIGN(ExportFile file, ExportFile::create(path, now_ms));
  try {
    file.stream() << std::setw(2) << document;
  } catch (const std::exception& e) {
    // Leaves without commit(), so file's destructor removes the temporary file and the target
    // stays as it was.
    return export_error(e.what());
  }
  return file.commit();
}

}  // namespace velkin
