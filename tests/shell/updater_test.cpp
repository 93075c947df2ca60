#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "session/session.h"
#include "shell/minisign.h"
#include "shell/shell.h"
#include "shell/updater.h"
#include "support/test_app.h"
#include "support/tls_server.h"

namespace velkin::testing {
namespace {

TEST(Updater, ConfiguredOnlyWithARealKeyAndHttpsEndpoints) {
  struct Case {
    std::vector<std::string> endpoints;
    std::string key;
    bool configured;
  } cases[] = {
      {{"https://updates.example.org/velkin/latest.json"}, "a2V5", true},
      {{"https://updates.example.org/velkin/latest.json", "https://mirror.example.net/latest.json"}, "a2V5", true},
      {{}, "a2V5", false},
      {{"https://updates.example.org/latest.json"}, "", false},
      {{"https://updates.example.org/latest.json"}, "   ", false},
      {{"https://updates.example.org/latest.json"}, "REPLACE_with_key", false},
      {{"https://updates.example.org/latest.json"}, "Replace_me", false},
      {{"http://updates.example.org/latest.json"}, "a2V5", false},
      {{"https:///latest.json"}, "a2V5", false},
      {{"  "}, "a2V5", false},
      {{"replace_endpoint"}, "a2V5", false},
      {{"https://updates.example.org/latest.json", "ftp://x.example.org/a"}, "a2V5", false},
      {{"HTTPS://updates.example.org:8443/velkin/latest.json"}, "a2V5", true},
      {{"https://updates.example.org/a", " "}, "a2V5", false},
      {{"https://user@/latest.json"}, "a2V5", false},
      {{"REPLACE_ME"}, "a2V5", false},
      {{"https://updates.example.org/latest.json"}, "Replace_with_the_key", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(updater_configured(UpdaterConfig{c.endpoints, c.key}), c.configured)
        << (c.endpoints.empty() ? "(none)" : c.endpoints.front()) << " / " << c.key;
  }
  // Our builds carry no endpoint: they never check.
  EXPECT_FALSE(updater_configured(build_app_context().updater));
  TestApp app;
  EXPECT_FALSE(updater_configured(app.host()));
}

TEST(Updater, VersionOrder) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"0.2.0", "0.2.0", 0},  {"0.3.0", "0.2.0", 1},   {"0.2.10", "0.2.9", 1},       {"1.0", "1.0.0", 0},
      {"v1.2.3", "1.2.3", 0}, {"1.0.0-beta", "1.0.0", -1}, {"1.0.0-beta.2", "1.0.0-beta.10", -1},
      {"1.0.0+build7", "1.0.0", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
  EXPECT_FALSE(compare_versions("one", "1.0").has_value());
  EXPECT_FALSE(compare_versions("1..0", "1.0").has_value());
}

TEST(Updater, ManifestNewerOlderAndBroken) {
  const std::string ok = R"({"version":"0.3.0","platforms":{"linux-x86_64":{"url":"https://dl.example.org/v.run","signature":"c2ln"}}})";
  auto newer = parse_manifest(ok, "0.2.0", "linux-x86_64");
  ASSERT_TRUE(newer.ok());
  ASSERT_TRUE(newer->has_value());
  EXPECT_EQ((*newer)->version, "0.3.0");
  EXPECT_EQ((*newer)->url, "https://dl.example.org/v.run");
  auto same = parse_manifest(ok, "0.3.0", "linux-x86_64");
  ASSERT_TRUE(same.ok());
  EXPECT_FALSE(same->has_value());
  EXPECT_FALSE(parse_manifest(ok, "0.2.0", "windows-x86_64").ok());
  EXPECT_FALSE(parse_manifest("not json", "0.2.0", "linux-x86_64").ok());
  // Nested too deep to be read, wherever the depth is.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  auto too_deep = parse_manifest(R"({"junk":)" + deep + R"(,"a":1,"b":2,"version":"0.3.0"})", "0.2.0", "linux-x86_64");
  ASSERT_FALSE(too_deep.ok());
  EXPECT_EQ(too_deep.error().text(), "Could not fetch a valid release JSON from the remote");
  EXPECT_FALSE(parse_manifest(R"({"version":"0.3.0","platforms":{"linux-x86_64":{"url":"http://dl.example.org/v.run","signature":"c2ln"}}})",
                              "0.2.0", "linux-x86_64")
                   .ok());
}

// A minisign key pair made here, with the texts the tool writes.
struct Signer {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  uint8_t key_id[8] = {1, 2, 3, 4, 5, 6, 7, 8};

