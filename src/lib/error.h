#pragma once

#include <string>
#include <string_view>

#include "lib/json.h"

namespace velkin {

// The one error type of every command and repository function.
class AppError {
 public:
  enum class Kind { NotFound, Invalid, Internal };

  AppError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  static AppError not_found(std::string what) { return {Kind::NotFound, std::move(what)}; }
  static AppError invalid(std::string message) { return {Kind::Invalid, std::move(message)}; }
  static AppError internal(std::string message) { return {Kind::Internal, std::move(message)}; }

  Kind kind() const { return kind_; }
  // For NotFound the name of what is missing; otherwise the message.
  const std::string& text() const { return text_; }

  bool operator==(const AppError&) const = default;

 private:
  Kind kind_;
  std::string text_;
};

std::string display_app_error(const AppError& e);
std::string debug_app_error(const AppError& e);
// {"code": ..., "message": ...} in that order.
Json serialize_app_error(const AppError& e);
std::string_view app_error_code(AppError::Kind kind);

}  // namespace velkin
