/*
 * Finds, downloads, checks and installs new versions. check_and_download_update does the first
 * half: it gets a service from the factory, asks it for a newer version and keeps the downloaded
 * package in the shared Updates state. run_update_install later takes that held package, checks it
 * again and installs it, unless a session is running. HttpsUpdater is the service over HTTPS; it
 * accepts a package only if the minisign signature holds and the signed comment names the
 * announced version. Its successful install ends the process, so the before-exit hook first has
 * the shell worker save the focus bar's position.
 */
#include "shell/updater.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "db/db.h"
#include "host/host.h"
#include "lib/case_map.h"
#include "lib/clock.h"
#include "lib/ulid.h"
#include "lib/utf8_path.h"
#include "platform/updates.h"
#include "session/session.h"
#include "shell/minisign.h"
#include "shell/shell.h"

namespace velkin {

namespace {

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(b, e - b + 1);
}

// Looks at the start only, in either case: "REPLACE_ME" is a placeholder, "my_replace_key" is not.
bool placeholder(const std::string& s) {
  return ascii_lower(s).rfind("replace_", 0) == 0;
}

// One version part: its number and what follows it ("3-beta" gives 3 and "-beta").
struct Version {
  std::vector<uint64_t> numbers;
  std::string pre;  // empty for a release
};

// Turns "v1.2.3-beta.1+77" into the numbers 1, 2, 3 and pre "beta.1". Gives nullopt for an empty
// string, an empty part as in "1..2" or "1.", a letter among the numbers, or a dash with nothing
// after it.
std::optional<Version> parse_version(std::string s) {
  s = trim(s);
  if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.erase(0, 1);
  // Cut before the dash is looked for, so the dash in "1.0+build-7" does not start a pre-release.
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
      // The limit is the largest n for which n * 10 + 9 still fits in 64 bits, so too large a
      // number is refused instead of wrapping round to a small one.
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

}  // namespace

std::string installer_file_name(const std::string& version, std::string_view ending) {
  // The version comes from the manifest: nothing in it may name another folder.
  std::string safe;
  for (unsigned char c : version) {
    bool plain = std::isalnum(c) || c == '.' || c == '-' || c == '+' || c == '_';
    // In some locales isalnum accepts bytes above ASCII; the 0x80 test turns those into '_' too.
    // "../1.0" becomes ".._1.0", a single plain name.
    safe += plain && c < 0x80 ? static_cast<char>(c) : '_';
  }
  // The ULID keeps two installs of one version apart. is_installer_file_name depends on this
  // shape, so the two must change together.
  std::string name = "velkin-" + safe + "-" + new_ulid(0);
  name += ending;
  return name;
}

namespace {

// Exactly the names installer_file_name gives.
bool is_installer_file_name(const std::string& name) {
  const std::string_view ending = installer_file_ending();
  constexpr std::string_view prefix = "velkin-";
  constexpr size_t kUlid = 26;
  // The shortest name accepted has an empty version: "velkin--", the ULID and the ending. With the
  // length checked first, the offsets below cannot go under zero, and the dash before the ULID
  // cannot be the prefix's own.
  if (name.size() < prefix.size() + 1 + kUlid + ending.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(name.size() - ending.size(), ending.size(), ending) != 0) return false;
  size_t ulid_at = name.size() - ending.size() - kUlid;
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
    // A file whose time cannot be read is kept. So is one dated in the future: its age is
    // negative, below even the zero min_age that start_installer uses.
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
      // Two version fields are refused even when they agree, so the outcome does not depend on
      // which one is read.
      if (signed_version) return AppError::internal("signature check failed: the trusted comment names two versions");
      signed_version = field.substr(key.size());
    }
    i = end + 1;
  }
  if (!signed_version) return AppError::internal("signature check failed: the trusted comment names no version");
  // Compared as text, not with compare_versions: a package signed as "1.2" does not pass for
  // "1.2.0".
  if (*signed_version != version) {
    return AppError::internal("signature check failed: the package is signed as version " + *signed_version +
                              ", not " + version);
  }
  return {};
}

std::filesystem::path default_update_folder() { return user_cache_folder() / "com.velkin.desktop" / "updates"; }

Status start_installer(const std::filesystem::path& dir, const std::string& version,
                       const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return AppError::internal("update folder: " + ec.message());
  // The folder is restricted before the package is written into it. The cleanup also has to come
  // before the write: it runs without a minimum age and would take the new file as well.
  restrict_folder_to_user(dir);
  remove_installer_leftovers(dir);
  return write_and_start_installer(dir / installer_file_name(version, installer_file_ending()), bytes);
}

namespace {

// Keeps no package between calls: download hands the bytes to the caller, who passes them back to
// verify and install with the same UpdateInfo.
class HttpsUpdater final : public UpdaterService {
 public:
  HttpsUpdater(AppContext context, std::function<void()> before_exit, HttpsOptions options)
      : context_(std::move(context)), before_exit_(std::move(before_exit)), options_(std::move(options)) {}

  // Endpoints are tried in order. A failed request or a status outside 200 to 299 moves on to the
  // next; the first good answer decides alone, and an error in its manifest is returned as it is.
  // If none answers, the last failure is reported.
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
    // The bytes leave this method only after the check, so a caller does not get a package that
    // failed it.
    VK_TRY(verify(info, f.body));
    // A return does not move a member of a local by itself; without std::move the whole package
    // would be copied.
    return std::move(f.body);
  }

  // The trusted comment is read only after the signature has been accepted. install does not check
  // the bytes itself, so its caller must have called this on them.
  Status verify(const UpdateInfo& info, const std::vector<uint8_t>& bytes) override {
    VK_ASSIGN(std::string trusted, minisign_verify_trusted(context_.updater.pubkey, info.signature, bytes));
    return check_signed_version(trusted, info.version);
  }