  Signer() {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
  }
  std::vector<uint8_t> with_alg(const char* alg, const uint8_t* body, size_t n) const {
    std::vector<uint8_t> out{static_cast<uint8_t>(alg[0]), static_cast<uint8_t>(alg[1])};
    out.insert(out.end(), key_id, key_id + 8);
    out.insert(out.end(), body, body + n);
    return out;
  }
  std::string public_key() const {
    std::string file = "untrusted comment: minisign public key 0807060504030201\n" +
                       base64_encode(with_alg("Ed", pk, sizeof pk)) + "\n";
    return base64_encode(std::vector<uint8_t>(file.begin(), file.end()));
  }
  std::string sign(const std::vector<uint8_t>& data, bool prehash = true, const std::string& trusted = "timestamp:1") const {
    unsigned char sig[crypto_sign_BYTES];
    if (prehash) {
      unsigned char digest[crypto_generichash_BYTES_MAX];
      crypto_generichash(digest, sizeof digest, data.data(), data.size(), nullptr, 0);
      crypto_sign_detached(sig, nullptr, digest, sizeof digest, sk);
    } else {
      crypto_sign_detached(sig, nullptr, data.data(), data.size(), sk);
    }
    std::vector<uint8_t> global_msg(sig, sig + sizeof sig);
    global_msg.insert(global_msg.end(), trusted.begin(), trusted.end());
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, global_msg.data(), global_msg.size(), sk);
    std::string file = "untrusted comment: signature from minisign secret key\n" +
                       base64_encode(with_alg(prehash ? "ED" : "Ed", sig, sizeof sig)) + "\ntrusted comment: " + trusted +
                       "\n" + base64_encode(std::vector<uint8_t>(global, global + sizeof global)) + "\n";
    return base64_encode(std::vector<uint8_t>(file.begin(), file.end()));
  }
};

TEST(Minisign, AcceptsOnlyWhatTheKeySigned) {
  Signer s;
  std::vector<uint8_t> package{'p', 'k', 'g', 0, 1, 2};
  EXPECT_TRUE(minisign_verify(s.public_key(), s.sign(package), package).ok());
  EXPECT_TRUE(minisign_verify(s.public_key(), s.sign(package, false), package).ok());

  auto tampered = package;
  tampered.back() ^= 1;
  EXPECT_FALSE(minisign_verify(s.public_key(), s.sign(package), tampered).ok());

  Signer other;
  EXPECT_FALSE(minisign_verify(other.public_key(), s.sign(package), package).ok());  // same id, other key

  // A trusted comment changed after signing is refused.
  auto sig_text = *base64_decode(s.sign(package));
  std::string text(sig_text.begin(), sig_text.end());
  text.replace(text.find("timestamp:1"), 11, "timestamp:9");
  EXPECT_FALSE(minisign_verify(s.public_key(), base64_encode(std::vector<uint8_t>(text.begin(), text.end())), package).ok());

  EXPECT_FALSE(minisign_verify("not base64!", s.sign(package), package).ok());
  EXPECT_FALSE(minisign_verify(s.public_key(), "", package).ok());
}

TEST(Minisign, TheSignedVersionMustBeTheOfferedOne) {
  struct Case {
    const char* trusted;
    const char* failure;  // none: accepted
  } cases[] = {
      {"timestamp:1\tfile:velkin-0.3.0.run\tversion:0.3.0", nullptr},
      {"version:0.3.0", nullptr},
      {"timestamp:1 version:0.3.0 hashed", nullptr},
      {"timestamp:1\tversion:0.2.5", "signature check failed: the package is signed as version 0.2.5, not 0.3.0"},
      {"version:0.3.0.1", "signature check failed: the package is signed as version 0.3.0.1, not 0.3.0"},
      {"timestamp:1\tfile:velkin-0.3.0.run", "signature check failed: the trusted comment names no version"},
      {"myversion:0.3.0", "signature check failed: the trusted comment names no version"},
      {"version:0.3.0\tversion:0.2.0", "signature check failed: the trusted comment names two versions"},
  };
  for (const auto& c : cases) {
    auto r = check_signed_version(c.trusted, "0.3.0");
    if (!c.failure) EXPECT_TRUE(r.ok()) << c.trusted;
    else EXPECT_EQ(r.ok() ? "" : display_app_error(r.error()), c.failure) << c.trusted;
  }
}

// The HTTPS service against a server of our own on 127.0.0.1.
class HttpsUpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context.version = "0.2.0";
    context.updater = UpdaterConfig{{server.url("/latest.json")}, signer.public_key()};
    options.ca_file = server.ca_file();
    options.update_folder = folder.path() / "updates";
  }
  // A manifest offering `version` at /pkg, signed with `trusted` as its trusted comment.
  void offer(const std::string& version, const std::vector<uint8_t>& package, const std::string& trusted) {
    Json m = {{"version", version},
              {"platforms", {{current_platform_key(), {{"url", server.url("/pkg")}, {"signature", signer.sign(package, true, trusted)}}}}}};
    server.answer("/latest.json", TlsAnswer{200, dump_json(m)});
  }
  std::unique_ptr<UpdaterService> updater() {
    auto u = build_https_updater_with(context, nullptr, options);
    EXPECT_TRUE(u.ok());
    return std::move(*u);
  }

  TlsServer server;
  Signer signer;
  AppContext context;
  HttpsOptions options;
  TempDir folder;
};

