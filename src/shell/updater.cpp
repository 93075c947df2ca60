#include "shell/updater.h"

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#include <winhttp.h>

#include "lib/win32_text.h"
#else
#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "db/db.h"
#include "host/host.h"
#include "lib/clock.h"
#include "lib/own_environment.h"
#include "lib/ulid.h"
#include "lib/utf8_path.h"
#include "session/session.h"
#include "shell/minisign.h"
#include "shell/shell.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace velkin {

namespace {

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(b, e - b + 1);
}

bool placeholder(const std::string& s) {
  std::string lower;
  for (unsigned char c : s) lower += static_cast<char>(std::tolower(c));
  return lower.rfind("replace_", 0) == 0;
}

bool https_with_host(const std::string& address) {
  // The parser reads "https:///x" as the host x; an address must name its host itself.
  auto sep = address.find("://");
  if (sep == std::string::npos || address.compare(sep + 3, 1, "/") == 0) return false;
#ifdef _WIN32
  std::wstring wide = utf8_to_wide(address);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) return false;
  return parts.nScheme == INTERNET_SCHEME_HTTPS && parts.dwHostNameLength > 0;
#else
  CURLU* u = curl_url();
  if (!u) return false;
  bool ok = false;
  if (curl_url_set(u, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      std::string sc = scheme;
      for (auto& c : sc) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      ok = sc == "https" && host[0] != '\0';
    }
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(u);
  return ok;
#endif
}

// One version part: its number and what follows it ("3-beta" gives 3 and "-beta").
struct Version {
  std::vector<uint64_t> numbers;
  std::string pre;  // empty for a release
};

std::optional<Version> parse_version(std::string s) {
  s = trim(s);
  if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.erase(0, 1);
  auto plus = s.find('+');  // build metadata does not order
  if (plus != std::string::npos) s.erase(plus);
  Version v;
  auto dash = s.find('-');
  if (dash != std::string::npos) {
    v.pre = s.substr(dash + 1);
    if (v.pre.empty()) return std::nullopt;
    s.erase(dash);
  }
  size_t i = 0;
  while (true) {
    size_t start = i;
    uint64_t n = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      if (n > (UINT64_MAX - 9) / 10) return std::nullopt;
      n = n * 10 + static_cast<uint64_t>(s[i] - '0');
      ++i;
    }
    if (i == start) return std::nullopt;
    v.numbers.push_back(n);
    if (i == s.size()) break;
    if (s[i] != '.') return std::nullopt;
    ++i;
  }
  return v;
}

struct Fetched {
  long status = 0;
  std::vector<uint8_t> body;
};

struct FetchLimits {
  const char* what;  // "manifest" or "package", for the messages
  size_t max_bytes;
  long stall_seconds;
  std::string ca_file;
};

AppError too_large(const FetchLimits& limits) {
  return AppError::internal(std::string("the update ") + limits.what + " is larger than " +
                            std::to_string(limits.max_bytes) + " bytes");
}

AppError stalled(const FetchLimits& limits) {
  return AppError::internal("the transfer stalled: nothing arrived for " + std::to_string(limits.stall_seconds) + " s");
}

#ifdef _WIN32

std::string winhttp_error(const char* step, DWORD code) {
  if (code == ERROR_WINHTTP_TIMEOUT) return std::string(step) + ": the request timed out";
  if (code >= 12000 && code < 13000) return std::string(step) + " failed (WinHTTP error " + std::to_string(code) + ")";
  return std::string(step) + ": " + system_error_text(code);
}

struct InternetHandle {
  HINTERNET h = nullptr;
  ~InternetHandle() {
    if (h) WinHttpCloseHandle(h);
  }
};