  Status install(const UpdateInfo& info, const std::vector<uint8_t>& bytes) override {
    // Has to run first, because a successful start does not return here. When the start fails, the
    // hook has already run and the program goes on with the error.
    if (before_exit_) before_exit_();
    VK_TRY(start_installer(folder(), info.version, bytes));
    // _Exit need not flush the stdio buffers, so output still waiting in them could be lost
    // without this.
    std::fflush(nullptr);
    // The installer replaces the program: end at once, without the normal exit path.
    std::_Exit(0);
  }

 private:
  FetchLimits limits(const char* what, size_t max_bytes) const {
    return FetchLimits{what, max_bytes, options_.stall_seconds, options_.ca_file};
  }
  // check cleans this folder and install writes to it; both take it from here so that the cleanup
  // finds what the installs left.
  std::filesystem::path folder() const {
    return options_.update_folder.empty() ? default_update_folder() : options_.update_folder;
  }

  AppContext context_;
  std::function<void()> before_exit_;
  HttpsOptions options_;
};

void diag(const char* prefix, const std::string& text) { std::fprintf(stderr, "%s: %s\n", prefix, text.c_str()); }

}  // namespace

// One bad endpoint turns the whole updater off, even beside good ones. build_https_updater_with
// refuses such a config, so an HttpsUpdater has at least one endpoint.
bool updater_configured(const UpdaterConfig& config) {
  std::string key = trim(config.pubkey);
  if (key.empty() || placeholder(config.pubkey)) return false;
  if (config.endpoints.empty()) return false;
  for (const auto& e : config.endpoints) {
    if (trim(e).empty() || placeholder(e) || !https_with_host(e)) return false;
  }
  return true;
}

// Gives nullopt when either text is not a version. Missing numbers count as 0, so "1.2" equals
// "1.2.0".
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
  // The numbers are equal here, so the side without a pre-release part is the release and the
  // higher one: "1.0" is above "1.0-rc".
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
    // At most 18 digits, which fit in 64 bits, so stoull below cannot throw. By value "beta.2" is
    // below "beta.10"; as text it would be above.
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
  // The texts differ but all shared parts are equal, so one side has more parts and the shorter
  // comes first: "beta" is below "beta.1".
  return pa.size() < pb.size() ? -1 : 1;
}

// parse_manifest looks this text up unchanged among the manifest's platforms, so the spelling must
// match the keys used there.
std::string current_platform_key() {
  std::string os(update_os_name());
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
  // Decided before the platforms are looked at: a manifest that is not newer gives an empty
  // optional, not an error, even when it has no package for this platform.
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
  // This is the whole manifest, not just the entry of this platform.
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
  // The worker takes messages in order, so a move sent earlier is already pending when it reaches
  // this Flush, and it answers after saving. When the send fails there is no answer to wait for.
  if (!shell->messages.send(shell_message::Flush{std::move(reply)})) return;
  (void)answered.recv_timeout(std::chrono::seconds(5));
}

void check_and_download_update(Host& host) {
  auto updates = host.state().get<Updates>();
  if (!updates) return;
  // The lock lasts only for this test. The requests below run without it, so a slow download does
  // not block others who need the state.
  if (updates->lock()->ready) return;  // nothing is requested while an update waits
  auto run = [&]() -> Status {
    VK_ASSIGN(auto updater, updates->factory(updates->context, [&host] { update_before_exit_hook(host); }));
    VK_ASSIGN(auto info, updater->check());
    if (!info) return {};
    VK_ASSIGN(auto bytes, updater->download(*info));
    {
      // The update is stored and the lock released before the window is told, so an install asked
      // for at once can find it.
      auto u = updates->lock();
      u->ready = HeldUpdate{std::move(*info), std::move(bytes)};
    }
    (void)host.emit_to("main", "update://ready", Json(true));
    return {};
  };
  auto r = run();
  // A failure ends here as a line on stderr. Nothing was stored, so the next call starts over.
  if (!r) diag("update check/download", display_app_error(r.error()));
}

Result<bool> run_update_install(Host& host) {
  auto updates = host.state().get<Updates>();
  auto sessions = host.state().get<Sessions>();
  auto db = host.state().get<Db>();
  auto clock = host.state().get<Clock>();
  if (!updates || !sessions || !db || !clock) return AppError::internal("state not managed");
  // Both locks are held until the function returns, so the held update cannot be replaced while
  // verify and install read it by reference.
  auto u = updates->lock();
  auto s = sessions->lock();
  {
    // The database lock must end with this block. The before-exit hook waits for the shell worker,
    // which takes the same lock to save the position; holding it here would use up the hook's five
    // seconds with nothing saved.
    auto conn = db->lock();
    VK_ASSIGN(auto status, session_status(*s, *conn, clock->now_ms()));
    conn.unlock();
    if (status.session_id) return false;
  }
  if (u->installing || !u->ready) return false;
  u->installing = true;
  // Clears the flag but leaves the update in place, so a failed install can be tried again without
  // another download.
  auto fail = [&](AppError e) -> Result<bool> {
    u->installing = false;
    return e;
  };
  auto updater = updates->factory(updates->context, [&host] { update_before_exit_hook(host); });
  if (!updater) return fail(updater.error());
  // The bytes have been held since the download, and install writes them out as they are, so this
  // is the last check before they run.
  auto verified = (*updater)->verify(u->ready->info, u->ready->bytes);
  if (!verified) return fail(verified.error());
  auto installed = (*updater)->install(u->ready->info, u->ready->bytes);
  if (!installed) return fail(installed.error());
  // HttpsUpdater ends the process inside install; this is reached only with a service whose
  // install returns success.
  return true;
}

}  // namespace velkin