TEST_F(HttpsUpdaterTest, ASlowButMovingDownloadIsNotCutOff) {
  options.stall_seconds = 1;
  std::vector<uint8_t> package(24 * 1024, 'p');
  offer("0.3.0", package, "timestamp:1\tversion:0.3.0");
  // Far slower than one stall limit in all, yet never a second without data.
  server.answer("/pkg", TlsAnswer{200, std::string(package.begin(), package.end()), false, 1024, std::chrono::milliseconds(100)});
  auto u = updater();
  auto info = u->check();
  ASSERT_TRUE(info.ok()) << display_app_error(info.error());
  ASSERT_TRUE(info->has_value());
  EXPECT_EQ((*info)->version, "0.3.0");
  auto bytes = u->download(**info);
  ASSERT_TRUE(bytes.ok()) << display_app_error(bytes.error());
  EXPECT_EQ(*bytes, package);
}

TEST_F(HttpsUpdaterTest, AStalledDownloadFails) {
  options.stall_seconds = 1;
  std::vector<uint8_t> package(8 * 1024, 'p');
  offer("0.3.0", package, "version:0.3.0");
  TlsAnswer stalling{200, std::string(package.begin(), package.end())};
  stalling.stall_after = 1000;
  server.answer("/pkg", stalling);
  auto u = updater();
  auto info = u->check();
  ASSERT_TRUE(info.ok() && info->has_value());
  auto bytes = u->download(**info);
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(display_app_error(bytes.error()), "the transfer stalled: nothing arrived for 1 s");
}