// A GET over HTTPS only (redirects too, never to plain HTTP). Each wait has the stall
// limit, the transfer as a whole none; the body may not pass the size limit.
Result<Fetched> https_get(const std::string& url, const FetchLimits& limits) {
  if (!https_with_host(url)) return AppError::internal("not an HTTPS address: " + url);
  std::wstring wide = utf8_to_wide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) {
    return AppError::internal("not an HTTPS address: " + url);
  }
  std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring object(parts.lpszUrlPath ? parts.lpszUrlPath : L"", parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (object.empty()) object = L"/";

  InternetHandle session{WinHttpOpen(L"velkin-updater", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0)};
  if (!session.h) return AppError::internal(winhttp_error("the HTTP client did not start", GetLastError()));
  const int wait_ms = static_cast<int>(limits.stall_seconds * 1000);
  (void)WinHttpSetTimeouts(session.h, wait_ms, wait_ms, wait_ms, wait_ms);
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  (void)WinHttpSetOption(session.h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  DWORD redirects = 5;
  (void)WinHttpSetOption(session.h, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects, sizeof redirects);
  InternetHandle connection{WinHttpConnect(session.h, host.c_str(), parts.nPort, 0)};
  if (!connection.h) return AppError::internal(winhttp_error("connecting", GetLastError()));
  InternetHandle request{WinHttpOpenRequest(connection.h, L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                            WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE)};
  if (!request.h) return AppError::internal(winhttp_error("the request", GetLastError()));
  auto failed = [&](const char* step) -> AppError {
    DWORD code = GetLastError();
    if (code == ERROR_WINHTTP_TIMEOUT) return stalled(limits);
    return AppError::internal(winhttp_error(step, code));
  };
  if (!WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(request.h, nullptr)) {
    return failed("the request");
  }
  Fetched f;
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return failed("the response");
  }
  f.status = static_cast<long>(status);
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request.h, &available)) return failed("the response");
    if (available == 0) break;
    if (available > limits.max_bytes - f.body.size()) return too_large(limits);
    size_t at = f.body.size();
    f.body.resize(at + available);
    DWORD read = 0;
    if (!WinHttpReadData(request.h, f.body.data() + at, available, &read)) return failed("the response");
    f.body.resize(at + read);
    if (read == 0) break;
  }
  return f;
}

#else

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

#endif

}  // namespace

std::string installer_file_name(const std::string& version, std::string_view ending) {
  // The version comes from the manifest: nothing in it may name another folder.
  std::string safe;
  for (unsigned char c : version) {
    bool plain = std::isalnum(c) || c == '.' || c == '-' || c == '+' || c == '_';
    safe += plain && c < 0x80 ? static_cast<char>(c) : '_';
  }
  std::string name = "velkin-" + safe + "-" + new_ulid(0);
  name += ending;
  return name;
}

namespace {

#ifdef _WIN32
constexpr std::string_view kInstallerEnding = ".exe";
#else
constexpr std::string_view kInstallerEnding = ".run";
#endif

// Exactly the names installer_file_name gives.
bool is_installer_file_name(const std::string& name) {
  constexpr std::string_view prefix = "velkin-";
  constexpr size_t kUlid = 26;
  if (name.size() < prefix.size() + 1 + kUlid + kInstallerEnding.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(name.size() - kInstallerEnding.size(), kInstallerEnding.size(), kInstallerEnding) != 0) return false;
  size_t ulid_at = name.size() - kInstallerEnding.size() - kUlid;
  return name[ulid_at - 1] == '-' && is_ulid_text(name.substr(ulid_at, kUlid));
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

void remove_installer_leftovers(const std::filesystem::path& folder, std::chrono::seconds min_age) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& entry : it) {
    if (!is_installer_file_name(path_to_utf8(entry.path().filename()))) continue;
    if (entry.is_symlink(ec) || !entry.is_regular_file(ec)) continue;
    auto written = entry.last_write_time(ec);
    if (ec || now - written < min_age) continue;
    // An installer still running on Windows cannot be removed; it is left for next time.
    remove_quietly(entry.path());
  }
}

