#include "host/host.h"

namespace velkin {

bool valid_event_name(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
              c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string page_reply_text(bool ok, std::string_view value_text) {
  std::string_view head = ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"error\":";
  std::string out;
  out.reserve(head.size() + value_text.size() + 1);
  out += head;
  out += value_text;
  out += '}';
  return out;
}

}  // namespace velkin