TEST_F(HttpsUpdaterTest, ManifestAndPackageHaveSizeLimits) {
  // 64 KiB of manifest at most, whether the server says its length or not.
  for (bool with_length : {true, false}) {
    std::string big = R"({"version":"0.3.0","notes":")" + std::string(70 * 1024, 'n') + R"("})";
    server.answer("/latest.json", TlsAnswer{200, big, with_length});
    auto r = updater()->check();
    ASSERT_FALSE(r.ok()) << with_length;
    EXPECT_EQ(display_app_error(r.error()), "the update manifest is larger than 65536 bytes") << with_length;
  }
  options.package_limit = 256 * 1024;
  std::vector<uint8_t> package(300 * 1024, 'p');
  offer("0.3.0", package, "version:0.3.0");
  for (bool with_length : {true, false}) {
    server.answer("/pkg", TlsAnswer{200, std::string(package.begin(), package.end()), with_length, 16 * 1024});
    auto u = updater();
    auto info = u->check();
    ASSERT_TRUE(info.ok() && info->has_value());
    auto bytes = u->download(**info);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(display_app_error(bytes.error()), "the update package is larger than 262144 bytes") << with_length;
  }
}

TEST_F(HttpsUpdaterTest, AnOlderSignedPackageCannotBeOfferedAsANewerVersion) {
  std::vector<uint8_t> old_package{'o', 'l', 'd'};
  // Signed, by the right key, as 0.2.5; the manifest claims it is 0.3.0.
  offer("0.3.0", old_package, "timestamp:1\tversion:0.2.5");
  server.answer("/pkg", TlsAnswer{200, "old"});
  auto u = updater();
  auto info = u->check();
  ASSERT_TRUE(info.ok() && info->has_value());
  auto bytes = u->download(**info);
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(display_app_error(bytes.error()), "signature check failed: the package is signed as version 0.2.5, not 0.3.0");
  // The same check holds for a held package at install time.
  EXPECT_FALSE(u->verify(**info, old_package).ok());
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(UpdaterInstall, InstallerFilesOfFailedAndEarlierInstallsAreRemoved) {
  TempDir dir;
  auto updates = dir.path() / "updates";
  std::filesystem::create_directories(updates);
  const std::string earlier = "velkin-0.2.9-01HQZ0000000000000000000AA.run";
  const std::vector<std::string> others = {"notes.txt", "velkin-0.2.9-notaulid.run", "velkin-0.2.9-01HQZ0000000000000000000AA.run.part"};
  for (const auto& n : others) std::ofstream(updates / n) << "keep";
  std::ofstream(updates / earlier) << "an installer the user cancelled";

  // Not a program: the installer cannot start, and its file does not stay behind.
  auto r = start_installer(updates, "0.3.0", std::vector<uint8_t>{'n', 'o', 'p', 'e'});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(display_app_error(r.error()).rfind("starting the installer: ", 0), 0u) << display_app_error(r.error());
  auto expected = others;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(updates), expected);

  // The daily check removes installers only once they are old enough not to be running.
  std::ofstream(updates / earlier) << "fresh";
  remove_installer_leftovers(updates, std::chrono::hours(1));
  EXPECT_TRUE(std::filesystem::exists(updates / earlier));
  std::filesystem::last_write_time(updates / earlier, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
  remove_installer_leftovers(updates, std::chrono::hours(1));
  EXPECT_EQ(names_in(updates), expected);
}

// A scripted updater service.
struct FakeUpdaterState {
  std::atomic<int> checks{0};
  std::atomic<int> installs{0};
  std::optional<UpdateInfo> offer;
  std::optional<std::string> install_error;
  std::optional<std::string> verify_error;
};

class FakeUpdater : public UpdaterService {
 public:
  FakeUpdater(std::shared_ptr<FakeUpdaterState> s, std::function<void()> hook) : s_(std::move(s)), hook_(std::move(hook)) {}
  Result<std::optional<UpdateInfo>> check() override {
    ++s_->checks;
    return s_->offer;
  }
  Result<std::vector<uint8_t>> download(const UpdateInfo&) override { return std::vector<uint8_t>{1, 2, 3}; }
  Status verify(const UpdateInfo&, const std::vector<uint8_t>&) override {
    if (s_->verify_error) return AppError::internal(*s_->verify_error);
    return {};
  }
  Status install(const UpdateInfo&, const std::vector<uint8_t>&) override {
    ++s_->installs;
    hook_();
    if (s_->install_error) return AppError::internal(*s_->install_error);
    return {};
  }

 private:
  std::shared_ptr<FakeUpdaterState> s_;
  std::function<void()> hook_;
};

class Updates_ : public ::testing::Test {
 protected:
  void SetUp() override {
    state = std::make_shared<FakeUpdaterState>();
    state->offer = UpdateInfo{"0.3.0", "https://dl.example.org/v.run", "sig", Json::object()};
    app.context().updater = UpdaterConfig{{"https://updates.example.org/velkin/latest.json"}, "a2V5"};
    app.set_updater([s = state](const AppContext&, std::function<void()> hook) -> Result<std::unique_ptr<UpdaterService>> {
      return std::unique_ptr<UpdaterService>(std::make_unique<FakeUpdater>(s, std::move(hook)));
    });
    ASSERT_TRUE(app.start());
  }
  TestApp app{1709640000000, false};
  std::shared_ptr<FakeUpdaterState> state;
};

TEST_F(Updates_, ADownloadIsHeldAnnouncedAndNotFetchedAgain) {
  EXPECT_EQ(dump_json(app.call("update_status").value), R"({"ready":false})");
  app.host().take_events();
  check_and_download_update(app.host());
  auto events = app.host().take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "update://ready");
  EXPECT_EQ(events[0].target, std::optional<std::string>("main"));
  EXPECT_EQ(events[0].payload, Json(true));
  EXPECT_EQ(dump_json(app.call("update_status").value), R"({"ready":true,"version":"0.3.0"})");
  check_and_download_update(app.host());
  EXPECT_EQ(state->checks.load(), 1);  // a held update stops further checks
}

