/*
 * Renders an AppError in three ways: a fixed code per kind, a message for display and a quoted,
 * escaped form for debugging. The JSON form combines the code with the display message, so the
 * NotFound suffix reaches it too.
 */
#include "lib/error.h"

#include <cstdio>

namespace velkin {

std::string_view app_error_code(AppError::Kind kind) {
  switch (kind) {
    case AppError::Kind::NotFound: return "not_found";
    case AppError::Kind::Invalid: return "invalid";
    case AppError::Kind::Internal: return "internal";
  }
  return "internal";
}

std::string display_app_error(const AppError& e) {
  // Here the text is only a name: "task" becomes "task not found".
  if (e.kind() == AppError::Kind::NotFound) return e.text() + " not found";
  return e.text();
}

std::string debug_app_error(const AppError& e) {
  std::string out;
  switch (e.kind()) {
    case AppError::Kind::NotFound: out = "NotFound"; break;
    case AppError::Kind::Invalid: out = "Invalid"; break;
    case AppError::Kind::Internal: out = "Internal"; break;
  }
  out += "(\"";
  for (unsigned char c : e.text()) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += "\")";
  return out;
}

Json serialize_app_error(const AppError& e) {
  Json j = Json::object();
  j["code"] = std::string(app_error_code(e.kind()));
  j["message"] = display_app_error(e);
  return j;
}

}  // namespace velkin
