/*
 * Reads one request from a connected socket into a Request and writes responses back, using
 * blocking recv and send. read_request collects bytes up to the blank line, takes the method,
 * target and Content-Length from the head, then reads the rest of the body and decodes path and
 * query. respond builds a complete message and hands it to send_all.
 */
#include "browser_server/http.h"

#include <sys/socket.h>

#include <cstring>
#include <sstream>
#include <string_view>

#include "lib/case_map.h"

namespace velkin::test_server {

namespace {

// Turns + into a space and %XX into one byte, so %41 becomes A. A % with fewer than two characters
// after it is kept as it stands.
std::string url_decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

bool read_request(int fd, Request& req) {
  std::string data;
  char buf[8192];
  size_t header_end = std::string::npos;
  while (header_end == std::string::npos) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    data.append(buf, static_cast<size_t>(n));
    // Searches everything received so far, since the blank line may be split between two reads.
    header_end = data.find("\r\n\r\n");
    if (data.size() > (1 << 20)) return false;
  }
  std::istringstream head(data.substr(0, header_end));
  std::string line;
  std::getline(head, line);
  std::istringstream first(line);
  std::string target;
  // Extraction stops at whitespace, so the HTTP version and the carriage return stay unread.
  first >> req.method >> target;
  size_t content_length = 0;
  while (std::getline(head, line)) {
    // getline removes only the line feed. The last header has no carriage return left, because the
    // cut was made just before the blank line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (ascii_iequals(std::string_view(line).substr(0, colon), "content-length")) content_length = std::stoul(line.substr(colon + 1));
  }
  // The read that ended the head may already hold part of the body.
  req.body = data.substr(header_end + 4);
  while (req.body.size() < content_length) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    req.body.append(buf, static_cast<size_t>(n));
  }
  auto q = target.find('?');
  // Split before decoding, so an encoded ? or & stays part of its value. Without a query, npos
  // makes substr take the whole target.
  req.path = url_decode(target.substr(0, q));
  if (q != std::string::npos) {
    std::istringstream qs(target.substr(q + 1));
    std::string kv;
    while (std::getline(qs, kv, '&')) {
      auto eq = kv.find('=');
      // A key without = gets an empty value, and a repeated key keeps its last one.
      req.query[url_decode(kv.substr(0, eq))] = eq == std::string::npos ? "" : url_decode(kv.substr(eq + 1));
    }
  }
  return true;
}

void send_all(int fd, const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    // send may take only part of the data, so the loop goes on from the offset. MSG_NOSIGNAL turns
    // a closed peer into an error result instead of a SIGPIPE, and the rest is then dropped
    // silently.
    ssize_t n = send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
}

void respond(int fd, int code, const std::string& type, const std::string& body) {
  const char* reason = code == 200   ? "OK"
                       : code == 404 ? "Not Found"
                       : code == 400 ? "Bad Request"
                       : code == 503 ? "Service Unavailable"
                                     : "Error";
  send_all(fd, "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\nContent-Type: " + type +
                   "\r\nContent-Length: " + std::to_string(body.size()) +
                   "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
}

std::string content_type(const std::string& path) {
  auto ends = [&](const char* ext) {
    size_t n = std::strlen(ext);
    // The size check comes first because path.size() - n would wrap around for a path shorter than
    // the ending.
    return path.size() >= n && path.compare(path.size() - n, n, ext) == 0;
  };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".js")) return "text/javascript; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".json")) return "application/json";
  return "application/octet-stream";
}

}  // namespace velkin::test_server