Status check_signed_version(const std::string& trusted_comment, const std::string& version) {
  constexpr std::string_view key = "version:";
  std::optional<std::string> signed_version;
  size_t i = 0;
  while (i < trusted_comment.size()) {
    size_t end = trusted_comment.find_first_of(" \t", i);
    if (end == std::string::npos) end = trusted_comment.size();
    std::string field = trusted_comment.substr(i, end - i);
    if (field.compare(0, key.size(), key) == 0) {
      if (signed_version) return AppError::internal("signature check failed: the trusted comment names two versions");
      signed_version = field.substr(key.size());
    }
    i = end + 1;
  }
  if (!signed_version) return AppError::internal("signature check failed: the trusted comment names no version");
  if (*signed_version != version) {
    return AppError::internal("signature check failed: the package is signed as version " + *signed_version +
                              ", not " + version);
  }
  return {};
}

#ifdef _WIN32

std::filesystem::path default_update_folder() {
  std::filesystem::path base;
  PWSTR local = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)) && local) base = local;
  if (local) CoTaskMemFree(local);
  if (base.empty()) base = std::filesystem::temp_directory_path();
  return base / "com.velkin.desktop" / "updates";
}

Status start_installer(const std::filesystem::path& dir, const std::string& version,
                       const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return AppError::internal("update folder: " + ec.message());
  remove_installer_leftovers(dir);
  const std::filesystem::path path = dir / installer_file_name(version, kInstallerEnding);
  // A new file only: nothing planted at the name is written through.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return AppError::internal("writing the installer: " + system_error_text(GetLastError()));
  size_t off = 0;
  DWORD failure = 0;
  while (off < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - off, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + off, chunk, &written, nullptr) || written == 0) {
      failure = GetLastError();
      break;
    }
    off += written;
  }
  if (!failure && !FlushFileBuffers(file)) failure = GetLastError();
  if (!CloseHandle(file) && !failure) failure = GetLastError();
  if (failure) {
    (void)DeleteFileW(path.c_str());
    return AppError::internal("writing the installer: " + system_error_text(failure));
  }
  std::wstring program = path.wstring();
  std::wstring command = L"\"" + program + L"\" /PASSIVE";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si, &pi)) {
    DWORD err = GetLastError();
    (void)DeleteFileW(path.c_str());
    return AppError::internal("starting the installer: " + system_error_text(err));
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
}

#else

std::filesystem::path default_update_folder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  std::filesystem::path base;
  if (cache && cache[0] == '/') base = cache;
  else if (const char* home = std::getenv("HOME")) base = std::filesystem::path(home) / ".cache";
  else base = std::filesystem::temp_directory_path();
  return base / "com.velkin.desktop" / "updates";
}

