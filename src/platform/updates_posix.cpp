#include "platform/updates.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "lib/case_map.h"
#include "lib/own_environment.h"

extern char** environ;

namespace velkin {

bool https_with_host(const std::string& address) {
  // The parser reads "https:///x" as the host x; an address must name its host itself.
  auto sep = address.find("://");
  if (sep == std::string::npos || address.compare(sep + 3, 1, "/") == 0) return false;
  CURLU* u = curl_url();
  if (!u) return false;
  bool ok = false;
  if (curl_url_set(u, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      ok = ascii_iequals(scheme, "https") && host[0] != '\0';
    }
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(u);
  return ok;
}

namespace {

struct Sink {
  std::vector<uint8_t>* body;
  size_t limit;
  bool over = false;
};

// Ends a transfer that has received nothing for the stall limit; curl calls it at least
// once a second, also while it waits.
struct StallWatch {
  std::chrono::seconds limit;
  curl_off_t received = -1;
  std::chrono::steady_clock::time_point last_progress = std::chrono::steady_clock::now();
  bool stalled = false;
};

int watch_progress(void* data, curl_off_t, curl_off_t now_received, curl_off_t, curl_off_t) {
  auto* w = static_cast<StallWatch*>(data);
  auto now = std::chrono::steady_clock::now();
  if (now_received != w->received) {
    w->received = now_received;
    w->last_progress = now;
    return 0;
  }
  if (now - w->last_progress < w->limit) return 0;
  w->stalled = true;
  return 1;
}

size_t collect(char* data, size_t size, size_t n, void* out) {
  auto* sink = static_cast<Sink*>(out);
  size_t len = size * n;
  if (len > sink->limit - sink->body->size()) {
    sink->over = true;
    return 0;  // anything but len ends the transfer
  }
  sink->body->insert(sink->body->end(), data, data + len);
  return len;
}

}  // namespace

// A GET over HTTPS only (redirects too). A transfer that receives nothing for the stall limit fails,
// however long a moving one takes; the body may not pass the size limit.
Result<Fetched> https_get(const std::string& url, const FetchLimits& limits) {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) return AppError::internal("the HTTP client did not start");
  if (!https_with_host(url)) return AppError::internal("not an HTTPS address: " + url);
  CURL* c = curl_easy_init();
  if (!c) return AppError::internal("the HTTP client did not start");
  Fetched f;
  Sink sink{&f.body, limits.max_bytes};
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  StallWatch watch{std::chrono::seconds(limits.stall_seconds)};
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits.stall_seconds);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, watch_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &watch);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "velkin-updater");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  if (!limits.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, limits.ca_file.c_str());
  CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &f.status);
  curl_easy_cleanup(c);
  if (rc == CURLE_FILESIZE_EXCEEDED || (rc == CURLE_WRITE_ERROR && sink.over)) return too_large(limits);
  if (rc == CURLE_OPERATION_TIMEDOUT || (rc == CURLE_ABORTED_BY_CALLBACK && watch.stalled)) return stalled(limits);
  if (rc != CURLE_OK) return AppError::internal(error[0] ? std::string(error) : curl_easy_strerror(rc));
  return f;
}

std::string_view update_os_name() { return "linux"; }

std::string_view installer_file_ending() { return ".run"; }

std::filesystem::path user_cache_folder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return cache;
  if (const char* home = std::getenv("HOME")) return std::filesystem::path(home) / ".cache";
  return std::filesystem::temp_directory_path();
}

void restrict_folder_to_user(const std::filesystem::path& folder) { ::chmod(folder.c_str(), 0700); }

// A new private executable file, started detached in a session of its own.
Status write_and_start_installer(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (fd < 0) return AppError::internal("writing the installer: " + std::string(std::strerror(errno)));
  size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n <= 0) {
      ::close(fd);
      std::filesystem::remove(path, ec);
      return AppError::internal("writing the installer: " + std::string(std::strerror(errno)));
    }
    off += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    std::filesystem::remove(path, ec);
    return AppError::internal("writing the installer: " + std::string(std::strerror(errno)));
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::string program = path.string();
  std::string mode = "--passive";
  char* argv[] = {program.data(), mode.data(), nullptr};
  LaunchEnvironment env(environ);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), nullptr, &attr, argv, env.entries());
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    std::filesystem::remove(path, ec);
    return AppError::internal("starting the installer: " + std::string(std::strerror(rc)));
  }
  return {};
}

}  // namespace velkin
