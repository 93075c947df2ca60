/*
 * Serves scripted HTTPS answers to a client on the loopback address. The constructor writes a
 * fresh certificate, binds the listener and then starts one thread, which accepts a connection,
 * answers one request and closes it before taking the next. Tests add answers from their own
 * thread, so the answer map is guarded by a mutex, while the stop flag and connection count are
 * atomics. The thread ends on stop, on the connection limit or at the deadline.
 */
#include "support/tls_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace velkin::testing {

namespace {

// A key and a self-signed certificate for the address 127.0.0.1, written to the folder.
void make_certificate(const std::filesystem::path& dir) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("no test key");
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from one hour ago to one day ahead, relative to now.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name, which together with signing by its own key makes the
  // certificate self-signed.
  X509_set_issuer_name(cert, name);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
  // The URL holds an IP address, which clients match against an IP entry in the alternative names.
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signed last, because the signature covers the fields and extensions set above.
  X509_sign(cert, key, EVP_sha256());
  FILE* c = std::fopen((dir / "cert.pem").c_str(), "w");
  FILE* k = std::fopen((dir / "key.pem").c_str(), "w");
  PEM_write_X509(c, cert);
  PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(c);
  std::fclose(k);
  X509_free(cert);
  EVP_PKEY_free(key);
}

// Moves past what each write took until nothing is left; an empty buffer succeeds without calling
// SSL_write.
bool write_all(SSL* ssl, const char* p, size_t n) {
  while (n > 0) {
    int w = SSL_write(ssl, p, static_cast<int>(n));
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

TlsServer::TlsServer(int max_connections, std::chrono::seconds lifetime)
    : max_connections_(max_connections), until_(std::chrono::steady_clock::now() + lifetime) {
  // A client that hangs up mid-answer must not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  make_certificate(dir_.path());
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx || SSL_CTX_use_certificate_file(ctx, (dir_.path() / "cert.pem").c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, (dir_.path() / "key.pem").c_str(), SSL_FILETYPE_PEM) != 1) {
    throw std::runtime_error("no TLS context");
  }
  ctx_ = ctx;
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below for url().
  addr.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 4) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, since serve() uses the listener and the TLS context.
  thread_ = std::thread([this] { serve(); });
}

TlsServer::~TlsServer() {
  stop_ = true;
  // Joined before the listener is closed and the context freed, as the thread uses both.
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

// A second answer for the same path replaces the first.
void TlsServer::answer(const std::string& path, TlsAnswer a) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(a);
}

std::string TlsServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void TlsServer::serve() {
  while (!stop_ && connections_ < max_connections_ && std::chrono::steady_clock::now() < until_) {
    pollfd p{listener_, POLLIN, 0};
    // The 50 ms limit lets the loop recheck the stop flag and deadline while no client connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Counted before the handshake, so a client that rejects the certificate counts too.
    ++connections_;
    timeval tv{1, 0};  // reads wake up now and then to look at the stop flag
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) handle(ssl);
    SSL_shutdown(ssl);
    SSL_free(ssl);
    ::close(fd);
  }
}

void TlsServer::handle(void* handle) {
  SSL* ssl = static_cast<SSL*>(handle);
  std::string request;
  char buf[4096];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    int n = SSL_read(ssl, buf, sizeof buf);
    // A client silent for the one-second receive timeout also ends here, without an answer.
    if (n <= 0) return;
    request.append(buf, static_cast<size_t>(n));
  }
  size_t sp1 = request.find(' ');
  size_t sp2 = request.find(' ', sp1 + 1);
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so this takes 2 characters from 4: "/a".
  std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
  TlsAnswer a;
  {
    std::lock_guard lock(mutex_);
    auto it = answers_.find(path);
    if (it == answers_.end()) a = TlsAnswer{404, "not here"};
    else a = it->second;
  }
  std::string head = "HTTP/1.1 " + std::to_string(a.status) + " X\r\nConnection: close\r\n";
  // Gives the full body size even when stall_after cuts the sending short, so the client keeps
  // expecting more.
  if (a.content_length) head += "Content-Length: " + std::to_string(a.body.size()) + "\r\n";
  head += "\r\n";
  if (!write_all(ssl, head.data(), head.size())) return;
  size_t sent = 0;
  // npos is the largest size_t, so without a stall this is the whole body.
  const size_t end = std::min(a.body.size(), a.stall_after);
  while (sent < end && !stop_) {
    // A body of 10 with chunk 4 goes out as 4, 4 and 2 bytes.
    size_t n = a.chunk ? std::min(a.chunk, end - sent) : end - sent;
    if (!write_all(ssl, a.body.data() + sent, n)) return;
    sent += n;
    if (a.pause.count() > 0 && sent < end) std::this_thread::sleep_for(a.pause);
  }
  if (a.stall_after != std::string::npos) {
    // Hold the connection open, sending nothing, until the client gives up.
    while (!stop_ && std::chrono::steady_clock::now() < until_) {
      int n = SSL_read(ssl, buf, sizeof buf);
      // A receive timeout shows up as WANT_READ or EAGAIN and keeps the wait going; a closed
      // connection or another error ends it.
      if (n == 0 || (n < 0 && SSL_get_error(ssl, n) != SSL_ERROR_WANT_READ && errno != EAGAIN)) return;
    }
  }
}

}  // namespace velkin::testing