// Writes the package as a new private executable file and starts it detached.
Status start_installer(const std::filesystem::path& dir, const std::string& version,
                       const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return AppError::internal("update folder: " + ec.message());
  ::chmod(dir.c_str(), 0700);
  remove_installer_leftovers(dir);
  auto path = dir / installer_file_name(version, kInstallerEnding);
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

#endif

namespace {

class HttpsUpdater final : public UpdaterService {
 public:
  HttpsUpdater(AppContext context, std::function<void()> before_exit, HttpsOptions options)
      : context_(std::move(context)), before_exit_(std::move(before_exit)), options_(std::move(options)) {}

  Result<std::optional<UpdateInfo>> check() override {
    // Installers of earlier installs that were cancelled or are long done.
    remove_installer_leftovers(folder(), std::chrono::hours(1));
    std::optional<AppError> last;
    for (const auto& endpoint : context_.updater.endpoints) {
      auto f = https_get(endpoint, limits("manifest", options_.manifest_limit));
      if (!f) {
        last = f.error();
        continue;
      }
      if (f->status < 200 || f->status > 299) {
        last = AppError::internal("Could not fetch a valid release JSON from the remote (status " +
                                  std::to_string(f->status) + ")");
        continue;
      }
      return parse_manifest(std::string(f->body.begin(), f->body.end()), context_.version, current_platform_key());
    }
    return last ? *last : AppError::internal("no update endpoint");
  }

  Result<std::vector<uint8_t>> download(const UpdateInfo& info) override {
    VK_ASSIGN(Fetched f, https_get(info.url, limits("package", options_.package_limit)));
    if (f.status < 200 || f.status > 299) {
      return AppError::internal("Download request failed with status: " + std::to_string(f.status));
    }
    VK_TRY(verify(info, f.body));
    return std::move(f.body);
  }

  Status verify(const UpdateInfo& info, const std::vector<uint8_t>& bytes) override {
    VK_ASSIGN(std::string trusted, minisign_verify_trusted(context_.updater.pubkey, info.signature, bytes));
    return check_signed_version(trusted, info.version);
  }

  Status install(const UpdateInfo& info, const std::vector<uint8_t>& bytes) override {
    if (before_exit_) before_exit_();
    VK_TRY(start_installer(folder(), info.version, bytes));
    std::fflush(nullptr);
    // The installer replaces the program: end at once, without the normal exit path.
    std::_Exit(0);
  }

 private:
  FetchLimits limits(const char* what, size_t max_bytes) const {
    return FetchLimits{what, max_bytes, options_.stall_seconds, options_.ca_file};
  }
  std::filesystem::path folder() const {
    return options_.update_folder.empty() ? default_update_folder() : options_.update_folder;
  }

  AppContext context_;
  std::function<void()> before_exit_;
  HttpsOptions options_;
};

void diag(const char* prefix, const std::string& text) { std::fprintf(stderr, "%s: %s\n", prefix, text.c_str()); }

}  // namespace

bool updater_configured(const UpdaterConfig& config) {
  std::string key = trim(config.pubkey);
  if (key.empty() || placeholder(config.pubkey)) return false;
  if (config.endpoints.empty()) return false;
  for (const auto& e : config.endpoints) {
    if (trim(e).empty() || placeholder(e) || !https_with_host(e)) return false;
  }
  return true;
}

std::optional<int> compare_versions(const std::string& a, const std::string& b) {
  auto va = parse_version(a);
  auto vb = parse_version(b);
  if (!va || !vb) return std::nullopt;
  size_t n = std::max(va->numbers.size(), vb->numbers.size());
  for (size_t i = 0; i < n; ++i) {
    uint64_t x = i < va->numbers.size() ? va->numbers[i] : 0;
    uint64_t y = i < vb->numbers.size() ? vb->numbers[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  if (va->pre == vb->pre) return 0;
  if (va->pre.empty()) return 1;
  if (vb->pre.empty()) return -1;
  // Pre-release parts: numbers by value and below words, words by their text.
  auto split = [](const std::string& p) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i <= p.size(); ++i) {
      if (i == p.size() || p[i] == '.') {
        out.push_back(p.substr(start, i - start));
        start = i + 1;
      }
    }
    return out;
  };
  auto numeric = [](const std::string& x) {
    return !x.empty() && x.size() < 19 && std::all_of(x.begin(), x.end(), [](unsigned char c) { return std::isdigit(c); });
  };
  auto pa = split(va->pre);
  auto pb = split(vb->pre);
  for (size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) {
    if (pa[i] == pb[i]) continue;
    bool na = numeric(pa[i]), nb = numeric(pb[i]);
    if (na && nb) return std::stoull(pa[i]) < std::stoull(pb[i]) ? -1 : 1;
    if (na != nb) return na ? -1 : 1;
    return pa[i] < pb[i] ? -1 : 1;
  }
  return pa.size() < pb.size() ? -1 : 1;
}

std::string current_platform_key() {
#if defined(_WIN32)
  std::string os = "windows";
#elif defined(__APPLE__)
  std::string os = "darwin";
#else
  std::string os = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
  return os + "-x86_64";
#elif defined(__aarch64__)
  return os + "-aarch64";
#else
  return os + "-unknown";
#endif
}

Result<std::optional<UpdateInfo>> parse_manifest(const std::string& text, const std::string& current_version,
                                                 const std::string& platform_key) {
  auto parsed = parse_json(text, nullptr);
  if (!parsed) return AppError::internal("Could not fetch a valid release JSON from the remote");
  Json m = std::move(*parsed);
  if (!m.is_object() || !m.contains("version") || !m["version"].is_string()) {
    return AppError::internal("the update manifest has no version");
  }
  std::string version = m["version"].get<std::string>();
  auto cmp = compare_versions(version, current_version);
  if (!cmp) return AppError::internal("the update manifest's version is not a version: " + version);
  if (*cmp <= 0) return std::optional<UpdateInfo>();
  if (!m.contains("platforms") || !m["platforms"].is_object() || !m["platforms"].contains(platform_key)) {
    return AppError::internal("the update manifest has no package for " + platform_key);
  }
  const Json& p = m["platforms"][platform_key];
  if (!p.is_object() || !p.contains("url") || !p["url"].is_string() || !p.contains("signature") ||
      !p["signature"].is_string()) {
    return AppError::internal("the update manifest's package for " + platform_key + " needs a url and a signature");
  }
  UpdateInfo info;
  info.version = version;
  info.url = p["url"].get<std::string>();
  info.signature = p["signature"].get<std::string>();
  info.raw = m;
  if (!https_with_host(info.url)) return AppError::internal("the update package is not at an HTTPS address");
  return std::optional<UpdateInfo>(std::move(info));
}

Result<std::unique_ptr<UpdaterService>> build_https_updater(const AppContext& context,
                                                            std::function<void()> before_exit_hook) {
  return build_https_updater_with(context, std::move(before_exit_hook), HttpsOptions{});
}

Result<std::unique_ptr<UpdaterService>> build_https_updater_with(const AppContext& context,
                                                                 std::function<void()> before_exit_hook,
                                                                 HttpsOptions options) {
  if (!updater_configured(context.updater)) return AppError::internal("the updater is not configured");
  return std::unique_ptr<UpdaterService>(
      std::make_unique<HttpsUpdater>(context, std::move(before_exit_hook), std::move(options)));
}

void update_before_exit_hook(Host& host) {
  auto shell = host.state().get<Shell>();
  if (!shell) return;
  auto [reply, answered] = StopChannel::make();
  if (!shell->messages.send(shell_message::Flush{std::move(reply)})) return;
  (void)answered.recv_timeout(std::chrono::seconds(5));
}

void check_and_download_update(Host& host) {
  auto updates = host.state().get<Updates>();
  if (!updates) return;
  if (updates->lock()->ready) return;  // nothing is requested while an update waits
  auto run = [&]() -> Status {
    VK_ASSIGN(auto updater, updates->factory(updates->context, [&host] { update_before_exit_hook(host); }));
    VK_ASSIGN(auto info, updater->check());
    if (!info) return {};
    VK_ASSIGN(auto bytes, updater->download(*info));
    {
      auto u = updates->lock();
      u->ready = HeldUpdate{std::move(*info), std::move(bytes)};
    }
    (void)host.emit_to("main", "update://ready", Json(true));
    return {};
  };
  auto r = run();
  if (!r) diag("update check/download", display_app_error(r.error()));
}

Result<bool> run_update_install(Host& host) {
  auto updates = host.state().get<Updates>();
  auto sessions = host.state().get<Sessions>();
  auto db = host.state().get<Db>();
  auto clock = host.state().get<Clock>();
  if (!updates || !sessions || !db || !clock) return AppError::internal("state not managed");
  auto u = updates->lock();
  auto s = sessions->lock();
  {
    auto conn = db->lock();
    VK_ASSIGN(auto status, session_status(*s, *conn, clock->now_ms()));
    conn.unlock();
    if (status.session_id) return false;
  }
  if (u->installing || !u->ready) return false;
  u->installing = true;
  auto fail = [&](AppError e) -> Result<bool> {
    u->installing = false;
    return e;
  };
  auto updater = updates->factory(updates->context, [&host] { update_before_exit_hook(host); });
  if (!updater) return fail(updater.error());
  auto verified = (*updater)->verify(u->ready->info, u->ready->bytes);
  if (!verified) return fail(verified.error());
  auto installed = (*updater)->install(u->ready->info, u->ready->bytes);
  if (!installed) return fail(installed.error());
  return true;
}

}  // namespace velkin
