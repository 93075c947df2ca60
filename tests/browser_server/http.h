#pragma once

// The little HTTP/1.1 the test server speaks over loopback: one request per connection.

#include <map>
#include <string>

namespace velkin::test_server {

struct Request {
  std::string method;
  std::string path;
  std::map<std::string, std::string> query;
  std::string body;
};

// Reads one request, its body included; false when the peer went away or sent too much.
bool read_request(int fd, Request& req);
void send_all(int fd, const std::string& s);
// A whole response, with no caching, and the connection closed after it.
void respond(int fd, int code, const std::string& type, const std::string& body);
// The type of a file of the built page, by its ending.
std::string content_type(const std::string& path);

}  // namespace velkin::test_server