TEST_F(Updates_, NoNewerVersionIsSilent) {
  state->offer.reset();
  check_and_download_update(app.host());
  EXPECT_TRUE(app.host().take_events().empty());
  EXPECT_EQ(dump_json(app.call("update_status").value), R"({"ready":false})");
}

TEST_F(Updates_, InstallRefusesWhileASessionIsOpenAndRetriesAfterAFailure) {
  EXPECT_EQ(app.call("update_install").value, Json(false));  // nothing held
  check_and_download_update(app.host());
  {
    auto conn = app.db().lock();
    exec_sql(*conn, "INSERT INTO task (id, title, created_at, updated_at) VALUES ('T', 't', 1, 1);"
                    "INSERT INTO session (id, task_id, mode, started_at, last_heartbeat, created_at, updated_at)"
                    " VALUES ('S', 'T', 'open', 1, 1, 1, 1)");
  }
  hold_session(app, "S", "T", 1, 1);
  EXPECT_EQ(app.call("update_install").value, Json(false));
  EXPECT_EQ(state->installs.load(), 0);
  { *app.host().state().get<Sessions>()->lock() = std::nullopt; }

  // The installer cannot start: false, and the next press tries again with the same bytes.
  state->install_error = "no space left";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(app.call("update_install").value, Json(false));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("update install: no space left"), std::string::npos);
  state->install_error.reset();
  EXPECT_EQ(app.call("update_install").value, Json(true));
  EXPECT_EQ(state->installs.load(), 2);
  EXPECT_EQ(state->checks.load(), 1);
  // Installing stays set: a third press starts nothing.
  EXPECT_EQ(app.call("update_install").value, Json(false));
}

TEST_F(Updates_, TheBeforeExitHookSavesTheFocusBarPosition) {
  check_and_download_update(app.host());
  auto shell = app.host().state().get<Shell>();
  shell->messages.send(shell_message::Moved{7, 9});
  EXPECT_EQ(app.call("update_install").value, Json(true));
  auto conn = app.db().lock();
  EXPECT_EQ(count_rows(*conn, R"(SELECT COUNT(*) FROM setting WHERE key = 'window.focusbar_position' AND value = '{"x":7,"y":9}')"), 1);
}

TEST(UpdatesUnconfigured, InstallAnswersFalseWithoutWork) {
  TestApp app;
  EXPECT_EQ(app.call("update_install").value, Json(false));
}

}  // namespace
}  // namespace velkin::testing
