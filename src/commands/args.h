#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/dispatch.h"

namespace velkin {

// A record reader's answer: the value, or the JSON reader's reason it did not fit.
template <class T>
struct Decoded {
  std::optional<T> value;
  std::string reason;
  static Decoded ok(T v) { return {std::move(v), {}}; }
  static Decoded fail(std::string r) { return {std::nullopt, std::move(r)}; }
};

// Reasons in the JSON reader's words.
std::string type_mismatch_reason(const Json& v, const std::string& expected);

// A JSON array read element by element with `read_one`; the first element that does not
// fit stops the reading with its reason.
template <class T, class ReadOne>
Decoded<std::vector<T>> read_list(const Json& v, ReadOne&& read_one) {
  using Out = Decoded<std::vector<T>>;
  if (!v.is_array()) return Out::fail(type_mismatch_reason(v, "a sequence"));
  std::vector<T> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    Decoded<T> d = read_one(e);
    if (!d.value) return Out::fail(std::move(d.reason));
    out.push_back(std::move(*d.value));
  }
  return Out::ok(std::move(out));
}

// Reads a command's parameters in order. After the first refusal every later read
// answers a default and records nothing, so a handler reads all, then checks refused().
class Args {
 public:
  explicit Args(CommandContext& ctx) : ctx_(ctx) {}

  // A registered shared object; refused naming the parameter when it is not registered.
  template <class T>
  std::shared_ptr<T> state(const char* param) {
    if (refused_) return nullptr;
    auto p = ctx_.host.state().template get<T>();
    if (!p) refuse_state(param);
    return p;
  }

  std::string text(const char* key);
  std::optional<std::string> opt_text(const char* key);
  int64_t integer(const char* key);
  std::optional<int64_t> opt_integer(const char* key);
  double number(const char* key);
  bool boolean(const char* key);
  std::vector<std::string> text_list(const char* key);
  Json value(const char* key);
  std::string choice(const char* key, std::initializer_list<const char*> allowed);

  // A record (object or array of objects) read by its owner's reader.
  template <class T, class Reader>
  T record(const char* key, Reader&& read) {
    const Json* v = present(key, true);
    if (!v) return T{};
    if (v->is_null()) {
      ill_typed(key, "invalid type: null, expected a record");
      return T{};
    }
    Decoded<T> d = read(*v);
    if (!d.value) {
      ill_typed(key, d.reason);
      return T{};
    }
    return std::move(*d.value);
  }

  // A record or null; an absent key counts as null.
  template <class T, class Reader>
  std::optional<T> opt_record(const char* key, Reader&& read) {
    const Json* v = present(key, false);
    if (!v || v->is_null()) return std::nullopt;
    Decoded<T> d = read(*v);
    if (!d.value) {
      ill_typed(key, d.reason);
      return std::nullopt;
    }
    return std::move(d.value);
  }

  bool refused() const { return refused_; }
  CommandReply refusal() const { return CommandReply::refusal(refusal_); }

 private:
  // The value under key; null when absent (refused as missing when required) or already refused.
  const Json* present(const char* key, bool required);
  void ill_typed(const char* key, const std::string& reason);
  void refuse_state(const char* param);

  CommandContext& ctx_;
  bool refused_ = false;
  std::string refusal_;
};


}  // namespace velkin
