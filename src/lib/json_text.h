#pragma once

// JSON text written as it is produced, without building a value first: for long answers
// and the export, where building the value and then its text would cost more than the
// reading. Strings and numbers come out exactly as dump_json writes the same value.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace velkin {

// The decoder's description of the first bad sequence, none when the bytes are UTF-8.
std::optional<std::string> utf8_fault(std::string_view s);

class JsonText {
 public:
  // Into its own text, or handed to the stream in large pieces as it grows.
  explicit JsonText(std::ostream* stream = nullptr);
  ~JsonText();
  JsonText(const JsonText&) = delete;
  JsonText& operator=(const JsonText&) = delete;

  void raw(std::string_view text);
  void put(char c) { buf_.push_back(c); }
  // A string; invalid UTF-8 is replaced as dump_json replaces it.
  void string(std::string_view s);
  // A string known to be UTF-8: quote, backslash and control characters escaped, the rest
  // (non-ASCII and DEL included) as it is.
  void utf8_string(std::string_view s);
  void integer(int64_t v);
  // The JSON library's shortest form; null for what is not finite.
  void number(double d);
  void null() { raw("null"); }
  void string_or_null(const std::optional<std::string>& s) {
    if (s) string(*s);
    else null();
  }
  void integer_or_null(const std::optional<int64_t>& v) {
    if (v) integer(*v);
    else null();
  }

  void reserve(size_t n) { buf_.reserve(n); }
  void flush();
  const std::string& text() const { return buf_; }
  std::string take() { return std::move(buf_); }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  // The quoted, escaped string appended; true when it holds a byte above ASCII.
  bool quoted(std::string_view s);
  std::ostream* stream_;
  std::string buf_;
};

// A JSON array's text, each element written by `write(out, element)`; `guess` is the
// usual size of an element's text, so that the text seldom grows more than once.
template <class Range, class F>
std::string json_array_text(const Range& items, size_t guess, F write) {
  JsonText out;
  out.reserve(2 + std::size(items) * (guess + 1));
  out.put('[');
  bool first = true;
  for (const auto& item : items) {
    if (!first) out.put(',');
    first = false;
    write(out, item);
  }
  out.put(']');
  return out.take();
}

}  // namespace velkin
