#pragma once

// A small HTTPS server on 127.0.0.1 for the updater's tests: a certificate of its own made
// at start (the client trusts it through its file), scripted answers by path, one
// connection at a time. It serves a bounded number of connections and ends by itself
// after a time limit, so a test that goes wrong cannot leave it running.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace velkin::testing {

struct TlsAnswer {
  int status = 200;
  std::string body;
  bool content_length = true;  // false: the body ends when the connection closes
  size_t chunk = 0;            // bytes per write; 0: all at once
  std::chrono::milliseconds pause{0};  // between writes
  // After this many body bytes nothing more is sent until the client gives up.
  size_t stall_after = std::string::npos;
};

class TlsServer {
 public:
  explicit TlsServer(int max_connections = 16, std::chrono::seconds lifetime = std::chrono::seconds(60));
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  void answer(const std::string& path, TlsAnswer a);
  std::string url(const std::string& path) const;
  // The certificate to trust.
  std::string ca_file() const { return (dir_.path() / "cert.pem").string(); }
  int connections() const { return connections_.load(); }

 private:
  void serve();
  void handle(void* ssl);

  TempDir dir_;
  int listener_ = -1;
  int port_ = 0;
  void* ctx_ = nullptr;
  int max_connections_;
  std::chrono::steady_clock::time_point until_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::map<std::string, TlsAnswer> answers_;
  std::thread thread_;
};

}  // namespace velkin::testing
