/*
 * Carries a value or an AppError back to the caller, so that failures travel as return values. The
 * general form holds one of the two in a variant; the void form holds just an optional error.
 * Callers test ok() before taking the value or the error, and the macros at the end do that test
 * and return the error from the enclosing function, whose return type must accept an AppError.
 */
#pragma once

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "lib/error.h"

namespace velkin {

// A value or an AppError. Nothing in the core throws across a command boundary.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(AppError error) : v_(std::in_place_index<1>, std::move(error)) {}
  // Lets a function return something merely convertible to T, such as a literal for a std::string.
  // T and AppError themselves are excluded, so they go to the constructors above.
  template <class U, class = std::enable_if_t<std::is_convertible_v<U, T> && !std::is_same_v<std::decay_t<U>, T> &&
                                              !std::is_same_v<std::decay_t<U>, AppError>>>
  Result(U&& value) : v_(std::in_place_index<0>, T(std::forward<U>(value))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(v_); }
  const T& value() const& { assert(ok()); return std::get<0>(v_); }
  // Moves the value out; ok() stays true afterwards, over a moved-from value.
  T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const AppError& error() const& { assert(!ok()); return std::get<1>(v_); }
  AppError&& error() && { assert(!ok()); return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, AppError> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  // No error means success, so a default-made result is ok.
  Result() = default;
  Result(AppError error) : e_(std::move(error)) {}

  bool ok() const { return !e_.has_value(); }
  explicit operator bool() const { return ok(); }
  const AppError& error() const& { assert(!ok()); return *e_; }
  AppError&& error() && { assert(!ok()); return std::move(*e_); }

 private:
  std::optional<AppError> e_;
};

using Status = Result<void>;

inline Status ok_status() { return {}; }

}  // namespace velkin

// The extra step lets __LINE__ expand before ## pastes it; each VK_ASSIGN line thus gets its own
// temporary name.
#define VK_CONCAT_INNER(a, b) a##b
#define VK_CONCAT(a, b) VK_CONCAT_INNER(a, b)

// Return the error of a Result<void>-like expression from the enclosing function.
#define VK_TRY(expr)                                        \
  do {                                                      \
    auto&& vk_try_result_ = (expr);                         \
    if (!vk_try_result_.ok()) return std::move(vk_try_result_).error(); \
  } while (0)

// `decl = value of expr`, or return its error from the enclosing function.
#define VK_ASSIGN(decl, expr) VK_ASSIGN_IMPL(VK_CONCAT(vk_assign_result_, __LINE__), decl, expr)
// Several statements, left unwrapped so that decl stays in scope; it cannot be the body of an if
// without braces.
#define VK_ASSIGN_IMPL(tmp, decl, expr)                  \
  auto tmp = (expr);                                     \
  if (!tmp.ok()) return std::move(tmp).error();          \
  decl = std::move(tmp).value()
